/*
 * Pins down the exact automata that patterns compile to, by state numbers, counts and a text dump,
 * and the points where their capacity runs out. The first tests run the whole compile; the later
 * ones call parsing, NFA building and epsilon removal, or the state and transition calls,
 * directly, which ties a failure to one stage.
 */
#include <gtest/gtest.h>

#include <string>

#include "regex/automaton.h"
#include "regex/program.h"

namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

EreProgram* compile(const std::string& pattern, int* error) { return ere_compile(pattern.c_str(), 0, error); }

TEST(RegexAutomaton, SingleCharacter) {
  int error;
  EreProgram* p = compile("a", &error);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->start, 0);
  EXPECT_EQ(p->automaton->state_count, 2);
  EXPECT_EQ(p->automaton->transition_count, 1);
  EXPECT_EQ(ere_dump_automaton(p->automaton), "0: 'a'->1\n1: acc\n");
  ere_free(p);
}

TEST(RegexAutomaton, StarLoopStateStartsAndAccepts) {
  int error;
  EreProgram* p = compile("a*", &error);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->start, 2);
  // Both states accept because zero letters match as well as many, and both read 'a' into state 1.
  EXPECT_EQ(ere_dump_automaton(p->automaton), "1: 'a'->1 acc\n2: 'a'->1 acc\n");
  ere_free(p);
}

TEST(RegexAutomaton, ClosureCopiesTransitionsOfEpsilonPaths) {
  int error;
  EreProgram* p = compile("a|b", &error);
  ASSERT_NE(p, nullptr);
  // Start 4 reaches both alternatives; the list runs newest first.
  EXPECT_EQ(ere_dump_automaton(p->automaton), "1: acc\n3: acc\n4: 'a'->1 'b'->3\n5: acc\n");
  ere_free(p);
}

// A count of -1 is not checked, and the counts matter only when a program comes back.
struct LimitCase {
  std::string pattern;
  int error;
  int states;       // of the epsilon-free automaton, when it compiles
  int transitions;
};

// With n optional letters, each position can step to every later letter: 54 + 53 + ... + 1 = 1485
// transitions for 54, and 1540 for 55.
TEST(RegexAutomaton, SizeLimits) {
  const LimitCase cases[] = {
      {"a{249}", 0, 500, -1},
      {"a{250}", 18, 0, 0},
      {repeat("a?", 54), 0, -1, 1485},
      {repeat("a?", 55), 18, 0, 0},
  };
  for (const LimitCase& c : cases) {
    int error = -1;
    EreProgram* p = compile(c.pattern, &error);
    EXPECT_EQ(error, c.error) << c.pattern;
    if (p) {
      if (c.states >= 0) {
        EXPECT_EQ(p->automaton->state_count, c.states) << c.pattern;
      }
      if (c.transitions >= 0) {
        EXPECT_EQ(p->automaton->transition_count, c.transitions) << c.pattern;
      }
    }
    ere_free(p);
  }
}

TEST(RegexAutomaton, FirstAutomatonOfFiftyFiveOptionalsFits) {
  std::string pattern = repeat("a?", 55);
  const char* end;
  int error;
  EreNode* tree = ere_parse_alternation(pattern.c_str(), &end, 0, &error);
  EreAutomaton* first = ere_new_automaton(&error);
  EreAutomaton* second = ere_new_automaton(&error);
  int s, e;
  ASSERT_EQ(ere_build_nfa(tree, first, &s, &e), 1);
  EXPECT_EQ(first->state_count, 220);
  // Four states per optional letter fit in the first automaton, so the 0 here comes from filling
  // the second.
  EXPECT_EQ(ere_remove_epsilons(s, e, first, second), 0);
  ere_free_automaton(first);
  ere_free_automaton(second);
  ere_free_tree(tree);
}

TEST(RegexAutomaton, DuplicateTransitionStoredOnce) {
  int error;
  EreAutomaton* a = ere_new_automaton(&error);
  int s = ere_new_state(a), t = ere_new_state(a);
  EXPECT_EQ(ere_add_char_transition(s, t, a, 'x'), 1);
  // A duplicate reports success although nothing is stored.
  EXPECT_EQ(ere_add_char_transition(s, t, a, 'x'), 1);
  EXPECT_EQ(a->transition_count, 1);
  EXPECT_EQ(ere_add_char_transition(s, t, a, 'y'), 1);
  EXPECT_EQ(ere_add_word_transition(s, t, a), 1);
  EXPECT_EQ(ere_add_word_transition(s, t, a), 1);  // word steps are never merged
  EXPECT_EQ(a->transition_count, 4);
  ere_free_automaton(a);
}

TEST(RegexAutomaton, StateAndTransitionCapacity) {
  int error;
  EreAutomaton* a = ere_new_automaton(&error);
  for (int i = 0; i < ere_max_states; ++i) ASSERT_EQ(ere_new_state(a), i);
  EXPECT_EQ(ere_new_state(a), -1);
  // The target runs through all states before the letter advances, so no pair repeats and none is
  // merged.
  for (int i = 0; i < ere_max_transitions; ++i) ASSERT_EQ(ere_add_char_transition(0, i % ere_max_states, a, 'a' + i / ere_max_states), 1);
  EXPECT_EQ(ere_add_char_transition(0, 1, a, 'z'), 0);
  // Succeeds even when full, since a duplicate needs no room.
  EXPECT_EQ(ere_add_char_transition(0, 1, a, 'a'), 1);  // already present
  ere_free_automaton(a);
}

}  // namespace

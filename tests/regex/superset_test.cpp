// The test a line passes before a pattern with back-references walks it:
// what each back-reference widens to, and on random patterns and texts, a
// line it turns away is never one the walk would match, so the searches
// and line tests that use it answer exactly as the walk alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "regex/ere.h"
#include "regex/program.h"
#include "regex/superset.h"
#include "tests/regex/random_patterns.h"

namespace {

std::string superset_dump(const char* pattern, int compile_flags, int node_budget = 2000) {
  int error;
  EreProgram* p = ere_compile(pattern, compile_flags, &error);
  if (!p) return "error " + std::to_string(error);
  EreNode* s = ere_superset_tree(p->tree, node_budget);
  std::string out = ere_dump_tree(s);
  ere_free_tree(s);
  ere_free(p);
  return out;
}

struct WidenCase {
  const char* pattern;
  int compile_flags;
  const char* superset;
};

const WidenCase widen_cases[] = {
    {"(ab|cd)\\1", 0, "cat(alt(cat('a','b'),cat('c','d')),alt(cat('a','b'),cat('c','d')))"},
    // The runs of any characters at the ends go; so does a copy of one.
    {"(.)*\\1x", 0, "'x'"},
    {".*z|(x)\\1", 0, "alt('z',cat('x','x'))"},
    {"(a*)b\\1c", 0, "cat(cat(cat(star('a'),'b'),star('a')),'c')"},
    // A group's assertions held where it matched, not where its copy is.
    {"(^a\\>)\\1", 0, "cat(cat(cat(cat(cat(^,'a'),\\>),E),'a'),E)"},
    // Every group of the level may be the one read: which one closed
    // first depends on the path.
    {"(a)|(b)\\1", 0, "alt('a',cat('b',alt('a','b')))"},
    {"(a)*(b)\\2", 0, "cat(cat(star('a'),'b'),alt('a','b'))"},
    // No group at the back-reference's level: it never matches.
    {"\\1a", 0, "cat([],'a')"},
    {"(a\\1)", 0, "cat('a',[])"},
    // A group read inside its enclosing group; the enclosing group read at
    // the top, with its own back-reference widened alike.
    {"((a)\\1)b\\1", 0, "cat(cat(cat(cat('a','a'),'b'),'a'),'a')"},
    {"((a)|b\\1)c\\1", 0, "cat(cat(alt('a',cat('b','a')),'c'),alt('a',cat('b','a')))"},
    // Ignore case lowered the pattern; the texts are lowered alike.
    {"(AB)\\1", ere_ignore_case, "cat(cat(cat('a','b'),'a'),'b')"},
};

TEST(RegexSuperset, BackReferencesWidenToTheirGroups) {
  for (const WidenCase& c : widen_cases) EXPECT_EQ(superset_dump(c.pattern, c.compile_flags), c.superset) << c.pattern;
}

TEST(RegexSuperset, PastTheCopyBudgetABackReferenceIsAnyText) {
  EXPECT_EQ(superset_dump("(ab)\\1c", 0, 0), "cat(cat(cat('a','b'),star(.)),'c')");
  EXPECT_EQ(superset_dump("(ab)c\\1", 0, 0), "cat(cat('a','b'),'c')");
}

// Patterns built around back-references: groups under repetitions, nested
// groups that keep their own level, back-references to groups on one side
// of an alternation only, to groups not yet closed, and to none.
PatternShape backref_shape() {
  // Groups holding assertions, whose copies stand where those need not
  // hold.
  return {4,
          1,
          3,
          {"a", "b", "A", ".", "[ab]", "\\1", "\\1", "\\2", "\\3", "()", "(a)", "(b)", "(^a)", "(\\<a)", "(a\\B)",
           "^", "$", "\\<", "\\>", "\\y", "ab", " ", "x"},
          {"", "", "", "*", "+", "?", "{0,2}", "{2}"}};
}

TEST(RegexSuperset, NeverTurnsAwayWhatTheWalkMatches) {
  RandomPatterns maker(2127, backref_shape());
  ere_walk_step_limit = 100000;
  int walked = 0, turned_away = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string pattern = maker.pattern(3);
    const int compile_flags = maker.pick(3) == 0 ? ere_ignore_case : 0;
    int error;
    EreProgram* p = ere_compile(pattern.c_str(), compile_flags, &error);
    if (!p) continue;
    for (int t = 0; t < 8; ++t) {
      std::string text = maker.text("abAB x", 14);
      const int n = static_cast<int>(text.size());
      const int offset = maker.pick(n + 1);
      const char* x = text.c_str();
      std::string what = "pattern '" + pattern + "' text '" + text + "' from " + std::to_string(offset);
      int s = -1, l = -1;
      int alone = ere_walk_search(p, ere_stop_at_accept, x, offset, &s, &l, nullptr);
      if (ere_walk_exhausted) continue;
      ++walked;
      int admits = ere_superset_admits(p, 0, x, offset);
      if (!admits) ++turned_away;
      ASSERT_TRUE(admits || !alone) << what;
      EXPECT_EQ(ere_contains(p, 0, x, offset), alone) << what;
      if (offset == 0) {
        EXPECT_EQ(ere_superset_admits_n(p, 0, x, n), admits) << what;
        EXPECT_EQ(ere_contains_n(p, 0, x, n), alone) << what;
      }

      // The searches reporting a match, with and without captures, find
      // what the walk alone finds.
      for (int flags = 0; flags < 4; ++flags) {
        int s1 = -1, l1 = -1, s2 = -1, l2 = -1;
        EreCaptures c1{}, c2{};
        int found = ere_walk_search(p, flags, x, offset, &s1, &l1, nullptr);
        if (ere_walk_exhausted) break;
        ASSERT_EQ(ere_search(p, flags, x, offset, &s2, &l2, nullptr), found) << what << " flags " << flags;
        if (found) {
          EXPECT_EQ(s1, s2) << what << " flags " << flags;
          EXPECT_EQ(l1, l2) << what << " flags " << flags;
        }
        found = ere_walk_search(p, flags, x, offset, &s1, &l1, &c1);
        if (ere_walk_exhausted) break;
        ASSERT_EQ(ere_search(p, flags, x, offset, &s2, &l2, &c2), found) << what << " flags " << flags;
        if (found) {
          EXPECT_EQ(s1, s2) << what << " flags " << flags;
          EXPECT_EQ(std::memcmp(&c1, &c2, sizeof c1), 0) << what << " flags " << flags;
        }
      }

      // Folded, the test reads the text as the walk reads its lowered copy.
      std::string low = lowered(text);
      alone = ere_walk_search(p, ere_stop_at_accept, low.c_str(), offset, &s, &l, nullptr);
      if (ere_walk_exhausted) continue;
      ASSERT_TRUE(ere_superset_admits(p, 1, x, offset) || !alone) << what << " folded";
      EXPECT_EQ(ere_contains(p, ere_fold_case, x, offset), alone) << what << " folded";
      if (offset == 0) {
        EXPECT_EQ(ere_contains_n(p, ere_fold_case, x, n), alone) << what << " folded";
      }
    }
    ere_free(p);
  }
  ere_walk_step_limit = -1;
  // The texts are short and the patterns varied: the test must turn a good
  // share away, or it would check little.
  EXPECT_GT(walked, 10000);
  EXPECT_GT(turned_away, walked / 4);
}

// Lines no match can lie in, each of which the walk would take hours over,
// and lines that match, whose answers are unchanged.
TEST(RegexSuperset, LinesTheWalkWouldTakeHoursOver) {
  struct Case {
    const char* pattern;
    std::string text;
    int found;
  } cases[] = {
      {"(.)*\\1x", std::string(2000, 'a'), 0},
      {"(.)*\\1x", std::string(2000, 'a') + "ax", 1},
      {".*z|(x)\\1", std::string(2000, 'a'), 0},
      {".*z|(x)\\1", std::string(2000, 'a') + "xx", 1},
      {"(x+x+)+\\1y", std::string(40, 'x'), 0},
  };
  for (const Case& c : cases) {
    int error;
    EreProgram* p = ere_compile(c.pattern, 0, &error);
    ASSERT_NE(p, nullptr) << c.pattern;
    int s = -1, l = -1;
    EXPECT_EQ(ere_contains(p, 0, c.text.c_str(), 0), c.found) << c.pattern;
    EXPECT_EQ(ere_contains_n(p, 0, c.text.c_str(), static_cast<int>(c.text.size())), c.found) << c.pattern;
    EXPECT_EQ(ere_search(p, 0, c.text.c_str(), 0, &s, &l, nullptr), c.found) << c.pattern;
    EXPECT_EQ(ere_interrupted(), 0) << c.pattern;
    ere_free(p);
  }
}

}  // namespace

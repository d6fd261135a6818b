// The walk that handles captures and back-references: the same answers as
// the plain recursion on random patterns, no limit from the machine stack on
// long texts, and a poll that breaks a hopeless walk off.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "regex/ere.h"
#include "regex/program.h"
#include "tests/regex/random_patterns.h"
#include "tests/regex/recursive_walk.h"

namespace {

// Patterns rich in groups, back-references and zero-width steps, so the
// capture frames and the guards of every kind are exercised.
PatternShape capture_shape() {
  return {4,
          0,
          3,
          {"a", "b", ".", "[ab]", "\\1", "\\2", "\\3", "()", "(a|)", "^", "$", "\\<", "\\>", "\\B", "\\y", "ab", " ",
           "\\w"},
          {"", "", "", "*", "+", "?", "{0,2}", "{2}", "*?", "+*"}};
}

struct Answer {
  int end;
  EreCaptures captures;
};

bool same(const Answer& a, const Answer& b) {
  return a.end == b.end && (a.end < 0 || same_readable_captures(a.captures, b.captures));
}

std::string show(const Answer& a) {
  std::string out = "end " + std::to_string(a.end) + " captures";
  for (int i = 0; i < a.captures.count; ++i) {
    out += ' ';
    out += std::to_string(a.captures.pairs[i].start);
    out += '+';
    out += std::to_string(a.captures.pairs[i].length);
  }
  return out;
}

TEST(RegexWalk, AgreesWithPlainRecursion) {
  RandomPatterns maker(2024, capture_shape());
  ere_walk_step_limit = 100000;
  for (int round = 0; round < 1000; ++round) {
    std::string pattern = maker.pattern(3);
    int error;
    EreProgram* p = ere_compile(pattern.c_str(), 0, &error);
    if (!p) continue;
    for (int t = 0; t < 8; ++t) {
      std::string text = maker.text("ab a", 12);
      const char* x = text.c_str();
      int n = static_cast<int>(text.size());
      int start = maker.pick(n + 1), end = start + maker.pick(n - start + 1);
      for (int flags = 0; flags < 4; ++flags) {
        std::string what = "pattern '" + pattern + "' text '" + text + "' flags " + std::to_string(flags);
        // A pair that a walk leaves unwritten reads alike in both records,
        // and as no offset either could have written.
        Answer ours{}, plain{};
        std::memset(&ours.captures, 0x5a, sizeof ours.captures);
        std::memset(&plain.captures, 0x5a, sizeof plain.captures);
        int length = ere_match_at(p, flags, x, start, &ours.captures);
        if (ere_walk_exhausted) continue;
        ours.end = length < 0 ? -1 : start + length;
        plain.end = recursive_run_match(p, flags, x, start, n, &plain.captures);
        ASSERT_TRUE(same(ours, plain)) << what << " at " << start << ": ours " << show(ours) << ", plain "
                                       << show(plain);

        int s1 = -1, l1 = -1, s2 = -1, l2 = -1;
        int found = ere_search(p, flags, x, start, &s1, &l1, &ours.captures);
        if (ere_walk_exhausted) continue;
        ASSERT_EQ(found, recursive_walk_search(p, flags, x, start, &s2, &l2, &plain.captures)) << what;
        if (found) {
          ours.end = s1 + l1;
          plain.end = s2 + l2;
          ASSERT_EQ(s1, s2) << what << " from " << start;
          ASSERT_TRUE(same(ours, plain)) << what << " from " << start << ": ours " << show(ours) << ", plain "
                                         << show(plain);
        }

        // Without captures the walk passes over what only they would show.
        found = ere_walk_search(p, flags, x, start, &s1, &l1, nullptr);
        if (ere_walk_exhausted) continue;
        ASSERT_EQ(found, recursive_walk_search(p, flags, x, start, &s2, &l2, nullptr)) << what;
        if (found) {
          ASSERT_EQ(s1, s2) << what << " from " << start << " without captures";
          ASSERT_EQ(l1, l2) << what << " from " << start << " without captures";
        }

        found = ere_search_last(p, flags, x, end, &s1, &l1, &ours.captures);
        if (ere_walk_exhausted) continue;
        ASSERT_EQ(found, recursive_search_last(p, flags, x, end, &s2, &l2, &plain.captures)) << what;
        if (found) {
          ours.end = s1 + l1;
          plain.end = s2 + l2;
          ASSERT_EQ(s1, s2) << what << " to " << end;
          ASSERT_TRUE(same(ours, plain)) << what << " to " << end << ": ours " << show(ours) << ", plain "
                                         << show(plain);
        }
      }
    }
    ere_free(p);
  }
  ere_walk_step_limit = -1;
}

// Each walks the whole line before it answers: a path one character deep
// per character of the text.
TEST(RegexWalk, MillionCharacterLinesAnswer) {
  const int n = 1000000;
  struct Case {
    const char* pattern;
    std::string text;
    int start, length;
    int captures;
  } cases[] = {
      {"(.)*\\1x", std::string(n, 'a') + "x", 0, n + 1, 9},
      {".*z|(x)\\1", std::string(n, 'x'), 0, 2, 1},
      {".*z|(x)\\1", "y" + std::string(n, 'w'), -1, 0, 0},
      {"(a|b)*c", std::string(n, 'a') + "c", 0, n + 1, 9},
  };
  for (const Case& c : cases) {
    int error;
    EreProgram* p = ere_compile(c.pattern, 0, &error);
    ASSERT_NE(p, nullptr) << c.pattern;
    int s = -1, l = -1;
    EreCaptures caps{};
    int found = ere_match_at(p, 0, c.text.c_str(), 0, &caps) >= 0;
    if (c.start >= 0) {
      ASSERT_TRUE(found) << c.pattern;
      ASSERT_EQ(ere_search(p, 0, c.text.c_str(), 0, &s, &l, &caps), 1) << c.pattern;
      EXPECT_EQ(s, c.start) << c.pattern;
      EXPECT_EQ(l, c.length) << c.pattern;
      EXPECT_EQ(caps.count, c.captures) << c.pattern;
    } else {
      EXPECT_FALSE(found) << c.pattern;
    }
    ere_free(p);
  }
}

int polls = 0;
int polls_before_break = 0;
int count_polls() { return ++polls > polls_before_break; }

TEST(RegexWalk, PollBreaksAHopelessWalkOff) {
  int error;
  EreProgram* p = ere_compile("(x+)*\\1y", 0, &error);
  ASSERT_NE(p, nullptr);
  // The xy at the end lets the text past the quick test for a y after
  // some x, but no split of the x's before the w is followed by its first
  // part and a y.
  const std::string hopeless = std::string(34, 'x') + "wxy";
  ere_set_poll(count_polls);
  polls = 0;
  polls_before_break = 3;
  int s = -1, l = -1;
  EreCaptures caps{};
  EXPECT_EQ(ere_search(p, 0, hopeless.c_str(), 0, &s, &l, nullptr), 0);
  EXPECT_EQ(ere_interrupted(), 1);
  EXPECT_EQ(polls, 4);
  polls = 0;
  EXPECT_EQ(ere_match_at(p, 0, hopeless.c_str(), 0, &caps), -1);
  EXPECT_EQ(ere_interrupted(), 1);
  polls = 0;
  EXPECT_EQ(ere_search_last(p, 0, hopeless.c_str(), 34, &s, &l, &caps), 0);
  EXPECT_EQ(ere_interrupted(), 1);

  // The next search starts afresh, and the automaton was left at rest: the
  // same program still finds what it should.
  polls_before_break = 1 << 30;
  EXPECT_EQ(ere_search(p, 0, "xxxy", 0, &s, &l, &caps), 1);
  EXPECT_EQ(ere_interrupted(), 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(l, 4);
  EXPECT_EQ(ere_search(p, 0, "xxxy", 0, &s, &l, nullptr), 1);
  EXPECT_EQ(ere_interrupted(), 0);
  ere_set_poll(nullptr);
  ere_free(p);

  // A search the linear matcher answers clears the mark too.
  p = ere_compile("x+y", 0, &error);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ere_search(p, 0, "xxy", 0, &s, &l, nullptr), 1);
  EXPECT_EQ(ere_interrupted(), 0);
  ere_free(p);
}

// Few states but long comparisons: from one start, the text of every split
// is compared with what follows it, 100 million characters in all for some
// 60,000 states reached; the polls come as often as the work asks.
TEST(RegexWalk, LongBackReferenceComparisonsArePolled) {
  int error;
  EreProgram* p = ere_compile("(.*)\\1y", 0, &error);
  ASSERT_NE(p, nullptr);
  const std::string text(20000, 'a');
  ere_set_poll(count_polls);
  polls = 0;
  polls_before_break = 1 << 30;
  EXPECT_EQ(ere_match_at(p, 0, text.c_str(), 0, nullptr), -1);
  EXPECT_GT(polls, 50);
  EXPECT_EQ(ere_match_at(p, 0, (text + "y").c_str(), 0, nullptr), 20001);
  ere_set_poll(nullptr);
  ere_free(p);
}

}  // namespace

namespace {

// A walk with captures passes over the positions of a run where nothing
// after the loop goes on, though the group boundaries there would have been
// tried: the captures of each match are still the plain recursion's.
TEST(RegexWalk, PassedOverRunsLeaveTheSameCaptures) {
  const char* const patterns[] = {"(a*)x|aa", "(a+)y|a",  "((a*)x)*|ab", "(b|(a*)x)|ab",
                                  "([ab]*)c|b", "a(a*)x|a+", "ba+(x)|ba",   "b(a*(x)|a)"};
  std::mt19937 rng(77);
  for (const char* pattern : patterns) {
    int error;
    EreProgram* p = ere_compile(pattern, 0, &error);
    ASSERT_NE(p, nullptr) << pattern;
    for (int t = 0; t < 200; ++t) {
      std::string text;
      for (int n = static_cast<int>(rng() % 10); n > 0; --n) text += "aaabx c"[rng() % 7];
      const int n = static_cast<int>(text.size());
      for (int start = 0; start <= n; ++start) {
        for (int flags = 0; flags < 4; ++flags) {
          Answer ours{}, plain{};
          std::memset(&ours.captures, 0x5a, sizeof ours.captures);
          std::memset(&plain.captures, 0x5a, sizeof plain.captures);
          int length = ere_match_at(p, flags, text.c_str(), start, &ours.captures);
          ours.end = length < 0 ? -1 : start + length;
          plain.end = recursive_run_match(p, flags, text.c_str(), start, n, &plain.captures);
          ASSERT_TRUE(same(ours, plain)) << pattern << " on '" << text << "' at " << start << " flags " << flags
                                         << ": ours " << show(ours) << ", plain " << show(plain);
        }
      }
    }
    ere_free(p);
  }
}

}  // namespace

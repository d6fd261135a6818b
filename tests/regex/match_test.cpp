/*
 * Checks the matching calls against tables of patterns, texts and expected spans. Most tests
 * compile a row's pattern, run it with and without captures, compare both answers with the row and
 * free the program. A start or length of -1 in a row stands for no match, while a length of 0 is a
 * real, empty match. The substitution test needs no program: it hands over captures made by hand.
 * The walk's step limit is shared by all tests, so the one that lowers it also puts it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "regex/ere.h"
#include "regex/program.h"

namespace {

// The last two fields have defaults, so most rows stop at length. A row with an offset must spell
// out compile_flags first, as in {"b+", 0, "abbcb", 4, 1, 0, 3}.
struct SearchCase {
  const char* pattern;
  int match_flags;
  const char* text;
  int start, length;  // start -1: no match
  int compile_flags = 0;
  int offset = 0;
};

// Match flag 1 takes the shortest match: "x{2,3}" on "xxxxx" gives 2 instead of 3. Flag 2 ends
// each path at its first accepting state and keeps the longest of those: "ab*" on "abbb" stops
// after the a with length 1, yet "a|ab" on "xab" still gives 2. An offset moves where the search
// begins but not where the text begins, so "^" from offset 1 finds nothing.
const SearchCase search_cases[] = {
    {"a|ab", 0, "xab", 1, 2},
    {"a|ab", 1, "xab", 1, 1},
    {"a|ab", 2, "xab", 1, 2},  // the path through "ab" never passes an accepting state
    {"a|ab", 3, "xab", 1, 1},
    {"ab*", 2, "abbb", 0, 1},
    {"ab*", 0, "abbb", 0, 4},
    {"", 0, "", 0, 0},
    {"x*", 0, "abc", 0, 0},
    {"$", 0, "abc", 3, 0},
    {"^b", 0, "ab", -1, 0},
    {"a^b", 0, "ab", -1, 0},
    {"(a)\\1", 0, "aa", 0, 2},
    {"(a)\\1", 0, "ab", -1, 0},
    {"\\<is\\>", 0, "this is", 5, 2},
    {"\\B", 0, "a b", -1, 0},
    {"a\\Bb", 0, "ab", 0, 2},
    {"\\y", 0, " a", 1, 0},
    {"a\\y", 0, "ab a", 3, 1},
    {"\\>", 0, "ab", 2, 0},
    {"ABC", 0, "xabc", 1, 3, ere_ignore_case},
    {"[A-C]+", 0, "xcab", 1, 3, ere_ignore_case},
    {"abc", 0, "ab", -1, 0},
    {"b+", 0, "abbcb", 1, 2},
    {"b+", 0, "abbcb", 4, 1, 0, 3},
    {"^", 0, "abc", -1, 0, 0, 1},  // the text start is not the offset
    {"\\<b", 0, "ab b", 3, 1, 0, 1},
    {"~a+", 0, "aabca", 2, 2},
    {"\\w+", 0, "  a_1 ", 2, 3},
    {"\\W+", 0, "ab, c", 2, 2},
    {"[^a]", 0, "a", -1, 0},
    {".", 0, "", -1, 0},
    {"(a|b)*c", 0, "ababc", 0, 5},
    {"(a*)*b", 0, "aaab", 0, 4},
    {"x{2,3}", 0, "xxxxx", 0, 3},
    {"x{2,3}", 1, "xxxxx", 0, 2},
    {"(ab|a)(bc|c)?", 0, "abc", 0, 3},
    {"\\x0", 0, "a", -1, 0},
    {"a\\x0|b", 0, "ab", 1, 1},
    {"(^)*a", 0, "a", 0, 1},
    {"(\\<|\\y)*a", 0, "ba a", 1, 1},
    {"(\\<|\\y)+a", 0, "ba a", 3, 1},
    {"((a)\\1)\\1", 0, "aaaa", 0, 4},
    {"((a)\\2)", 0, "aaaa", -1, 0},  // \2 counts only the groups of its own level
    {"(((a)\\1)((b)\\1))", 0, "aabb", 0, 4},
    {"(((a)\\1)((b)\\1))", 0, "aaba", -1, 0},
};

TEST(RegexMatch, SearchTable) {
  for (const SearchCase& c : search_cases) {
    int error;
    EreProgram* p = ere_compile(c.pattern, c.compile_flags, &error);
    ASSERT_NE(p, nullptr) << c.pattern;
    std::string text = c.text;
    // Compiling with this flag lowers only the pattern's letters; the text has to arrive lowered,
    // on a copy so that the table stays as it is.
    if (c.compile_flags & ere_ignore_case) {
      for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    for (int pass = 0; pass < 2; ++pass) {
      // Twice: a program gives the same answer every time.
      int start = -1, length = -1;
      int found = ere_search(p, c.match_flags, text.c_str(), c.offset, &start, &length, nullptr);
      EXPECT_EQ(found, c.start >= 0 ? 1 : 0) << c.pattern << " on " << c.text;
      // The span is compared only when a match was both found and expected, so a wrong verdict is
      // reported once and not three times.
      if (found && c.start >= 0) {
        EXPECT_EQ(start, c.start) << c.pattern << " on " << c.text;
        EXPECT_EQ(length, c.length) << c.pattern << " on " << c.text;
      }
      EreCaptures caps;
      int wstart = -1, wlength = -1;
      // Asking for captures must not change the verdict or the span; the captures themselves are
      // checked in their own test.
      int wfound = ere_search(p, c.match_flags, text.c_str(), c.offset, &wstart, &wlength, &caps);
      EXPECT_EQ(wfound, found) << c.pattern << " on " << c.text << " with captures";
      if (wfound && found) {
        EXPECT_EQ(wstart, start) << c.pattern << " on " << c.text << " with captures";
        EXPECT_EQ(wlength, length) << c.pattern << " on " << c.text << " with captures";
      }
    }
    ere_free(p);
  }
}

// The pattern needs at least five b's and the text has four characters, so the search must answer
// from the length alone, before the walk takes a step.
TEST(RegexMatch, TooShortTextRunsNoMatch) {
  int error;
  EreProgram* p = ere_compile("(a*)*b{5}", 0, &error);
  ASSERT_NE(p, nullptr);
  ere_walk_step_limit = 0;  // any step of the walk would mark it exhausted
  int s, l;
  EreCaptures caps;
  EXPECT_EQ(ere_search(p, 0, "aaab", 0, &s, &l, &caps), 0);
  EXPECT_FALSE(ere_walk_exhausted);
  ere_walk_step_limit = -1;
  ere_free(p);
}

// The expected string lists recorded pairs, not group numbers: "(a)|(b)" on "b" has a single pair,
// for the second group.
struct CaptureCase {
  const char* pattern;
  const char* text;
  int match_flags;
  const char* captures;  // "start,length " per recorded group
};

// Each pair ends with a space, the last one too, so the expected strings end with one, and no
// captures at all give "".
std::string captures_text(const EreCaptures& c) {
  std::string out;
  for (int i = 0; i < c.count; ++i)
    out += std::to_string(c.pairs[i].start) + "," + std::to_string(c.pairs[i].length) + " ";
  return out;
}

TEST(RegexMatch, Captures) {
  // A group in a loop adds a pair for each pass, so "x(a|b)*y" on "xaby" records two. Ten groups
  // record only nine pairs, the last being 8,1.
  const CaptureCase cases[] = {
      {"(a)(b)", "ab", 0, "0,1 1,1 "},
      {"((a)b)", "ab", 0, "0,2 "},  // the inner group is unwrapped
      {"x(a|b)*y", "xaby", 0, "1,1 2,1 "},  // one capture per closing
      {"(a)|(b)", "b", 0, "0,1 "},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", 0, "0,1 1,1 2,1 3,1 4,1 5,1 6,1 7,1 8,1 "},
      {"((a)\\1)(b)", "aab", 0, "0,2 2,1 "},
      {"(a+)", "aaa", 1, "0,1 "},
  };
  for (const CaptureCase& c : cases) {
    int error;
    EreProgram* p = ere_compile(c.pattern, 0, &error);
    ASSERT_NE(p, nullptr) << c.pattern;
    EreCaptures caps{};
    int s, l;
    ASSERT_EQ(ere_search(p, c.match_flags, c.text, 0, &s, &l, &caps), 1) << c.pattern;
    EXPECT_EQ(captures_text(caps), c.captures) << c.pattern;
    ere_free(p);
  }
}

// The match must begin exactly at the offset: "b+" at 0 of "abbc" gives -1 although a b follows.
// Text before the offset is still seen, which lets "\\<b" match at 2 in "a b".
TEST(RegexMatch, MatchAt) {
  struct {
    const char* pattern;
    const char* text;
    int offset, flags, length;
  } cases[] = {
      {"b+", "abbc", 1, 0, 2}, {"b+", "abbc", 0, 0, -1}, {"b+", "abbc", 1, 1, 1},
      {"x*", "abc", 3, 0, 0},  {"\\<b", "a b", 2, 0, 1}, {"(b)\\1", "abb", 1, 0, 2},
  };
  for (const auto& c : cases) {
    int error;
    EreProgram* p = ere_compile(c.pattern, 0, &error);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ere_match_at(p, c.flags, c.text, c.offset, nullptr), c.length) << c.pattern << " at " << c.offset;
    EreCaptures caps;
    EXPECT_EQ(ere_match_at(p, c.flags, c.text, c.offset, &caps), c.length) << c.pattern << " at " << c.offset;
    ere_free(p);
  }
}

// The match may not reach past end_offset: with 4, the second "ab" of "abxab" would end at 5, so
// the first is the answer. The end offset is no text end for "$".
TEST(RegexMatch, SearchLast) {
  struct {
    const char* pattern;
    const char* text;
    int end_offset, flags, start, length;
  } cases[] = {
      {"ab", "abxab", 5, 0, 3, 2},
      {"ab", "abxab", 4, 0, 0, 2},
      {"a+", "aaa", 3, 0, 0, 3},    // longest: ties keep the earlier start
      {"a+", "aaa", 3, 1, 2, 1},    // shortest: ties go to the later start
      {"a$", "aba", 3, 0, 2, 1},
      {"a$", "aba", 2, 0, -1, 0},   // the text still goes on past the end offset
      {"x", "abc", 3, 0, -1, 0},
      {"b", "abc", 99, 0, 1, 1},    // an end beyond the text is the text's end
  };
  for (const auto& c : cases) {
    int error;
    EreProgram* p = ere_compile(c.pattern, 0, &error);
    ASSERT_NE(p, nullptr);
    for (int with_captures = 0; with_captures < 2; ++with_captures) {
      EreCaptures caps;
      int s = -1, l = -1;
      int found = ere_search_last(p, c.flags, c.text, c.end_offset, &s, &l, with_captures ? &caps : nullptr);
      EXPECT_EQ(found, c.start >= 0 ? 1 : 0) << c.pattern << " in " << c.text;
      if (found && c.start >= 0) {
        EXPECT_EQ(s, c.start) << c.pattern << " in " << c.text;
        EXPECT_EQ(l, c.length) << c.pattern << " in " << c.text;
      }
    }
    ere_free(p);
  }
}

// The match is "world" at 6 with length 5, and the captures are "wo" and "rld". The result is the
// text before the match followed by the expanded template, so "<\\2\\1>" gives "hello <rldwo>".
TEST(RegexMatch, Substitute) {
  EreCaptures caps{};
  caps.count = 2;
  caps.pairs[0] = {6, 2};
  caps.pairs[1] = {8, 3};
  const char* text = "hello world";
  // Capacity counts characters without the closing NUL: "hello <wo>" is 10 long, fits 10 and fails
  // at 9 with error 24. The kept "hello " counts too, so an empty template fails at 5.
  struct {
    const char* templ;
    int capacity;
    int ok, error;
    const char* out;
  } cases[] = {
      {"<\\2\\1>", 100, 1, 0, "hello <rldwo>"},
      {"a\\\\b\\n", 100, 1, 0, "hello a\\bn"},
      {"", 100, 1, 0, "hello "},
      {"x\\", 100, 0, 22, nullptr},
      {"\\3", 100, 0, 23, nullptr},
      {"<\\1>", 10, 1, 0, "hello <wo>"},
      {"<\\1>", 9, 0, 24, nullptr},
      {"", 5, 0, 24, nullptr},
      {"xy", 8, 1, 0, "hello xy"},
      {"xyz", 8, 0, 24, nullptr},
  };
  for (const auto& c : cases) {
    // One byte more than the largest capacity in the table, for the NUL.
    char out[101];
    // Nonzero filler keeps a result without its closing NUL from passing by luck.
    std::memset(out, '#', sizeof out);
    // Starts at a value no row expects, so success has to store 0 itself.
    int error = -1;
    int ok = ere_substitute(text, 6, 5, &caps, c.templ, out, c.capacity, &error);
    EXPECT_EQ(ok, c.ok) << c.templ;
    EXPECT_EQ(error, c.error) << c.templ;
    if (ok && c.out) {
      EXPECT_STREQ(out, c.out) << c.templ;
    }
  }
}

}  // namespace

/*
 * Checks how patterns are read, by comparing the parser's trees, printed as text, with expected
 * strings. Rows for valid patterns go straight to the parser, while refused patterns and the
 * limits go through ere_compile, which returns null and sets an error number. The same numbers,
 * counted from 1, pick the messages checked at the end. Two further tests check values worked out
 * from a pattern: its number of groups and the shortest text it can match.
 */
#include <gtest/gtest.h>

#include <string>

#include "regex/ere.h"
#include "regex/tree.h"

namespace {

// The tree is written as ere_dump_tree prints it: E is an empty expression, single quotes hold one
// character, double quotes a string, and brackets list a class's members.
struct TreeCase {
  const char* pattern;
  int flags;
  const char* tree;
};

// The tree belongs to the caller; its text is taken before it is freed. Where the parser stopped
// is not checked.
std::string parse_dump(const char* pattern, int flags, int* error) {
  const char* end = nullptr;
  EreNode* tree = ere_parse_alternation(pattern, &end, flags, error);
  std::string out = ere_dump_tree(tree);
  ere_free_tree(tree);
  return out;
}

// The last letter of a run stays apart, since a postfix would bind to it alone: "abcd*" gives
// cat("abc",star('d')), and "abc" splits the same way. Classes are printed by byte value, so
// "[a^]" comes out as "[^a]" with ^ a plain member, 0x5e before 0x61. A reversed range keeps only
// its first end: "[z-a]" is "[z]". NUL is in no class: "[^]" covers 0x01 to 0xff and "\\x0" is the
// empty class.
const TreeCase tree_cases[] = {
    {"", 0, "E"},
    {"()", 0, "grp(E)"},
    {"a|", 0, "alt('a',E)"},
    {"|a", 0, "alt(E,'a')"},
    {"a|b|c", 0, "alt(alt('a','b'),'c')"},
    {"ab", 0, "cat('a','b')"},
    {"abc", 0, "cat(\"ab\",'c')"},
    {"abcd*", 0, "cat(\"abc\",star('d'))"},
    {"a*?", 0, "opt(star('a'))"},
    {"a**", 0, "star(star('a'))"},
    {"a+", 0, "plus('a')"},
    {"a{2,}", 0, "rep2,('a')"},
    {"a{0}", 0, "rep0,0('a')"},
    {"a{2,3}", 0, "rep2,3('a')"},
    {"[]", 0, "[]"},
    {"[^]", 0, "[\\x01-\\xff]"},
    {"[\\]]", 0, "[\\x5d]"},
    {"[a^]", 0, "[^a]"},
    {"[a-c-e]", 0, "[a-e]"},
    {"[z-a]", 0, "[z]"},
    {"[!-^]", 0, "[!-^]"},
    {"[[:digit:]x]", 0, "[0-9x]"},
    {"[[:xdigit:]]", 0, "[0-9A-Fa-f]"},
    {"[[:space:]]", 0, "[\\x09-\\x0d ]"},
    {"[[:punct:]]", 0, "[!-/:-@[-`{-~]"},
    {"[\\t\\x41]", 0, "[\\x09A]"},
    {"[A-Z]", ere_ignore_case, "[a-z]"},
    {"[[:upper:]]", ere_ignore_case, "[A-Z]"},
    {"A", ere_ignore_case, "'a'"},
    {"~A", ere_ignore_case, "~'a'"},
    {"ABCD", ere_ignore_case, "cat(\"abc\",'d')"},
    {"~\\t", 0, "~'\\x09'"},
    {"~", 0, "'~'"},
    {"a~", 0, "cat('a','~')"},
    {"~\\", 0, "~'\\x5c'"},
    {"x\\y", 0, "cat('x',\\y)"},
    {"\\<w", 0, "cat(\\<,'w')"},
    {"w\\>", 0, "cat('w',\\>)"},
    {"\\Ba", 0, "cat(\\B,'a')"},
    {"\\b", 0, "'\\x08'"},
    {"\\e\\f\\n\\r", 0, "cat(cat(cat('\\x1b','\\x0c'),'\\x0a'),'\\x0d')"},
    {"\\d", 0, "'d'"},
    {"\\.", 0, "'.'"},
    {"\\x41", 0, "'A'"},
    {"\\x4g", 0, "cat('\\x04','g')"},
    {"\\xg", 0, "cat('x','g')"},
    {"\\x0", 0, "[]"},
    {"a\\", 0, "'a'"},
    {"\\`a\\'", 0, "cat(cat(^,'a'),$)"},
    {"^a$", 0, "cat(cat(^,'a'),$)"},
    {".\\w\\W", 0, "cat(cat(.,\\w),\\W)"},
    {"<>", 0, "cat('<','>')"},
    {"((a))", 0, "grp('a')"},
    {"((a)b)", 0, "grp(cat('a','b'))"},
    {"((a)\\1)", 0, "grp(cat(grp('a'),\\1))"},
    {"(a)\\9", 0, "cat(grp('a'),\\9)"},
    // A group whose content reads its own captures keeps them, so the
    // second \1 still refers to (b).
    {"(((a)\\1)((b)\\1))", 0, "grp(cat(grp(cat(grp('a'),\\1)),grp(cat(grp('b'),\\1))))"},
};

TEST(RegexParse, TreeOfEachConstruct) {
  for (const TreeCase& c : tree_cases) {
    // Starts at -1 so that the parser must store 0 itself on success.
    int error = -1;
    EXPECT_EQ(parse_dump(c.pattern, c.flags, &error), c.tree) << c.pattern;
    EXPECT_EQ(error, 0) << c.pattern;
  }
}

// The final q stands alone and the other 299 fill strings of at most 254: 254 + 45 + 1 = 300.
TEST(RegexParse, LongLiteralRunsSplitIntoStrings) {
  std::string pattern(300, 'q');
  int error = 0;
  std::string expected = "cat(cat(\"" + std::string(254, 'q') + "\",\"" + std::string(45, 'q') + "\"),'q')";
  EXPECT_EQ(parse_dump(pattern.c_str(), 0, &error), expected);
}

struct ErrorCase {
  const char* pattern;
  int error;
};

// An operator with nothing before it is named by its own number, also after "|". In a count, text
// that ends early gives 15, a wrong character 13 or 14 by its place, and a minimum above the
// maximum 16. The last two rows are one past the limits: a count of 250 gives 18 and 21 groups
// give 17.
const ErrorCase error_cases[] = {
    {"*a", 10},       {"a|*b", 10},       {"+", 9},          {"?", 8},         {"{", 11},
    {"}", 12},        {"]", 6},           {"(a", 2},         {"(((", 2},       {"a)", 7},
    {"a{", 13},       {"a{x}", 13},       {"a{2", 15},       {"a{1,2", 15},    {"a{2,x}", 14},
    {"a{3,2}", 16},   {"[-a]", 3},        {"[^-a]", 3},      {"[[:digit:]-a]", 3},
    {"[a-]", 4},      {"[a-z", 5},        {"[a", 5},         {"[\\", 5},       {"[[:foo:]]", 21},
    {"[[:alpha]]", 21}, {"[[.a.]]", 19},  {"[[=a=]]", 20},   {"a{250}", 18},   {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)(n)(o)(p)(q)(r)(s)(t)(u)", 17},
};

TEST(RegexParse, ErrorNumbers) {
  for (const ErrorCase& c : error_cases) {
    // Starts at 0, which no row expects, so the failure has to store its number.
    int error = 0;
    EreProgram* p = ere_compile(c.pattern, 0, &error);
    EXPECT_EQ(p, nullptr) << c.pattern;
    EXPECT_EQ(error, c.error) << c.pattern;
    ere_free(p);
  }
}

// The other side of the limits: a count of 249 and 20 groups still compile, as do a count of zero
// and one without a maximum.
TEST(RegexParse, AcceptedLimits) {
  for (const char* pattern : {"a{2,}", "a{0}", "a{249}", "((a))((b))",
                              "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)(n)(o)(p)(q)(r)(s)(t)"}) {
    int error = -1;
    EreProgram* p = ere_compile(pattern, 0, &error);
    EXPECT_NE(p, nullptr) << pattern;
    EXPECT_EQ(error, 0) << pattern;
    ere_free(p);
  }
}

// A group inside another is dropped unless a backreference in the outer one reads it: "((a)b)"
// counts 1, "((a)\\1)" counts 2.
TEST(RegexParse, GroupCountAfterUnwrapping) {
  struct {
    const char* pattern;
    int groups;
  } cases[] = {{"((a))", 1}, {"((a)b)", 1}, {"((a)\\1)", 2}, {"(a)|(b)", 2}, {"x", 0}};
  for (const auto& c : cases) {
    const char* end;
    int error;
    EreNode* t = ere_parse_alternation(c.pattern, &end, 0, &error);
    EXPECT_EQ(ere_count_groups(t), c.groups) << c.pattern;
    ere_free_tree(t);
  }
}

// Sequences add up, alternatives take the smaller side and repetitions multiply by their minimum:
// "(ab){3,5}" is 2 * 3 = 6 and "a|bcd" is 1. Anchors and backreferences add nothing, so "(a)\\1"
// stays at 1 although it matches only "aa". Too high a value would make searches turn down texts
// that do match.
TEST(RegexParse, MinimumLength) {
  struct {
    const char* pattern;
    int length;
  } cases[] = {{"", 0},         {"abc", 3},        {"a|bcd", 1},   {"(ab){3,5}", 6}, {"x*y?", 0},
               {"[ab].\\w\\W~c", 5}, {"(a)\\1", 1}, {"a+b", 2},     {"^$\\<", 0},     {"(abcd)+", 4}};
  for (const auto& c : cases) {
    int error;
    EreProgram* p = ere_compile(c.pattern, 0, &error);
    ASSERT_NE(p, nullptr) << c.pattern;
    EXPECT_EQ(ere_min_length(p), c.length) << c.pattern;
    ere_free(p);
  }
}

TEST(RegexParse, ErrorTexts) {
  // The order is the numbering: entry e - 1 is the text of error e, so "unexpected '*'" in tenth
  // place is the 10 that "*a" gives above. A new message belongs at the end.
  const char* const texts[] = {"out of memory",
                               "unfinished sub-expression",
                               "unexpected range specifier '-'",
                               "unfinished range specification",
                               "unfinished character class",
                               "unexpected ']'",
                               "unexpected ')'",
                               "unexpected '?'",
                               "unexpected '+'",
                               "unexpected '*'",
                               "unexpected '{'",
                               "unexpected '}'",
                               "bad minimum in counted repetition",
                               "bad maximum in counted repetition",
                               "unfinished counted repetition",
                               "bad counted repetition",
                               "too many sub-expressions",
                               "too complex",
                               "POSIX collating symbols not supported",
                               "POSIX equivalence classes not supported",
                               "bad POSIX character class",
                               "bad '\\' in substitution string",
                               "bad backreference in substitution string",
                               "substituted string is too long"};
  for (int e = 1; e <= 24; ++e) EXPECT_STREQ(ere_error_text(e), texts[e - 1]) << e;
  // 0 means no error and 25 is one past the last number; neither has a text.
  EXPECT_EQ(ere_error_text(0), nullptr);
  EXPECT_EQ(ere_error_text(25), nullptr);
}

}  // namespace

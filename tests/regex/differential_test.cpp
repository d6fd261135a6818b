// Random patterns and texts over small alphabets: the linear matcher against
// the backtracking walk, and the engine against the C library's regexec on
// the syntax both share.
#include <gtest/gtest.h>
#include <regex.h>

#include <random>
#include <string>

#include "regex/ere.h"
#include "regex/program.h"

namespace {

// One seeded generator feeds every draw, so a seed repeats its patterns and texts only while the
// order of the calls stays the same. An added pick changes everything made after it.
class PatternMaker {
 public:
  explicit PatternMaker(unsigned seed) : rng_(seed) {}

  // Gives 0 to n - 1; n must be above zero, since the remainder by zero is undefined.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  // Everything the engine reads, including empty alternatives, anchors and
  // word assertions anywhere, stacked postfix operators and strings.
  std::string full(int depth) {
    std::string out;
    int branches = pick(5) == 0 ? 2 : 1;
    for (int b = 0; b < branches; ++b) {
      if (b) out += '|';
      // Zero pieces leave the branch empty, so this can return "" or "a|".
      int pieces = pick(4);
      for (int i = 0; i < pieces; ++i) out += full_piece(depth);
    }
    return out;
  }

  // Keeps to what POSIX defines for extended syntax: each branch has at least one piece, since an
  // empty alternative is undefined there and the C library could read it differently.
  std::string shared(int depth) {
    std::string out;
    int branches = pick(4) == 0 ? 2 : 1;
    for (int b = 0; b < branches; ++b) {
      if (b) out += '|';
      int pieces = 1 + pick(3);
      for (int i = 0; i < pieces; ++i) out += shared_piece(depth);
    }
    return out;
  }

  // The length runs from 0 to max_length inclusive. The alphabet must not be empty unless
  // max_length is 0.
  std::string text(const char* alphabet, int max_length) {
    std::string t;
    int n = pick(max_length + 1);
    size_t k = std::char_traits<char>::length(alphabet);
    for (int i = 0; i < n; ++i) t += alphabet[pick(static_cast<int>(k))];
    return t;
  }

 private:
  std::string full_piece(int depth) {
    static const char* const atoms[] = {"a",  "b",   " ",   ".",   "[ab]", "[^a]", "\\w",  "\\W", "~a", "aab",
                                        "^",  "$",   "\\<", "\\>", "\\y",  "\\B",  "ab",   "()",  "a"};
    std::string atom;
    // Each group takes one from depth and depth 0 draws atoms only, which ends the mutual
    // recursion with full().
    if (depth > 0 && pick(4) == 0) {
      atom = '(';
      atom += full(depth - 1);
      atom += ')';
    } else {
      atom = atoms[pick(sizeof atoms / sizeof atoms[0])];
    }
    // A postfix binds to the last character of a longer atom: "aab" with "*" repeats only the b.
    // The three empty entries leave 3 pieces in 11 bare.
    static const char* const postfix[] = {"", "", "", "*", "+", "?", "{0,2}", "{1}", "{2,}", "*?", "+*"};
    atom += postfix[pick(sizeof postfix / sizeof postfix[0])];
    return atom;
  }

  std::string shared_piece(int depth) {
    static const char* const atoms[] = {"a", "b", "c", ".", "[ab]", "[^b]", "abc", "ba"};
    std::string atom;
    if (depth > 0 && pick(4) == 0) {
      atom = '(';
      atom += shared(depth - 1);
      atom += ')';
    } else {
      atom = atoms[pick(sizeof atoms / sizeof atoms[0])];
    }
    // One operator at most per piece, as POSIX leaves stacked ones such as "a+*" undefined.
    static const char* const postfix[] = {"", "", "*", "+", "?", "{1,2}", "{2}", "{0,1}"};
    atom += postfix[pick(sizeof postfix / sizeof postfix[0])];
    return atom;
  }

  std::mt19937 rng_;
};

struct Result {
  int found = 0, start = -1, length = -1;
  // Start and length count only when both sides found a match, so leftover values after a failed
  // search cannot make two misses differ.
  bool operator==(const Result& o) const {
    return found == o.found && (!found || (start == o.start && length == o.length));
  }
};

std::string describe(const std::string& pattern, const std::string& text, int flags, int offset) {
  return "pattern '" + pattern + "' text '" + text + "' flags " + std::to_string(flags) + " offset " +
         std::to_string(offset);
}

TEST(RegexDifferential, LinearMatcherAgreesWithWalk) {
  PatternMaker maker(12345);
  // Some patterns make the walk backtrack exponentially; the limit makes it give up. It is a
  // global, so it is put back after the loop.
  ere_walk_step_limit = 200000;
  int compared = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string pattern = maker.full(2);
    int error;
    EreProgram* p = ere_compile(pattern.c_str(), 0, &error);
    if (!p) continue;
    for (int t = 0; t < 12; ++t) {
      std::string text = maker.text("ab _", 9);
      // An empty text takes offset 0 without a draw. Otherwise two in three start at 0 and the
      // rest anywhere up to the text's end, the end included.
      int offset = text.empty() || maker.pick(3) ? 0 : maker.pick(static_cast<int>(text.size()) + 1);
      for (int flags = 0; flags < 4; ++flags) {
        std::string what = describe(pattern, text, flags, offset);
        Result walk, linear;
        walk.found = ere_walk_search(p, flags, text.c_str(), offset, &walk.start, &walk.length, nullptr);
        // A walk that gave up has no answer to compare, so the flag is read straight after each
        // call that may walk.
        if (ere_walk_exhausted) continue;
        linear.found = ere_linear_search(p, flags, text.c_str(), offset, &linear.start, &linear.length);
        ASSERT_EQ(walk, linear) << what << ": walk " << walk.found << " " << walk.start << "+" << walk.length
                                << ", linear " << linear.found << " " << linear.start << "+" << linear.length;
        EreCaptures caps;
        int walk_at = ere_match_at(p, flags, text.c_str(), offset, &caps);
        if (ere_walk_exhausted) continue;
        ASSERT_EQ(walk_at, ere_match_at(p, flags, text.c_str(), offset, nullptr)) << what << " (match at)";
        // Reuses the offset as a distance from the end: 9 characters with offset 4 search up to 5,
        // and offset 0 takes the whole text.
        int end = static_cast<int>(text.size()) - offset;
        Result walk_last, linear_last;
        walk_last.found = ere_search_last(p, flags, text.c_str(), end, &walk_last.start, &walk_last.length, &caps);
        if (ere_walk_exhausted) continue;
        linear_last.found =
            ere_search_last(p, flags, text.c_str(), end, &linear_last.start, &linear_last.length, nullptr);
        ASSERT_EQ(walk_last, linear_last) << what << " (search last to " << end << ")";
        // Reached only when all three comparisons ran. The loops allow 4000 * 12 * 4 = 192000, so
        // the check below wants about a quarter of them.
        ++compared;
      }
    }
    ere_free(p);
  }
  ere_walk_step_limit = -1;
  EXPECT_GT(compared, 50000);  // the generator must mostly make patterns that compile
}

// Long texts reach what short ones cannot: automata that outgrow their cache
// and are rebuilt mid-scan, and the scan that stops skipping bytes when the
// skips stay short.
TEST(RegexDifferential, LongTextsAgreeWithWalk) {
  // To match the first pattern a deterministic automaton must remember which of the last 13
  // characters were an a, up to 2^13 = 8192 states.
  const char* patterns[] = {"(a|b)*a(a|b){12}", "xyz|q[ab]", "\\<b+a\\>", "[ab]{3}y$", "a(a|b){10}b$"};
  PatternMaker maker(99);
  for (const char* pattern : patterns) {
    int error;
    EreProgram* p = ere_compile(pattern, 0, &error);
    ASSERT_NE(p, nullptr) << pattern;
    for (int t = 0; t < 3; ++t) {
      std::string text;
      // The first text draws from "ab" alone, which keeps the first pattern's automaton growing;
      // the others draw from all 12 characters, half of them a or b.
      for (int i = 0; i < 20000; ++i) text += "abababxyzq  "[maker.pick(t == 0 ? 2 : 12)];
      for (int flags = 0; flags < 4; ++flags) {
        // Nothing here asks whether the walk gave up, so this relies on the step limit that the
        // test above puts back.
        Result walk, linear;
        // On the thread's own stack: the walk's depth lies on the heap.
        walk.found = ere_walk_search(p, flags, text.c_str(), 0, &walk.start, &walk.length, nullptr);
        linear.found = ere_search(p, flags, text.c_str(), 0, &linear.start, &linear.length, nullptr);
        ASSERT_EQ(walk, linear) << pattern << " text " << t << " flags " << flags << ": walk " << walk.start << "+"
                                << walk.length << ", linear " << linear.start << "+" << linear.length;
      }
    }
    ere_free(p);
  }
}

TEST(RegexDifferential, AgreesWithCLibraryOnSharedSyntax) {
  PatternMaker maker(777);
  for (int round = 0; round < 3000; ++round) {
    std::string pattern = maker.shared(2);
    // An anchor joins only the nearest branch: "^" before "a|b" reads as "^a" or "b".
    if (maker.pick(6) == 0) pattern = "^" + pattern;
    if (maker.pick(6) == 0) pattern += "$";
    int error;
    EreProgram* p = ere_compile(pattern.c_str(), 0, &error);
    // Unlike the first test this skips nothing: a shared pattern that either side refuses is a
    // failure.
    ASSERT_NE(p, nullptr) << pattern << ": " << ere_error_text(error);
    regex_t re;
    ASSERT_EQ(regcomp(&re, pattern.c_str(), REG_EXTENDED), 0) << pattern;
    for (int t = 0; t < 15; ++t) {
      std::string text = maker.text("abc", 10);
      regmatch_t m[1];
      Result libc, ours;
      if (regexec(&re, text.c_str(), 1, m, 0) == 0) {
        libc.found = 1;
        // rm_eo lies one past the match, so "bc" in "abc" gives 1 and 3, hence length 2.
        libc.start = static_cast<int>(m[0].rm_so);
        libc.length = static_cast<int>(m[0].rm_eo - m[0].rm_so);
      }
      // Flags 0 ask for the leftmost longest match, the rule POSIX sets for regexec.
      ours.found = ere_search(p, 0, text.c_str(), 0, &ours.start, &ours.length, nullptr);
      ASSERT_EQ(libc, ours) << "pattern '" << pattern << "' text '" << text << "': libc " << libc.start << "+"
                            << libc.length << ", ours " << ours.start << "+" << ours.length;
    }
    regfree(&re);
    ere_free(p);
  }
}

}  // namespace

// The yes-or-no search against the searches that report positions: on
// random patterns and texts it must say yes exactly when they find a match,
// and with case folding exactly when they find one in the lowered text.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "regex/ere.h"
#include "regex/program.h"
#include "tests/regex/random_patterns.h"

namespace {

// Literal runs are frequent, so that the searches for a pattern's literal
// meet every shape: alone, inside repetitions, beside anchors.
PatternShape contains_shape() {
  return {5,
          1,
          4,
          {"a", "b", "A", "B", "ab", "aB", "Ab", "abA", ".", "[aB]", "[^a]", "\\w", "\\W", "^", "$", "\\<", "\\>",
           "\\B", " ", "x", "bax", "()", "(a)\\1", "~b"},
          {"", "", "", "", "*", "+", "?", "{0,2}", "{2}"}};
}

// The walk's answer on the text as given, the oracle for every fast path.
int walk_finds(EreProgram* p, const std::string& text, int offset) {
  int start = 0, length = 0;
  return ere_walk_search(p, 0, text.c_str(), offset, &start, &length, nullptr);
}

// ere_contains_n on the first `length` bytes of text, copied into a block
// of exactly that size (the address sanitizer then sees a read past it).
int contains_n(EreProgram* p, int flags, const std::string& text, size_t length) {
  std::vector<char> copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
  copy.reserve(1);
  return ere_contains_n(p, flags, copy.data(), static_cast<int>(length));
}

// What a search given a length sees: the text up to it or to a NUL before.
std::string cut(const std::string& text, size_t length) { return std::string(text.c_str(), strnlen(text.c_str(), length)); }

// The search given a length, plain and folded, against the walk on what it
// sees: the whole text, a part of it, or one with a NUL inside. *compared
// stays false where the walk ran out of steps.
void expect_counted_as_walk(EreProgram* p, RandomPatterns& maker, std::string text, std::string what, bool* compared) {
  if (maker.pick(4) == 0 && !text.empty()) text[static_cast<size_t>(maker.pick(static_cast<int>(text.size())))] = 0;
  size_t length = maker.pick(2) ? text.size() : static_cast<size_t>(maker.pick(static_cast<int>(text.size()) + 1));
  std::string seen = cut(text, length);
  what += " length " + std::to_string(length) + " seen '" + seen + "'";
  int walk_seen = walk_finds(p, seen, 0);
  if (ere_walk_exhausted) return;
  ASSERT_EQ(contains_n(p, 0, text, length), walk_seen) << what;
  int walk_seen_low = walk_finds(p, lowered(seen), 0);
  if (ere_walk_exhausted) return;
  ASSERT_EQ(contains_n(p, ere_fold_case, text, length), walk_seen_low) << what << " folded";
  *compared = true;
}

TEST(RegexContains, AgreesWithSearchOnRandomPatterns) {
  RandomPatterns maker(4242, contains_shape());
  ere_walk_step_limit = 200000;
  int compared = 0;
  for (int round = 0; round < 6000; ++round) {
    // Half the rounds keep to the scans of 16 bytes, the others use 32
    // where the processor has them.
    ere_linear_wide_scans = round % 2;
    std::string pattern = maker.pattern(2);
    const bool ignore = maker.pick(2) == 0;
    int error;
    EreProgram* p = ere_compile(pattern.c_str(), ignore ? ere_ignore_case : 0, &error);
    if (!p) continue;
    for (int t = 0; t < 10; ++t) {
      std::string text = maker.text("aAbB x_", 14);
      int offset = text.empty() || maker.pick(3) ? 0 : maker.pick(static_cast<int>(text.size()) + 1);
      std::string what = "pattern '" + pattern + "' text '" + text + "' offset " + std::to_string(offset) +
                         (ignore ? " ignoring case" : "");
      int walk = walk_finds(p, text, offset);
      if (ere_walk_exhausted) continue;
      ASSERT_EQ(ere_contains(p, 0, text.c_str(), offset), walk) << what;
      for (int flags = 0; flags < 4; ++flags) {
        int start = 0, length = 0;
        ASSERT_EQ(ere_search(p, flags, text.c_str(), offset, &start, &length, nullptr), walk)
            << what << " flags " << flags;
        ASSERT_EQ(ere_contains(p, flags, text.c_str(), offset), walk) << what << " flags " << flags;
      }
      std::string low = lowered(text);
      int walk_low = walk_finds(p, low, offset);
      if (ere_walk_exhausted) continue;
      ASSERT_EQ(ere_contains(p, ere_fold_case, text.c_str(), offset), walk_low) << what << " folded";
      ASSERT_EQ(ere_contains(p, ere_fold_case | ere_stop_at_accept, text.c_str(), offset), walk_low)
          << what << " folded";
      bool counted = false;
      ASSERT_NO_FATAL_FAILURE(expect_counted_as_walk(p, maker, text, what, &counted));
      compared += counted;
    }
    ere_free(p);
  }
  ere_walk_step_limit = -1;
  ere_linear_wide_scans = true;
  EXPECT_GT(compared, 30000);  // the generator must mostly make patterns that compile
}

// Alternations of words, plain and decorated with what keeps a pattern's
// literals needed but no longer all of it (anchors, word edges, optional
// letters, classes, repeated groups): every search against the walk, on
// texts long enough to cross the rounds of the literal searches.
TEST(RegexContains, AlternationsOfWordsAgreeWithWalk) {
  RandomPatterns maker(2103, contains_shape());
  ere_walk_step_limit = 200000;
  static const char* const decorations[] = {"", "", "", "\\<", "^", "$", "\\>", "?", "[ab]", "+", ".", "()"};
  int compared = 0, found = 0;
  for (int round = 0; round < 1500; ++round) {
    ere_linear_wide_scans = round % 2;
    std::vector<std::string> words;
    std::string pattern;
    int branches = 2 + maker.pick(11);
    for (int b = 0; b < branches; ++b) {
      std::string word = maker.text("abAB x", 5);
      if (word.empty()) word = "b";
      words.push_back(word);
      if (b) pattern += '|';
      std::string d = decorations[maker.pick(sizeof decorations / sizeof decorations[0])];
      if (d == "\\<" || d == "^") pattern += d + word;
      else if (d == "$" || d == "\\>") pattern += word + d;
      else if (d == "?" || d == "+") pattern += word + d;
      else if (d == "()") pattern += "(" + word + ")+";
      else if (!d.empty()) pattern += word.substr(0, 1) + d + word.substr(1);
      else pattern += word;
    }
    const bool ignore = maker.pick(3) == 0;
    int error;
    EreProgram* p = ere_compile(pattern.c_str(), ignore ? ere_ignore_case : 0, &error);
    ASSERT_NE(p, nullptr) << pattern;
    for (int t = 0; t < 8; ++t) {
      // Random bytes with some of the words put in.
      std::string text = maker.text("abAB x", maker.pick(2) ? 20 : 90);
      for (int k = maker.pick(3); k > 0 && !text.empty(); --k) {
        text.insert(static_cast<size_t>(maker.pick(static_cast<int>(text.size()) + 1)),
                    words[static_cast<size_t>(maker.pick(static_cast<int>(words.size())))]);
      }
      std::string what = "pattern '" + pattern + "' text '" + text + "'" + (ignore ? " ignoring case" : "");
      for (int flags = 0; flags < 4; ++flags) {
        int walk_start = -1, walk_length = -1, start = -1, length = -1;
        int walk = ere_walk_search(p, flags, text.c_str(), 0, &walk_start, &walk_length, nullptr);
        if (ere_walk_exhausted) continue;
        ASSERT_EQ(ere_search(p, flags, text.c_str(), 0, &start, &length, nullptr), walk) << what << " flags " << flags;
        if (walk) {
          ASSERT_EQ(start, walk_start) << what << " flags " << flags;
          ASSERT_EQ(length, walk_length) << what << " flags " << flags;
        }
        ASSERT_EQ(ere_contains(p, flags, text.c_str(), 0), walk) << what;
        if (flags == 0) found += walk;
      }
      std::string low = lowered(text);
      int walk_low = walk_finds(p, low, 0);
      if (ere_walk_exhausted) continue;
      ASSERT_EQ(ere_contains(p, ere_fold_case, text.c_str(), 0), walk_low) << what << " folded";
      bool counted = false;
      ASSERT_NO_FATAL_FAILURE(expect_counted_as_walk(p, maker, text, what, &counted));
      compared += counted;
    }
    ere_free(p);
  }
  ere_walk_step_limit = -1;
  ere_linear_wide_scans = true;
  EXPECT_GT(compared, 10000);
  EXPECT_GT(found, compared / 5);
}

struct ContainsCase {
  const char* pattern;
  int compile_flags;
  int match_flags;
  const char* text;
  int offset;
  int found;
};

// Where the shortcuts of the yes-or-no search could go wrong: a literal at
// either end or cut by the offset, a literal with capitals under folding, a
// pattern tied to the text's start searched from an offset; and the same
// for alternations of literals.
const ContainsCase contains_cases[] = {
    {"License", 0, 0, "License", 0, 1},
    {"License", 0, 0, "xLicens", 0, 0},
    {"License", 0, 0, "LLicense", 1, 1},
    {"License", 0, 0, "License", 1, 0},
    {"License", 0, ere_fold_case, "License", 0, 0},  // a folded text holds no capitals
    {"License", ere_ignore_case, ere_fold_case, "LICENSE", 0, 1},
    {"License", ere_ignore_case, 0, "LICENSE", 0, 0},
    {"License", ere_ignore_case, ere_fold_case, "xliCENSe", 1, 1},
    {"License", ere_ignore_case, ere_fold_case, "licens", 0, 0},
    {"z9q", ere_ignore_case, ere_fold_case, "Z9Q", 0, 1},
    {"a.c", ere_ignore_case, ere_fold_case, "xAzC", 0, 1},
    {"[^a]", ere_ignore_case, ere_fold_case, "A", 0, 0},  // the lowered text is "a"
    {"[A-Z]", 0, ere_fold_case, "ABC", 0, 0},
    {"^ +[0-9]+\\.", 0, 0, "  12. item", 0, 1},
    {"^ +[0-9]+\\.", 0, 0, "x  12. item", 0, 0},
    {"^ +[0-9]+\\.", 0, 0, "x  12. item", 1, 0},
    {"^a|b", 0, 0, "xxab", 1, 1},
    {"\\<ing", 0, 0, "sing ing", 0, 1},
    {"\\<ing", 0, 0, "sing", 0, 0},
    {"\\<ing", 0, 0, "sing", 1, 0},
    {"$", 0, 0, "abc", 3, 1},
    {"", 0, 0, "", 0, 1},
    {"(a)\\1", 0, ere_fold_case, "xAa", 0, 1},
    {"(a)\\1", ere_ignore_case, 0, "xAa", 0, 0},
    {"alpha|bravo", 0, 0, "xalpha", 1, 1},
    {"alpha|bravo", 0, 0, "alpha", 1, 0},
    {"GNU|General", 0, ere_fold_case, "GNU General", 0, 0},
    {"GNU|General", ere_ignore_case, ere_fold_case, "the GENERAL", 0, 1},
    {"GNU|general", 0, ere_fold_case, "the GENERAL", 0, 1},
    {"\\<(ab|cd)\\>", 0, 0, "xab cd", 0, 1},
    {"\\<(ab|cd)\\>", 0, 0, "xab xcd", 0, 0},
    {"\\<(ab|cd)\\>", 0, 0, "x cd", 2, 1},
    {"\\<(ab|cd)\\>", 0, 0, "xcd", 1, 0},  // the offset keeps what stands before it
};

TEST(RegexContains, CaseTable) {
  for (const ContainsCase& c : contains_cases) {
    int error;
    EreProgram* p = ere_compile(c.pattern, c.compile_flags, &error);
    ASSERT_NE(p, nullptr) << c.pattern;
    for (int pass = 0; pass < 2; ++pass)
      EXPECT_EQ(ere_contains(p, c.match_flags, c.text, c.offset), c.found)
          << c.pattern << " on " << c.text << " from " << c.offset << " flags " << c.match_flags;
    ere_free(p);
  }
}

struct LengthCase {
  const char* pattern;
  int compile_flags;
  int match_flags;
  const char* text;  // may hold NULs: `length` bytes of it are given
  int length;
  int found;
};

// A search given a length: the text ends there, or at a NUL before it,
// whether the bytes after are letters, a NUL or more text.
const LengthCase length_cases[] = {
    {"License", 0, 0, "xLicensex", 8, 1},
    {"License", 0, 0, "xLicense", 7, 0},
    {"License", 0, 0, "ab\0License", 10, 0},
    {"License", 0, 0, "License\0ab", 10, 1},
    {"License", ere_ignore_case, ere_fold_case, "x\0LICENSE", 9, 0},
    {"License", ere_ignore_case, ere_fold_case, "xLICENSE\0", 9, 1},
    {"License", 0, ere_fold_case, "License", 7, 0},
    {"Lic(en|EN)se", 0, 0, "xLicENse", 8, 1},
    {"Lic(en|EN)se", 0, 0, "xLicENse", 7, 0},
    {"Lic(en|EN)se", 0, 0, "Lic\0ENse", 8, 0},
    {"ab$", 0, 0, "abc", 2, 1},
    {"ab$", 0, 0, "abc", 3, 0},
    {"b\\>", 0, 0, "abc", 2, 1},
    {"c", 0, 0, "abc", 2, 0},
    {"c", 0, 0, "ab\0c", 4, 0},
    {"[0-9]+x", 0, 0, "12x", 3, 1},
    {"[0-9]+x", 0, 0, "12x", 2, 0},
    {"^ +[0-9]+\\.", 0, 0, "  12.", 4, 0},
    {"^ +[0-9]+\\.", 0, 0, "  12.", 5, 1},
    {"(a)\\1", 0, 0, "aab", 1, 0},
    {"(a)\\1", 0, 0, "aab", 2, 1},
    {"(a)\\1", 0, 0, "a\0ab", 4, 0},
    {"(a)\\1", 0, ere_fold_case, "AAb", 2, 1},
    {"", 0, 0, "x", 0, 1},
    {"x*", 0, 0, "", 0, 1},
    {"x", 0, 0, "x", 0, 0},
    {"alpha|bravo", 0, 0, "xbravo", 5, 0},
    {"alpha|bravo", 0, 0, "xbrav\0bravo", 11, 0},
    {"alpha|bravo", 0, 0, "xbravo\0", 7, 1},
    {"(alpha|bravo)x", 0, 0, "bravox", 5, 0},
    {"(alpha|bravo)x", 0, 0, "bravox", 6, 1},
};

TEST(RegexContains, GivenLengthCaseTable) {
  for (const LengthCase& c : length_cases) {
    int error;
    EreProgram* p = ere_compile(c.pattern, c.compile_flags, &error);
    ASSERT_NE(p, nullptr) << c.pattern;
    std::string text(c.text, static_cast<size_t>(c.length));
    for (int pass = 0; pass < 2; ++pass)
      EXPECT_EQ(contains_n(p, c.match_flags, text, text.size()), c.found)
          << c.pattern << " on " << c.length << " bytes of " << c.text << " flags " << c.match_flags;
    ere_free(p);
  }
}

// Texts given by length whose last byte is the last of a page before an
// unreadable one, with a match placed at every place around the edges of
// the literal search's rounds of 64: the reads past a text's end must stay
// on its page, and no place may be missed or taken from beyond the end.
TEST(RegexContains, GivenLengthAtRoundEdgesAndPageEnds) {
  const long page = sysconf(_SC_PAGESIZE);
  char* area = static_cast<char*>(
      mmap(nullptr, static_cast<size_t>(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(area, MAP_FAILED);
  ASSERT_EQ(mprotect(area + page, static_cast<size_t>(page), PROT_NONE), 0);
  struct Placed {
    const char* pattern;
    const char* sample;  // a match, put into the text
  };
  const Placed placed[] = {{"zqxj", "zQxj"}, {"License", "LICENSE"}, {"q", "Q"},       {"Lic(en|EN)se", "LicENse"},
                           {"\\<zq", "zq"},  {"[0-9]+x", "12x"},      {"(a|b)*c", "abc"},
                           {"7", "7"}};
  const std::string filler = "the quick brown fox jumps over a lazy dog, ";
  for (const Placed& m : placed) {
    for (int variant = 0; variant < 4; ++variant) {
      const int flags = variant % 2 ? ere_fold_case : 0;
      ere_linear_wide_scans = variant < 2;
      int error;
      EreProgram* p = ere_compile(m.pattern, flags ? ere_ignore_case : 0, &error);
      ASSERT_NE(p, nullptr);
      const int n = static_cast<int>(std::strlen(m.sample));
      for (int at = 0; at <= 140; ++at) {
        for (int length : {at + n - 1, at + n, at + n + 3, 200}) {
          if (length < 0 || length > 200) continue;
          std::string text;
          while (static_cast<int>(text.size()) < 200) text += filler;
          text.replace(static_cast<size_t>(at), static_cast<size_t>(n), m.sample);
          text.resize(static_cast<size_t>(length));
          char* t = area + page - length;
          std::memcpy(t, text.data(), static_cast<size_t>(length));
          std::string seen = flags ? lowered(text) : text;
          int start = 0, match_length = 0;
          EXPECT_EQ(ere_contains_n(p, flags, t, length), ere_search(p, 0, seen.c_str(), 0, &start, &match_length, nullptr))
              << m.pattern << " at " << at << " of " << length << (flags ? " folded" : "");
        }
      }
      ere_free(p);
    }
  }
  ere_linear_wide_scans = true;
  munmap(area, static_cast<size_t>(2 * page));
}

// A literal of one byte in texts given by length that end at a page's last
// byte, longer than one round too: the byte counts only before the first
// NUL and before the end, wherever either falls.
TEST(RegexContains, OneByteLiteralBeforeNulAndEnd) {
  const long page = sysconf(_SC_PAGESIZE);
  const int longest = 3 * static_cast<int>(page) / 2;
  char* area = static_cast<char*>(
      mmap(nullptr, static_cast<size_t>(3 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(area, MAP_FAILED);
  ASSERT_EQ(mprotect(area + 2 * page, static_cast<size_t>(page), PROT_NONE), 0);
  const int lengths[] = {1, 2, 63, 64, 65, 66, 127, 128, 129, 130, 200, 1000, longest};
  for (const char* pattern : {"x", "7"}) {
    for (int variant = 0; variant < 4; ++variant) {
      const int flags = variant % 2 ? ere_fold_case : 0;
      ere_linear_wide_scans = variant < 2;
      int error;
      EreProgram* p = ere_compile(pattern, flags ? ere_ignore_case : 0, &error);
      ASSERT_NE(p, nullptr);
      for (int length : lengths) {
        char* t = area + 2 * page - length;
        std::vector<int> places = {0, 1, 31, 32, 63, 64, 65, 127, 128, 129, length - 2, length - 1, length, -1};
        for (int at : places) {
          for (int nul : places) {
            if (at >= length || nul >= length) continue;
            std::memset(t, 'a', static_cast<size_t>(length));
            if (at >= 0) t[at] = *pattern;
            if (nul >= 0) t[nul] = '\0';
            const int found = at >= 0 && (nul < 0 || nul > at);
            EXPECT_EQ(ere_contains_n(p, flags, t, length), found)
                << pattern << " at " << at << " NUL at " << nul << " of " << length << " variant " << variant;
          }
        }
      }
      ere_free(p);
    }
  }
  ere_linear_wide_scans = true;
  munmap(area, static_cast<size_t>(3 * page));
}

// Texts that end at the last byte of a page before an unreadable one: the
// scans read in blocks and must never step over the terminator.
TEST(RegexContains, TextAtTheEndOfAPage) {
  const long page = sysconf(_SC_PAGESIZE);
  char* area = static_cast<char*>(
      mmap(nullptr, static_cast<size_t>(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(area, MAP_FAILED);
  ASSERT_EQ(mprotect(area + page, static_cast<size_t>(page), PROT_NONE), 0);
  const char* patterns[] = {"License", "zq", "[0-9]+x", "(a|b)*c"};
  for (const char* pattern : patterns) {
    for (int variant = 0; variant < 4; ++variant) {
      const int flags = variant % 2 ? ere_fold_case : 0;
      ere_linear_wide_scans = variant < 2;
      int error;
      EreProgram* p = ere_compile(pattern, flags ? ere_ignore_case : 0, &error);
      ASSERT_NE(p, nullptr);
      for (int n = 0; n < 40; ++n) {
        char* text = area + page - 1 - n;
        // Ends in pieces of the patterns, so scans stop and compare there.
        for (int i = 0; i < n; ++i) text[i] = "9xzqLicense"[(i - n + 110) % 11];
        text[n] = '\0';
        std::string copy = flags ? lowered(text) : std::string(text);
        int start = 0, length = 0;
        EXPECT_EQ(ere_contains(p, flags, text, 0), ere_search(p, 0, copy.c_str(), 0, &start, &length, nullptr))
            << pattern << " on " << n << " bytes";
      }
      ere_free(p);
    }
  }
  ere_linear_wide_scans = true;
  munmap(area, static_cast<size_t>(2 * page));
}

// Long texts: automata that outgrow their cache and are rebuilt mid-scan,
// and the scan that stops skipping bytes when skips stay short. The search
// with positions is the oracle here (the walk is checked against it on
// short texts).
TEST(RegexContains, LongTextsAgreeWithSearch) {
  const char* patterns[] = {"(a|b)*a(a|b){12}", "xyz|q[ab]", "\\<b+a\\>", "[ab]{3}y$", "A(a|B){10}b$", "Q[ab]Z"};
  RandomPatterns maker(77, contains_shape());
  for (const char* pattern : patterns) {
    for (int compile_flags : {0, ere_ignore_case}) {
      ere_linear_wide_scans = compile_flags == 0;
      int error;
      EreProgram* p = ere_compile(pattern, compile_flags, &error);
      ASSERT_NE(p, nullptr) << pattern;
      for (int t = 0; t < 6; ++t) {
        std::string text;
        for (int i = 0; i < 20000; ++i) text += "abABxyzqQZ  "[maker.pick(t < 2 ? 4 : 12)];
        if (t % 3 == 2) text += "qaz";
        int start = 0, length = 0;
        std::string what = std::string(pattern) + " text " + std::to_string(t);
        ASSERT_EQ(ere_contains(p, 0, text.c_str(), 0), ere_search(p, 0, text.c_str(), 0, &start, &length, nullptr))
            << what;
        std::string low = lowered(text);
        ASSERT_EQ(ere_contains(p, ere_fold_case, text.c_str(), 0),
                  ere_search(p, 0, low.c_str(), 0, &start, &length, nullptr))
            << what << " folded";
      }
      ere_free(p);
    }
  }
  ere_linear_wide_scans = true;
}

}  // namespace

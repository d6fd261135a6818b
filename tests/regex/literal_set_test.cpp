// The search for several literals at once against a plain search that
// tries every literal at every place, on random literal sets and texts, in
// every width, at every alignment and with texts ending at a page's end.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "regex/literal_set.h"

namespace {

unsigned char folded(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

// Whether one of the literals occurs in text[0, length) before a NUL there.
int plainly_found(const std::vector<std::string>& literals, bool fold, const char* text, size_t length) {
  size_t n = strnlen(text, length);
  for (size_t i = 0; i < n; ++i) {
    for (const std::string& s : literals) {
      if (s.size() > n - i) continue;
      size_t k = 0;
      while (k < s.size()) {
        unsigned char c = static_cast<unsigned char>(text[i + k]);
        if ((fold ? folded(c) : c) != static_cast<unsigned char>(s[k])) break;
        ++k;
      }
      if (k == s.size()) return 1;
    }
  }
  return 0;
}

const EreSetWidth widths[] = {EreSetWidth::bytes, EreSetWidth::narrow, EreSetWidth::wide};

const char* width_name(EreSetWidth w) {
  return w == EreSetWidth::bytes ? "bytes" : w == EreSetWidth::narrow ? "narrow" : "wide";
}

// Two pages, the second unreadable: a text copied to end at the first
// page's end makes any read past it fault.
class PageEnd {
 public:
  PageEnd() {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    area_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    if (area_ && mprotect(area_ + page_, page_, PROT_NONE) != 0) area_ = nullptr;
  }
  ~PageEnd() {
    if (area_) munmap(area_, 2 * page_);
  }
  bool ready() const { return area_ != nullptr; }
  const char* place(const std::string& text) {
    char* at = area_ + page_ - text.size();
    std::memcpy(at, text.data(), text.size());
    return at;
  }

 private:
  size_t page_ = 0;
  char* area_ = nullptr;
};

TEST(RegexLiteralSet, AgreesWithPlainSearchOnRandomSets) {
  std::mt19937 rng(2121);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Few letters, so that literals overlap, share beginnings and occur often;
  // capitals and high bytes test folding and the tables' high halves.
  const char alphabet[] = "abcaAB\x81\xe1 ";
  const int letters = static_cast<int>(sizeof alphabet - 1);
  PageEnd end;
  ASSERT_TRUE(end.ready());
  int found = 0, compared = 0;
  for (int round = 0; round < 1500; ++round) {
    std::vector<std::string> literals(static_cast<size_t>(1 + pick(round % 3 == 0 ? 32 : 10)));
    for (std::string& s : literals) {
      int n = 1 + pick(pick(3) == 0 ? 8 : 4);
      for (int i = 0; i < n; ++i) s += alphabet[pick(letters)];
    }
    const bool fold = pick(2);
    EreLiteralSetFinder finders[3];
    for (int w = 0; w < 3; ++w) ere_literal_set_finder_init(finders[w], literals, fold, widths[w]);
    for (int t = 0; t < 12; ++t) {
      std::string text;
      int n = pick(t < 6 ? 40 : 200);
      for (int i = 0; i < n; ++i) text += alphabet[pick(letters)];
      if (pick(5) == 0 && !text.empty()) text[static_cast<size_t>(pick(n))] = '\0';
      int expected = plainly_found(literals, fold, text.data(), text.size());
      // At every alignment in an ordinary buffer, and at a page's end.
      std::vector<char> buffer(text.size() + 64);
      int shift = pick(33);
      std::memcpy(buffer.data() + shift, text.data(), text.size());
      const char* at_end = end.place(text);
      for (int w = 0; w < 3; ++w) {
        const EreLiteralSetFinder& f = finders[w];
        std::string what = std::string(width_name(widths[w])) + (fold ? " folded" : "") + " text '" + text +
                           "' literals";
        for (const std::string& s : literals) what += " '" + s + "'";
        ASSERT_EQ(f.search(f, buffer.data() + shift, text.size()), expected) << what << " shift " << shift;
        ASSERT_EQ(f.search(f, at_end, text.size()), expected) << what << " at a page's end";
      }
      found += expected;
      ++compared;
    }
  }
  // Both answers must be common for the comparison to mean much.
  EXPECT_GT(found, compared / 5);
  EXPECT_LT(found, compared * 4 / 5);
}

// One literal placed at every place around the edges of the rounds of 32
// (and the halves of 16) in texts of every length about it, ending at a
// page's end: none may be missed, and none taken from beyond the end.
TEST(RegexLiteralSet, LiteralsAtRoundEdgesAndTextEnds) {
  PageEnd end;
  ASSERT_TRUE(end.ready());
  const std::vector<std::string> sets[] = {
      {"GNU", "General", "Public", "License", "Software", "Foundation", "copyright", "warranty", "program", "modify"},
      {"q", "zz"},
      {"xy", "xyz", "yx"},
  };
  const std::string filler = "the quick brown fox jumps over a lazy dog, ";
  for (const std::vector<std::string>& literals : sets) {
    for (const std::string& sample : {literals.front(), literals.back()}) {
      for (bool fold : {false, true}) {
        std::string placed = sample;
        if (fold) {
          for (char& c : placed) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        for (EreSetWidth width : widths) {
          EreLiteralSetFinder f;
          ere_literal_set_finder_init(f, literals, fold, width);
          const int n = static_cast<int>(placed.size());
          for (int at = 0; at <= 100; ++at) {
            for (int length : {at + n - 1, at + n, at + n + 1, at + n + 5, 140}) {
              if (length < 0 || length > 140 || at + n > 140) continue;
              std::string text;
              while (text.size() < 140) text += filler;
              text.replace(static_cast<size_t>(at), static_cast<size_t>(n), placed);
              text.resize(static_cast<size_t>(length));
              EXPECT_EQ(f.search(f, end.place(text), text.size()), plainly_found(literals, fold, text.data(), text.size()))
                  << sample << " at " << at << " of " << length << " " << width_name(width) << (fold ? " folded" : "");
            }
          }
        }
      }
    }
  }
}

struct SetCase {
  std::vector<std::string> literals;
  bool fold;
  const char* text;  // may hold NULs: `length` bytes of it are given
  size_t length;
  int found;
};

// Folding, capitals that a folded text never holds, NULs and ends.
const SetCase set_cases[] = {
    {{"GNU", "gnu"}, true, "the Gnu way", 11, 1},
    {{"GNU"}, true, "the GNU way", 11, 0},
    {{"GNU", "license"}, true, "LICENSE", 7, 1},
    {{"GNU", "license"}, false, "LICENSE", 7, 0},
    {{"abc", "bcd"}, false, "xxbc\0bcd", 8, 0},
    {{"abc", "bcd"}, false, "xxbcd\0ab", 8, 1},
    {{"abc", "bcd"}, false, "xxbcd", 4, 0},
    {{"a", "abcdef"}, false, "", 0, 0},
    {{"\xe1", "\xc1x"}, true, "\xc1\xc1X", 3, 1},
    {{"\xe1", "\xc1x"}, false, "\xc1\xc1X", 3, 0},
};

TEST(RegexLiteralSet, CaseTable) {
  for (const SetCase& c : set_cases) {
    for (EreSetWidth width : widths) {
      EreLiteralSetFinder f;
      ere_literal_set_finder_init(f, c.literals, c.fold, width);
      std::vector<char> copy(c.text, c.text + c.length);
      EXPECT_EQ(f.search(f, copy.data(), c.length), c.found)
          << c.literals.front() << " in " << c.text << " " << width_name(width) << (c.fold ? " folded" : "");
    }
  }
}

}  // namespace

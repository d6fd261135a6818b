// Input: a flags byte, then the pattern, a NUL, then the text. Compiles the
// pattern (ignore case from bit 0 of the flags byte) and searches the text
// with every match flag through both matchers, which must agree, and with
// the yes-or-no search, folded and not. Bits 1-4 choose how often the text
// repeats (up to long_text_limit characters), so captures and
// back-references also meet paths deeper than the machine stack would hold.
// Short texts are also walked by the plain recursion, which must answer the
// same with the same captures, and each search is broken off by the poll
// once to show that a broken walk leaves the program as it found it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "regex/ere.h"
#include "regex/program.h"
#include "tests/regex/recursive_walk.h"

namespace {

constexpr std::size_t long_text_limit = 50000;
// Half the inputs keep their text as it is.
constexpr std::size_t repeats[16] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 5, 16, 100, 1000, 10000, 50000};
// The plain recursion takes a frame of the machine stack per character.
constexpr std::size_t recursion_text_limit = 400;
constexpr long long short_step_limit = 100000;
constexpr long long long_step_limit = 120000;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "matchers disagree: %s\n", what);
    std::abort();
  }
}

// Every recorded group lies inside the match.
void check_captures(const EreCaptures& caps, int start, int length) {
  check(caps.count >= 0 && caps.count <= ere_max_captures, "capture count");
  for (int i = 0; i < caps.count; ++i) {
    const EreCapture& c = caps.pairs[i];
    check(c.length >= 0 && c.start >= start && c.start + c.length <= start + length, "capture outside the match");
  }
}

int break_at_once() { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 2000) return 0;
  int compile_flags = data[0] & 1;
  const char* rest = reinterpret_cast<const char*>(data + 1);
  std::size_t rest_size = size - 1;
  const void* nul = std::memchr(rest, 0, rest_size);
  std::string pattern(rest, nul ? static_cast<const char*>(nul) - rest : rest_size);
  std::string text;
  if (nul) text.assign(static_cast<const char*>(nul) + 1, rest + rest_size);
  text = text.c_str();  // the text ends at its first NUL
  if (pattern.size() > 300 || text.size() > 400) return 0;
  std::size_t repeat = repeats[(data[0] >> 1) & 15];
  if (!text.empty() && repeat > 1) {
    std::string piece = text;
    while (--repeat > 0 && text.size() + piece.size() <= long_text_limit) text += piece;
  }
  const bool long_text = text.size() > recursion_text_limit;
  const char* x = text.c_str();

  int error = -1;
  EreProgram* p = ere_compile(pattern.c_str(), compile_flags, &error);
  if (!p) {
    check(error >= 1 && error <= 21 && ere_error_text(error) != nullptr, "error number");
    return 0;
  }
  check(error == 0, "error after success");
  ere_walk_step_limit = long_text ? long_step_limit : short_step_limit;
  int offset = text.empty() ? 0 : data[0] % (text.size() + 1);
  // Long texts take the two match flags the browser's searches use.
  for (int flags = 0; flags < 4; flags += long_text ? 2 : 1) {
    EreCaptures caps{}, plain_caps{};
    int s1 = -1, l1 = -1, s2 = -1, l2 = -1;
    int found = ere_search(p, flags, x, offset, &s1, &l1, nullptr);
    int walked = ere_walk_search(p, flags, x, offset, &s2, &l2, nullptr);
    if (!ere_walk_exhausted && !p->has_backref) {
      check(found == walked && (!found || (s1 == s2 && l1 == l2)), "search");
    }
    int with_caps = ere_search(p, flags, x, offset, &s2, &l2, &caps);
    bool caps_exhausted = ere_walk_exhausted;
    if (with_caps) {
      check_captures(caps, s2, l2);
      char out[64];
      int sub_error;
      ere_substitute(x, s2, l2, &caps, "<\\1\\2>", out, sizeof out - 1, &sub_error);
    }
    // The search may answer without walking (a text its superset refuses),
    // so whether the recursion can finish is judged by the walk alone.
    EreCaptures walk_caps{};
    int ws = -1, wl = -1;
    int walked_caps = ere_walk_search(p, flags, x, offset, &ws, &wl, &walk_caps);
    if (!ere_walk_exhausted && !caps_exhausted) {
      check(walked_caps == with_caps &&
                (!with_caps || (ws == s2 && wl == l2 && same_readable_captures(caps, walk_caps))),
            "search and walk");
    }
    if (!ere_walk_exhausted && !long_text) {
      int ps = -1, pl = -1;
      int plain = recursive_walk_search(p, flags, x, offset, &ps, &pl, &plain_caps);
      check(plain == walked_caps &&
                (!plain || (ps == ws && pl == wl && same_readable_captures(walk_caps, plain_caps))),
            "walk and recursion");
    }
    if (!caps_exhausted) {
      // Broken off at its first poll, the search answers none or what it
      // answered before; then, left alone, it answers the same again.
      ere_set_poll(break_at_once);
      int s3 = -1, l3 = -1;
      EreCaptures again{};
      int broken = ere_search(p, flags, x, offset, &s3, &l3, &again);
      check(ere_interrupted() ? broken == 0 : broken == with_caps, "broken search");
      ere_set_poll(nullptr);
      broken = ere_search(p, flags, x, offset, &s3, &l3, &again);
      check(broken == with_caps && (!broken || (s3 == s2 && l3 == l2 && same_readable_captures(again, caps))),
            "search after a break");
    }
    if (!p->has_backref) {
      int at = ere_match_at(p, flags, x, offset, nullptr);
      int at_walk = ere_match_at(p, flags, x, offset, &caps);
      if (!ere_walk_exhausted) check(at == at_walk, "match at");
      // The search for the last match runs from every start: quadratic.
      if (long_text) continue;
      int end = static_cast<int>(text.size()) - offset / 2;
      int ls1 = -1, ll1 = -1, ls2 = -1, ll2 = -1;
      int last = ere_search_last(p, flags, x, end, &ls1, &ll1, nullptr);
      int last_walk = ere_search_last(p, flags, x, end, &ls2, &ll2, &caps);
      if (!ere_walk_exhausted) check(last == last_walk && (!last || (ls1 == ls2 && ll1 == ll2)), "search last");
    } else {
      int at = ere_match_at(p, flags, x, offset, &caps);
      if (at >= 0) check_captures(caps, offset, at);
    }
  }
  // The yes-or-no search answers as the search with positions does, and
  // with folding as that search does on the lowered text.
  std::string lowered = text;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (int fold = 0; fold < 2; ++fold) {
    int contains = ere_contains(p, fold ? ere_fold_case : 0, text.c_str(), offset);
    bool gave_up = ere_walk_exhausted;
    int s = -1, l = -1;
    int found = ere_search(p, 0, (fold ? lowered : text).c_str(), offset, &s, &l, nullptr);
    if (!gave_up && !ere_walk_exhausted) check(contains == found, fold ? "folded contains" : "contains");
    // Given a length, from offset 0 of the text's first `offset` bytes, in
    // a block of exactly that size.
    std::vector<char> part(text.begin(), text.begin() + offset);
    part.reserve(1);
    contains = ere_contains_n(p, fold ? ere_fold_case : 0, part.data(), offset);
    gave_up = ere_walk_exhausted;
    std::string seen = (fold ? lowered : text).substr(0, static_cast<size_t>(offset));
    found = ere_search(p, 0, seen.c_str(), 0, &s, &l, nullptr);
    if (!gave_up && !ere_walk_exhausted) check(contains == found, fold ? "folded contains given length" : "contains given length");
  }
  ere_walk_step_limit = -1;
  ere_free(p);
  return 0;
}

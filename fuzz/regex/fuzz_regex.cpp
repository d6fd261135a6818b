// Input: a flags byte, then the pattern, a NUL, then the text. Compiles the
// pattern (ignore case from the flags byte) and searches the text with every
// match flag through both matchers, which must agree, and with the
// yes-or-no search, folded and not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "regex/ere.h"
#include "regex/program.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "matchers disagree: %s\n", what);
    std::abort();
  }
}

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

  int error = -1;
  EreProgram* p = ere_compile(pattern.c_str(), compile_flags, &error);
  if (!p) {
    check(error >= 1 && error <= 21 && ere_error_text(error) != nullptr, "error number");
    return 0;
  }
  check(error == 0, "error after success");
  ere_walk_step_limit = 100000;
  int offset = text.empty() ? 0 : data[0] % (text.size() + 1);
  for (int flags = 0; flags < 4; ++flags) {
    EreCaptures caps;
    int s1 = -1, l1 = -1, s2 = -1, l2 = -1;
    int found = ere_search(p, flags, text.c_str(), offset, &s1, &l1, nullptr);
    int walked = ere_walk_search(p, flags, text.c_str(), offset, &s2, &l2, nullptr);
    if (!ere_walk_exhausted && !p->has_backref) {
      check(found == walked && (!found || (s1 == s2 && l1 == l2)), "search");
    }
    int with_caps = ere_search(p, flags, text.c_str(), offset, &s2, &l2, &caps);
    if (with_caps) {
      check(caps.count >= 0 && caps.count <= ere_max_captures, "capture count");
      char out[64];
      int sub_error;
      ere_substitute(text.c_str(), s2, l2, &caps, "<\\1\\2>", out, sizeof out - 1, &sub_error);
    }
    if (!p->has_backref) {
      int at = ere_match_at(p, flags, text.c_str(), offset, nullptr);
      int at_walk = ere_match_at(p, flags, text.c_str(), offset, &caps);
      if (!ere_walk_exhausted) check(at == at_walk, "match at");
      int end = static_cast<int>(text.size()) - offset / 2;
      int ls1 = -1, ll1 = -1, ls2 = -1, ll2 = -1;
      int last = ere_search_last(p, flags, text.c_str(), end, &ls1, &ll1, nullptr);
      int last_walk = ere_search_last(p, flags, text.c_str(), end, &ls2, &ll2, &caps);
      if (!ere_walk_exhausted) check(last == last_walk && (!last || (ls1 == ls2 && ll1 == ll2)), "search last");
    } else {
      ere_match_at(p, flags, text.c_str(), offset, &caps);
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
  }
  ere_walk_step_limit = -1;
  ere_free(p);
  return 0;
}

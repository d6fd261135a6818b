// The rounds both literal searches are made of: the places a literal could
// begin at are tested many at once, the hits of a round are compared in full
// in place order, so that the first found is the leftmost, and the last round
// reads past the text's end only while its reads stay on the page of its last
// byte, its places beyond the end masked off. The searches differ only in how
// a round finds its hits.
#pragma once

#include <cstddef>

#include "regex/text_bytes.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ERE_WIDE_READS 1  // 32-byte reads and 16-byte shuffles where the processor has them
#endif

// The text a search's rounds go over, and the finder that searches it,
// whose reach is the last offset a round reads, from the round's first place.
template <typename Finder, typename RoundMask>
struct EreRoundsOver {
  using Mask = RoundMask;  // one bit a place of a round
  const Finder& f;
  const char* text;
  std::size_t length;
};

// A Round is such a text with
//   Mask hits(k)          the hits of the round from place k, one bit a place;
//   int confirm(k, hits)  -1 when none of them is found in full, else the answer;
//   int one_by_one(i, j)  the answer for the places [i, j) tested one at a time.
// The rounds are always inlined, so that those of the wide reads are compiled
// for the processor that has them.

// The round from place k, the last of a text with `places` places.
template <typename Round>
__attribute__((always_inline)) inline int ere_last_round(Round& r, std::size_t k, std::size_t places) {
  using Mask = typename Round::Mask;
  constexpr std::size_t round_places = 8 * sizeof(Mask);
  if (!ere_on_last_page(r.text, r.length, k + r.f.reach)) return r.one_by_one(k, places);
  const Mask hits = r.hits(k) & (~Mask{0} >> (round_places - (places - k)));
  return hits && r.confirm(k, hits) > 0;
}

// Every round of a text with `places` places.
template <typename Round>
__attribute__((always_inline)) inline int ere_rounds(Round& r, std::size_t places) {
  constexpr std::size_t round_places = 8 * sizeof(typename Round::Mask);
  std::size_t k = 0;
  for (; places - k > round_places; k += round_places) {
    const typename Round::Mask hits = r.hits(k);
    if (hits) {
      const int found = r.confirm(k, hits);
      if (found >= 0) return found;
    }
  }
  return ere_last_round(r, k, places);
}

// The search with the widest reads allowed that the processor has; a null
// one is not built for it.
template <typename Search>
Search ere_widest_search(bool wide_allowed, bool narrow_allowed, Search wide, Search narrow, Search bytes) {
#if defined(ERE_WIDE_READS)
  if (wide && wide_allowed && __builtin_cpu_supports("avx2")) return wide;
#else
  (void)wide_allowed;
  (void)wide;
#endif
  return narrow && narrow_allowed ? narrow : bytes;
}

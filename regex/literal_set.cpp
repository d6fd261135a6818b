// The search for several literals in a text of known length. A round tests
// 32 places: at each, every leading byte of the text is split into its low
// and high halves, each half picks from its table the buckets that admit
// it, and a bucket stays a candidate only when every half of every leading
// byte admits it. The literals of the candidate buckets are then compared
// in full. A folded lower-case letter admits the high half of its capital
// too, the two sharing their low half. The last round of a text reads past
// its end, which is allowed only while the reads stay on the page of its
// last byte, and its places beyond the end are masked off.
#include "regex/literal_set.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "regex/literal_rounds.h"
#include "regex/text_bytes.h"

namespace {

// Places tested in one round: one bit each of a 32-bit mask.
constexpr size_t round_places = 32;

bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
// Whether a literal of one of the buckets begins at place i.
template <bool fold>
bool bucket_hit(const EreLiteralSetFinder& f, const char* text, size_t length, size_t i, unsigned buckets) {
  while (buckets) {
    int b = __builtin_ctz(buckets);
    buckets &= buckets - 1;
    for (int k = f.bucket_begin[b]; k < f.bucket_begin[b + 1]; ++k) {
      const std::string& literal = f.literals[static_cast<size_t>(k)];
      if (literal.size() <= length - i && ere_literal_at<fold>(text + i, literal)) return true;
    }
  }
  return false;
}

// The places [from, places) one by one, for texts or last rounds whose
// reads could leave the text's pages, and for processors without shuffles.
template <bool fold, size_t prefix>
int search_places(const EreLiteralSetFinder& f, const char* text, size_t length, size_t from, size_t places) {
  for (size_t i = from; i < places; ++i) {
    unsigned b = f.by_byte[0][static_cast<unsigned char>(text[i])];
    for (size_t j = 1; j < prefix; ++j) b &= f.by_byte[j][static_cast<unsigned char>(text[i + j])];
    if (b && bucket_hit<fold>(f, text, length, i, b)) return ere_found_before_end(text, i);
  }
  return 0;
}

template <bool fold, size_t prefix>
int search_bytes(const EreLiteralSetFinder& f, const char* text, size_t length) {
  if (length < f.shortest) return 0;
  return search_places<fold, prefix>(f, text, length, 0, length - f.shortest + 1);
}

int search_never(const EreLiteralSetFinder&, const char*, size_t) { return 0; }

#if defined(ERE_WIDE_READS)
// The candidates of the round from place k, one bit a place in place order,
// with the buckets of each place.
template <bool fold>
__attribute__((noinline)) int confirm_hits(const EreLiteralSetFinder& f, const char* text, size_t length, size_t k,
                                           std::uint32_t hits, const unsigned char* buckets) {
  while (hits) {
    unsigned i = static_cast<unsigned>(__builtin_ctz(hits));
    hits &= hits - 1;
    if (bucket_hit<fold>(f, text, length, k + i, buckets[i])) return ere_found_before_end(text, k + i);
  }
  return -1;
}

// What the rounds of either width share; theirs is only how a round finds
// its candidates and their buckets.
template <bool fold, size_t prefix>
struct Places : EreRoundsOver<EreLiteralSetFinder, std::uint32_t> {
  static_assert(8 * sizeof(Mask) == round_places, "one bit a place of a round");
  alignas(32) unsigned char buckets[round_places];  // of the last round's candidates, stored by hits

  Places(const EreLiteralSetFinder& finder, const char* t, size_t n) : EreRoundsOver{finder, t, n} {}
  int confirm(size_t k, Mask hits) const { return confirm_hits<fold>(f, text, length, k, hits, buckets); }
  int one_by_one(size_t from, size_t to) const { return search_places<fold, prefix>(f, text, length, from, to); }
};

template <typename Round>
__attribute__((always_inline)) inline int search_rounds(const EreLiteralSetFinder& f, const char* text,
                                                        size_t length) {
  if (length < f.shortest) return 0;
  Round r(f, text, length);
  return ere_rounds(r, length - f.shortest + 1);
}

// Reads that may run past the text's allocation, though never off its
// page.
__attribute__((target("ssse3"), ERE_READS_PAST_TEXT)) inline __m128i load_any(const char* at, size_t offset) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(ere_address_past(at, offset)));
}

template <bool fold, size_t prefix>
struct NarrowRound : Places<fold, prefix> {
  using Places<fold, prefix>::Places;
  // The buckets of the 16 places from `at` that every leading byte admits.
  __attribute__((target("ssse3"))) __m128i admitted(const char* at) const {
    const EreLiteralSetFinder& f = this->f;
    const __m128i nibble = _mm_set1_epi8(0x0f);
    __m128i m = _mm_set1_epi8(-1);
    for (size_t j = 0; j < prefix; ++j) {
      __m128i x = load_any(at, j);
      __m128i low = _mm_and_si128(x, nibble), high = _mm_and_si128(_mm_srli_epi16(x, 4), nibble);
      __m128i by_low = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(f.low[j])), low);
      __m128i by_high = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(f.high[j])), high);
      m = _mm_and_si128(m, _mm_and_si128(by_low, by_high));
    }
    return m;
  }
  __attribute__((target("ssse3"))) std::uint32_t hits(size_t k) {
    const char* at = this->text + k;
    const __m128i zero = _mm_setzero_si128();
    __m128i m0 = admitted(at), m1 = admitted(ere_address_past(at, 16));
    unsigned none = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(m0, zero))) |
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(m1, zero))) << 16;
    if (~none) {
      _mm_store_si128(reinterpret_cast<__m128i*>(this->buckets), m0);
      _mm_store_si128(reinterpret_cast<__m128i*>(this->buckets + 16), m1);
    }
    return ~none;
  }
};

template <bool fold, size_t prefix>
__attribute__((target("ssse3"))) int search_narrow(const EreLiteralSetFinder& f, const char* text, size_t length) {
  return search_rounds<NarrowRound<fold, prefix>>(f, text, length);
}

__attribute__((target("avx2"), ERE_READS_PAST_TEXT)) inline __m256i load_any_wide(const char* at, size_t offset) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ere_address_past(at, offset)));
}

template <bool fold, size_t prefix>
struct WideRound : Places<fold, prefix> {
  using Places<fold, prefix>::Places;
  __attribute__((target("avx2"))) std::uint32_t hits(size_t k) {
    const EreLiteralSetFinder& f = this->f;
    const char* at = this->text + k;
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    __m256i m = _mm256_set1_epi8(-1);
    for (size_t j = 0; j < prefix; ++j) {
      __m256i x = load_any_wide(at, j);
      __m256i low = _mm256_and_si256(x, nibble), high = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
      __m256i by_low = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(f.low[j])), low);
      __m256i by_high = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(f.high[j])), high);
      m = _mm256_and_si256(m, _mm256_and_si256(by_low, by_high));
    }
    unsigned none = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(m, _mm256_setzero_si256())));
    if (~none) _mm256_store_si256(reinterpret_cast<__m256i*>(this->buckets), m);
    return ~none;
  }
};

template <bool fold, size_t prefix>
__attribute__((target("avx2"))) int search_wide(const EreLiteralSetFinder& f, const char* text, size_t length) {
  return search_rounds<WideRound<fold, prefix>>(f, text, length);
}
#endif

// The search of a width for the prefix length and folding; the tables
// below are in prefix order, 1 to ere_max_prefix.
template <bool fold>
EreLiteralSetSearch pick(EreSetWidth width, size_t prefix) {
  static const EreLiteralSetSearch bytes[] = {search_bytes<fold, 1>, search_bytes<fold, 2>, search_bytes<fold, 3>};
  static_assert(sizeof bytes / sizeof bytes[0] == ere_max_prefix, "one search per prefix length");
  EreLiteralSetSearch narrow = nullptr, wide = nullptr;
  bool shuffles = false;
#if defined(ERE_WIDE_READS)
  static const EreLiteralSetSearch narrow_of[] = {search_narrow<fold, 1>, search_narrow<fold, 2>,
                                                  search_narrow<fold, 3>};
  static const EreLiteralSetSearch wide_of[] = {search_wide<fold, 1>, search_wide<fold, 2>, search_wide<fold, 3>};
  narrow = narrow_of[prefix - 1];
  wide = wide_of[prefix - 1];
  shuffles = __builtin_cpu_supports("ssse3");
#endif
  return ere_widest_search(width == EreSetWidth::wide, width != EreSetWidth::bytes && shuffles, wide, narrow,
                           bytes[prefix - 1]);
}

}  // namespace

void ere_literal_set_finder_init(EreLiteralSetFinder& f, const std::vector<std::string>& literals, bool fold,
                                 EreSetWidth width) {
  f = EreLiteralSetFinder{};
  for (const std::string& s : literals) {
    // A folded text never holds a capital.
    if (!(fold && std::any_of(s.begin(), s.end(), [](char c) { return is_upper(static_cast<unsigned char>(c)); })))
      f.literals.push_back(s);
  }
  // Sorted, literals that begin alike share a bucket and spoil fewer
  // others' tables.
  std::sort(f.literals.begin(), f.literals.end());
  f.literals.erase(std::unique(f.literals.begin(), f.literals.end()), f.literals.end());
  if (f.literals.empty()) {
    f.search = search_never;
    return;
  }
  f.shortest = f.literals[0].size();
  for (const std::string& s : f.literals) f.shortest = std::min(f.shortest, s.size());
  f.prefix = std::min(f.shortest, ere_max_prefix);
  const int n = static_cast<int>(f.literals.size());
  for (int b = 0; b <= ere_literal_buckets; ++b) f.bucket_begin[b] = b * n / ere_literal_buckets;
  for (int b = 0; b < ere_literal_buckets; ++b) {
    const unsigned char bit = static_cast<unsigned char>(1u << b);
    for (int k = f.bucket_begin[b]; k < f.bucket_begin[b + 1]; ++k) {
      const std::string& s = f.literals[static_cast<size_t>(k)];
      for (size_t j = 0; j < f.prefix; ++j) {
        const unsigned char c = static_cast<unsigned char>(s[j]);
        for (int copy = 0; copy < 2; ++copy) {
          f.low[j][16 * copy + (c & 15)] |= bit;
          f.high[j][16 * copy + (c >> 4)] |= bit;
          if (fold && is_lower(c)) f.high[j][16 * copy + ((c - 'a' + 'A') >> 4)] |= bit;
        }
        f.by_byte[j][c] |= bit;
        if (fold && is_lower(c)) f.by_byte[j][c - 'a' + 'A'] |= bit;
      }
    }
  }
  f.reach = round_places - 1 + f.prefix - 1;
  f.search = fold ? pick<true>(width, f.prefix) : pick<false>(width, f.prefix);
}

// The literal search of a text of known length. A round tests 64 places at
// once: the bytes at the literal's two chosen offsets from each place are
// compared with their values, and only places where both agree are
// compared in full. Short lines are the common case, so a text of up to 64
// places is one round without a loop; the last round of any text reads past
// its end, which is allowed only while the reads stay on the page of its
// last byte, and its places beyond the end are masked off.
#include "regex/literal.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "regex/literal_rounds.h"
#include "regex/text_bytes.h"

namespace {

// Places tested in one round: one bit each of a 64-bit mask.
constexpr size_t round_places = 64;

// The places [from, places) one by one, for a last round whose reads could
// leave the text's pages.
template <bool fold>
int search_places(const EreLiteralFinder& f, const char* text, size_t from, size_t places) {
  for (size_t i = from; i < places; ++i) {
    if ((static_cast<unsigned char>(text[i + f.first]) | f.first_or) == f.first_byte &&
        (static_cast<unsigned char>(text[i + f.second]) | f.second_or) == f.second_byte &&
        ere_literal_at<fold>(text + i, f.literal))
      return ere_found_before_end(text, i);
  }
  return false;
}

// The hits of the round from place k, one bit a place, in place order.
template <bool fold>
__attribute__((noinline)) int confirm_hits(const EreLiteralFinder& f, const char* text, size_t k,
                                           std::uint64_t hits) {
  while (hits) {
    size_t i = k + static_cast<size_t>(__builtin_ctzll(hits));
    hits &= hits - 1;
    if (ere_literal_at<fold>(text + i, f.literal)) return ere_found_before_end(text, i);
  }
  return -1;
}

// What the rounds of either width share; theirs is only how a round finds
// the places where both chosen bytes agree.
template <bool fold>
struct Places : EreRoundsOver<EreLiteralFinder, std::uint64_t> {
  static_assert(8 * sizeof(Mask) == round_places, "one bit a place of a round");
  int confirm(size_t k, Mask hits) const { return confirm_hits<fold>(f, text, k, hits); }
  int one_by_one(size_t from, size_t to) const { return search_places<fold>(f, text, from, to); }
};

// A text of more than one round's places.
template <bool fold, typename Round>
__attribute__((always_inline)) inline int search_long(const EreLiteralFinder& f, const char* text, size_t length) {
  Round r{{{f, text, length}}};
  return ere_rounds(r, length - f.literal.size() + 1);
}

// A text of one round's places, the commonest line, is passed over without
// a loop, and with nothing to save for the calls a longer one needs.
template <bool fold, typename Round>
__attribute__((always_inline)) inline int search_short(const EreLiteralFinder& f, const char* text, size_t length,
                                                        int (*longer)(const EreLiteralFinder&, const char*, size_t)) {
  size_t n = f.literal.size();
  if (length < n) return false;
  const size_t places = length - n + 1;
  if (places > round_places) return longer(f, text, length);
  Round r{{{f, text, length}}};
  return ere_last_round(r, 0, places);
}

// A one-byte literal past the first round: the C library's byte search
// reads as widely as the processor allows and keeps to the text's pages.
// Only a byte that folding leaves as it is comes here.
int search_one_byte_long(const EreLiteralFinder& f, const char* text, size_t length) {
  const void* hit = std::memchr(text, f.first_byte, length);
  return hit && ere_found_before_end(text, static_cast<size_t>(static_cast<const char*>(hit) - text));
}

#if defined(__SSE2__)
// Reads that may run past the text's allocation, though never off its
// page.
__attribute__((ERE_READS_PAST_TEXT)) inline __m128i load_any(const char* at, size_t offset) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(ere_address_past(at, offset)));
}

// Each round sets up its comparisons afresh, which costs less than keeping
// them across the calls that confirm hits.
template <bool fold>
struct NarrowRound : Places<fold> {
  std::uint64_t hits(size_t k) const {
    const EreLiteralFinder& f = this->f;
    const char* at = this->text + k;
    const __m128i a = _mm_set1_epi8(static_cast<char>(f.first_byte));
    const __m128i b = _mm_set1_epi8(static_cast<char>(f.second_byte));
    const __m128i a_or = _mm_set1_epi8(static_cast<char>(f.first_or));
    const __m128i b_or = _mm_set1_epi8(static_cast<char>(f.second_or));
    std::uint64_t hits = 0;
    for (int i = 0; i < 4; ++i) {
      __m128i x = load_any(at, f.first + 16 * i), y = load_any(at, f.second + 16 * i);
      if (fold) {
        x = _mm_or_si128(x, a_or);
        y = _mm_or_si128(y, b_or);
      }
      __m128i both = _mm_and_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(y, b));
      hits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(both))) << (16 * i);
    }
    return hits;
  }
};

template <bool fold>
__attribute__((noinline)) int search_narrow_long(const EreLiteralFinder& f, const char* text, size_t length) {
  return search_long<fold, NarrowRound<fold>>(f, text, length);
}

template <bool fold>
int search_narrow(const EreLiteralFinder& f, const char* text, size_t length) {
  return search_short<fold, NarrowRound<fold>>(f, text, length, search_narrow_long<fold>);
}

template <bool fold>
int search_narrow_one_byte(const EreLiteralFinder& f, const char* text, size_t length) {
  return search_short<fold, NarrowRound<fold>>(f, text, length, search_one_byte_long);
}
#endif

#if defined(ERE_WIDE_READS)
__attribute__((target("avx2"), ERE_READS_PAST_TEXT)) inline __m256i load_any_wide(const char* at, size_t offset) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ere_address_past(at, offset)));
}

template <bool fold>
struct WideRound : Places<fold> {
  __attribute__((target("avx2"))) std::uint64_t hits(size_t k) const {
    const EreLiteralFinder& f = this->f;
    const char* at = this->text + k;
    const __m256i a = _mm256_set1_epi8(static_cast<char>(f.first_byte));
    const __m256i b = _mm256_set1_epi8(static_cast<char>(f.second_byte));
    __m256i x0 = load_any_wide(at, f.first), x1 = load_any_wide(at, f.first + 32);
    __m256i y0 = load_any_wide(at, f.second), y1 = load_any_wide(at, f.second + 32);
    if (fold) {
      const __m256i a_or = _mm256_set1_epi8(static_cast<char>(f.first_or));
      const __m256i b_or = _mm256_set1_epi8(static_cast<char>(f.second_or));
      x0 = _mm256_or_si256(x0, a_or);
      x1 = _mm256_or_si256(x1, a_or);
      y0 = _mm256_or_si256(y0, b_or);
      y1 = _mm256_or_si256(y1, b_or);
    }
    __m256i low = _mm256_and_si256(_mm256_cmpeq_epi8(x0, a), _mm256_cmpeq_epi8(y0, b));
    __m256i high = _mm256_and_si256(_mm256_cmpeq_epi8(x1, a), _mm256_cmpeq_epi8(y1, b));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(low))) |
           static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(high))) << 32;
  }
};

template <bool fold>
__attribute__((target("avx2"), noinline)) int search_wide_long(const EreLiteralFinder& f, const char* text,
                                                                size_t length) {
  return search_long<fold, WideRound<fold>>(f, text, length);
}

template <bool fold>
__attribute__((target("avx2"))) int search_wide(const EreLiteralFinder& f, const char* text, size_t length) {
  return search_short<fold, WideRound<fold>>(f, text, length, search_wide_long<fold>);
}

template <bool fold>
__attribute__((target("avx2"))) int search_wide_one_byte(const EreLiteralFinder& f, const char* text, size_t length) {
  return search_short<fold, WideRound<fold>>(f, text, length, search_one_byte_long);
}
#endif

template <bool fold>
int search_bytes(const EreLiteralFinder& f, const char* text, size_t length) {
  size_t n = f.literal.size();
  return length >= n && search_places<fold>(f, text, 0, length - n + 1);
}

int search_never(const EreLiteralFinder&, const char*, size_t) { return 0; }

}  // namespace

int ere_byte_commonness(unsigned char c) {
  static const char common[] = " etaoinsrhldcumfpgwybvkxjqz";
  const char* hit = c ? std::strchr(common, c) : nullptr;
  if (hit) return 100 - static_cast<int>(hit - common);
  if (c >= 'A' && c <= 'Z') return 50;
  if (c >= '0' && c <= '9') return 60;
  return 40;
}

void ere_literal_finder_init(EreLiteralFinder& f, const std::string& literal, bool fold, bool wide) {
  f = EreLiteralFinder{};
  f.literal = literal;
  for (char c : literal) {
    // A folded text never holds a capital.
    if (fold && c >= 'A' && c <= 'Z') {
      f.search = search_never;
      return;
    }
  }
  auto rank = [&](size_t i) { return ere_byte_commonness(static_cast<unsigned char>(literal[i])); };
  for (size_t i = 1; i < literal.size(); ++i) {
    if (rank(i) < rank(f.first)) f.first = i;
  }
  f.second = f.first == 0 && literal.size() > 1 ? 1 : 0;
  for (size_t i = 0; i < literal.size(); ++i) {
    if (i != f.first && rank(i) < rank(f.second)) f.second = i;
  }
  f.first_byte = static_cast<unsigned char>(literal[f.first]);
  f.second_byte = static_cast<unsigned char>(literal[f.second]);
  auto or_bits = [&](unsigned char c) { return static_cast<unsigned char>(fold && c >= 'a' && c <= 'z' ? 0x20 : 0); };
  f.first_or = or_bits(f.first_byte);
  f.second_or = or_bits(f.second_byte);
  f.reach = (f.first > f.second ? f.first : f.second) + round_places - 1;
  const bool one_byte = literal.size() == 1 && f.first_or == 0;
  EreLiteralSearch narrow = nullptr, wide_reads = nullptr;
#if defined(__SSE2__)
  if (one_byte)
    narrow = fold ? search_narrow_one_byte<true> : search_narrow_one_byte<false>;
  else
    narrow = fold ? search_narrow<true> : search_narrow<false>;
#endif
#if defined(ERE_WIDE_READS)
  if (one_byte)
    wide_reads = fold ? search_wide_one_byte<true> : search_wide_one_byte<false>;
  else
    wide_reads = fold ? search_wide<true> : search_wide<false>;
#endif
  f.search = ere_widest_search(wide, true, wide_reads, narrow, fold ? search_bytes<true> : search_bytes<false>);
}

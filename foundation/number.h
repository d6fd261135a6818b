// The one number type of target addresses and values, chosen per program at
// build time: 64 bits for zj_dos32, 32 bits for ZJ_OS2.
#pragma once

#include <cstdint>

#ifndef ZJ_NUMBER_BITS
#define ZJ_NUMBER_BITS 64
#endif

#if ZJ_NUMBER_BITS == 64
using Number = std::uint64_t;
using SNumber = std::int64_t;
#elif ZJ_NUMBER_BITS == 32
using Number = std::uint32_t;
using SNumber = std::int32_t;
#else
#error "ZJ_NUMBER_BITS must be 64 or 32"
#endif

inline constexpr int number_bits = ZJ_NUMBER_BITS;
inline constexpr int number_bytes = number_bits / 8;
inline constexpr Number number_all_ones = ~Number(0);
inline constexpr bool wide_numbers = number_bits == 64;

// The language has one number type per byte count, n8 up to the width of
// Number; their type codes are 0 .. number_type_count - 1 and the other
// field types follow them.
inline constexpr int number_type_count = number_bytes;

enum FieldTypeCode : std::uint8_t {
    FT_N8 = 0,
    FT_N16 = 1,
    FT_N24 = 2,
    FT_N32 = 3,
#if ZJ_NUMBER_BITS == 64
    FT_N40 = 4,
    FT_N48 = 5,
    FT_N56 = 6,
    FT_N64 = 7,
#endif
    FT_EXPR = number_type_count,
    FT_BUF = number_type_count + 1,
    FT_DEF = number_type_count + 2,
};

inline constexpr int field_type_count = number_type_count + 3;

// Bytes occupied by number type code t (0 .. number_type_count - 1).
constexpr int number_type_size(int t) { return t + 1; }

// Low n bits set (n from 0 to number_bits), without shifting by the width.
constexpr Number low_bits_mask(int n)
{
    return n >= number_bits ? number_all_ones : (Number(1) << n) - 1;
}

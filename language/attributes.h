// The attribute word of a field or memory reference: a one-hot display mode
// in bits 0 to 8, flags, and the pointer alignment code in bits 24 to 27.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t ATTR_ASC = 0x1;
inline constexpr std::uint32_t ATTR_EBC = 0x2;
inline constexpr std::uint32_t ATTR_BIN = 0x4;
inline constexpr std::uint32_t ATTR_OCT = 0x8;
inline constexpr std::uint32_t ATTR_DEC = 0x10;
inline constexpr std::uint32_t ATTR_HEX = 0x20;
inline constexpr std::uint32_t ATTR_TIME = 0x40;
inline constexpr std::uint32_t ATTR_SYM = 0x80;
inline constexpr std::uint32_t ATTR_MAP = 0x100;
inline constexpr std::uint32_t ATTR_DISPLAY_MASK = 0x1FF;

inline constexpr std::uint32_t ATTR_SIGNED = 0x200;
inline constexpr std::uint32_t ATTR_BE = 0x400;
inline constexpr std::uint32_t ATTR_PTR = 0x800;
inline constexpr std::uint32_t ATTR_REL = 0x1000;
inline constexpr std::uint32_t ATTR_MUL = 0x2000;
// 0x4000 is never set.
inline constexpr std::uint32_t ATTR_NULL = 0x8000;
inline constexpr std::uint32_t ATTR_SEG = 0x10000;
inline constexpr std::uint32_t ATTR_CODE = 0x20000;
inline constexpr std::uint32_t ATTR_LJ = 0x40000;
inline constexpr std::uint32_t ATTR_GLUE = 0x80000;
inline constexpr std::uint32_t ATTR_ZTERM = 0x100000;
inline constexpr std::uint32_t ATTR_SUPPRESS = 0x200000;
inline constexpr std::uint32_t ATTR_TAG = 0x400000;
inline constexpr std::uint32_t ATTR_VALID = 0x800000;

// Pointer alignment code 0 .. 6 for 1, 2, 4, ..., 64 bytes.
inline constexpr std::uint32_t ATTR_ALIGN_MASK = 0xF000000;
inline constexpr int ATTR_ALIGN_SHIFT = 24;

constexpr std::uint32_t attr_align_code(std::uint32_t attributes)
{
    return (attributes & ATTR_ALIGN_MASK) >> ATTR_ALIGN_SHIFT;
}

// Replaces the display mode: a display keyword sets one bit, clears the rest.
constexpr std::uint32_t with_display_mode(std::uint32_t attributes, std::uint32_t mode)
{
    return (attributes & ~ATTR_DISPLAY_MASK) | mode;
}

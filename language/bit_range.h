// The part of a number that counts: bits ms down to ls of a number whose top
// bit is top.
#pragma once

#include <cstdint>

struct BitRange {
    std::uint16_t top;
    std::uint16_t ms;
    std::uint16_t ls;
};

// The whole number of a type whose top bit is top.
constexpr BitRange whole_bit_range(int top)
{
    return BitRange{static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(top), 0};
}

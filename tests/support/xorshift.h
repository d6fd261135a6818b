// A small seeded generator for the tests' random tables: one seed, one table,
// on every machine.
#pragma once

#include <cstddef>
#include <cstdint>

struct Xorshift {
    explicit Xorshift(std::uint64_t seed) : x(seed) {}
    std::uint64_t next()
    {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        return x;
    }
    std::size_t below(std::size_t n) { return std::size_t(next() % n); }

    std::uint64_t x;
};

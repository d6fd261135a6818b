// A set of token kinds 0 .. 127, tested in one byte load and one mask.
#pragma once

#include <cstdint>
#include <iosfwd>

class TokenSet {
public:
    static constexpr int kind_limit = 128;

    constexpr TokenSet() : bytes{} {}

    TokenSet& add(int k) { *this += k; return *this; }
    TokenSet& operator+=(int k) { bytes[k >> 3] |= bit(k); return *this; }
    TokenSet& operator-=(int k) { bytes[k >> 3] &= static_cast<std::uint8_t>(~bit(k)); return *this; }
    TokenSet operator+(int k) const { TokenSet s = *this; s += k; return s; }
    TokenSet operator-(int k) const { TokenSet s = *this; s -= k; return s; }

    TokenSet& operator|=(const TokenSet& other);
    TokenSet& unite(const TokenSet& other) { return *this |= other; }
    TokenSet operator|(const TokenSet& other) const { TokenSet s = *this; s |= other; return s; }
    TokenSet& subtract(const TokenSet& other);
    TokenSet difference(const TokenSet& other) const { TokenSet s = *this; s.subtract(other); return s; }
    TokenSet& operator&=(const TokenSet& other);
    TokenSet operator&(const TokenSet& other) const { TokenSet s = *this; s &= other; return s; }

    bool contains(int k) const
    {
        return k >= 0 && k < kind_limit && (bytes[k >> 3] & bit(k)) != 0;
    }
    bool empty() const;
    void clear();

    // "{" member names "," separated "}".
    void print(std::ostream& out) const;

private:
    // Kind 0 is the most significant bit of byte 0.
    static constexpr std::uint8_t bit(int k) { return static_cast<std::uint8_t>(0x80u >> (k & 7)); }

    std::uint8_t bytes[16];
};

// The groups the rules recognise in one step. Built once by init_token_sets
// before the program entry runs and never changed afterwards.
extern TokenSet count_starters;
extern TokenSet field_attribute_tokens;
extern TokenSet memory_type_tokens;
extern TokenSet shift_operators;
extern TokenSet multiplicative_operators;
extern TokenSet additive_operators;
extern TokenSet relational_operators;
extern TokenSet equality_operators;

void init_token_sets();

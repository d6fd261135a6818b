/*
 * Works on whole sets of token kinds, a byte of the bitmap at a time. The combining operators
 * change the left-hand set in place and return it, and print goes through contains in ascending
 * kind order.
 */
#include "language/token_set.h"

#include <cstring>
#include <ostream>

#include "language/sym.h"

TokenSet& TokenSet::operator|=(const TokenSet& other)
{
    for (int i = 0; i < 16; ++i)
        bytes[i] |= other.bytes[i];
    return *this;
}

TokenSet& TokenSet::subtract(const TokenSet& other)
{
    for (int i = 0; i < 16; ++i)
        bytes[i] &= static_cast<std::uint8_t>(~other.bytes[i]);
    return *this;
}

TokenSet& TokenSet::operator&=(const TokenSet& other)
{
    for (int i = 0; i < 16; ++i)
        bytes[i] &= other.bytes[i];
    return *this;
}

bool TokenSet::empty() const
{
    for (std::uint8_t b : bytes)
        if (b)
            return false;
    return true;
}

void TokenSet::clear() { std::memset(bytes, 0, sizeof bytes); }

void TokenSet::print(std::ostream& out) const
{
    out << '{';
    const char* separator = "";
    // Members above sym_kind_last are left out of the text, though the set can hold them up to
    // 127.
    for (int k = 0; k <= sym_kind_last; ++k) {
        if (contains(k)) {
            out << separator;
            sym_kind_name(out, k);
            separator = ",";
        }
    }
    out << '}';
}

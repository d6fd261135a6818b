// Typed values in target memory: numbers of 1 to number_bytes bytes in
// either byte order, signed or not, cut to a bit range, and their writing
// back. Every typed read or write of target memory goes through these.
#pragma once

#include <cstdint>

#include "foundation/number.h"
#include "language/attributes.h"
#include "language/bit_range.h"

// Reads n bytes (1 .. number_bytes) at the address, joined by ATTR_BE and
// sign-extended with ATTR_SIGNED. False when a byte cannot be read.
bool read_int_bytes(int n, std::uint32_t attributes, Number address, Number* result);
// read_int_bytes for a number type code; false for any other code.
bool read_int(int type, std::uint32_t attributes, Number address, Number* result);
// read_int, then cut to the bit range (sign-extended from its top with
// ATTR_SIGNED).
bool read_bits(int type, const BitRange& range, std::uint32_t attributes, Number address,
               Number* result);

// Writes the low n bytes of the value; stops with false at the first byte no
// section takes (the bytes before it stay written).
bool write_int_bytes(int n, std::uint32_t attributes, Number address, Number value);
bool write_int(int type, std::uint32_t attributes, Number address, Number value);
// Stores the value into the bit range of the number at the address; bits
// outside the range keep what was read. Writes nothing when that read fails.
bool write_bits(int type, const BitRange& range, std::uint32_t attributes, Number address,
                Number value);

bool bit_range_is_whole(const BitRange& range);
int bit_range_width(const BitRange& range);
Number bit_range_mask(const BitRange& range);
Number extract_bits(const BitRange& range, Number value);
Number extract_bits_signed(const BitRange& range, Number value);
Number insert_bits(const BitRange& range, Number old_value, Number new_value);

// Process-wide state and helpers of the expression evaluator; the evaluator
// itself is a set of Parser member functions (language/parser.h).
#pragma once

#include <cstdint>

#include "foundation/number.h"

// Field evaluations in progress inside expressions, across all Parsers (an
// expr field's text is evaluated by a Parser of its own).
extern std::int32_t field_nesting;
inline constexpr int max_field_nesting = 20;
// The deepest field_nesting at which a field evaluation began, kept by the
// expr field fetch to know how deep a value's evaluation went.
extern std::int32_t deepest_field_nesting;

// Unknown symbol names met by the addr operator during the run; only the
// first ones are reported.
extern std::int32_t unknown_symbol_warnings;
inline constexpr int max_unknown_symbol_warnings = 100;

// Bytes of a [[ ]] pattern.
inline constexpr std::uint32_t max_search_pattern = 100;

// 1 when the bytes at the address equal the pattern, 2 when they differ,
// 0 when a byte cannot be read.
int match_bytes(const unsigned char* bytes, std::uint32_t length, Number address);

using Combiner = Number (*)(Number, Number);
Number combine_sum(Number a, Number b);
Number combine_xor(Number a, Number b);

// Bytes of number type code t, 0 for a code that is no number type.
Number type_size(int type);

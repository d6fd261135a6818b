// Numbers as text in four bases. There is no sign; parsers never report an
// error and keep the low bits of overlong numbers; formatters write no
// terminating NUL and return the position after the last character.
#pragma once

#include "foundation/number.h"

// Only called on hexadecimal digits.
Number hex_digit_value(char c);

Number parse_binary_digits(const char* text);
Number parse_octal_digits(const char* text);
Number parse_decimal_digits(const char* text);
Number parse_hex_digits(const char* text);

// A whole number with its base prefix: 0b, 0o, 0x (either case), a leading 0
// for octal, otherwise decimal.
Number parse_number(const char* text);

// "0b", "0o" or "0x" and then exactly as many digits as bits (0 to
// number_bits) needs, leading zeros kept, higher digits cut off.
char* format_binary(char* out, int bits, Number value);
char* format_octal(char* out, int bits, Number value);
char* format_hex(char* out, int bits, Number value);

char* format_decimal(char* out, Number value);
// "0" for zero, else "0x" and the digits without leading zeros.
char* format_hex_minimal(char* out, Number value);

/*
 * Converts between text and Number. The parsers read up to the first character outside their base,
 * so text without digits gives 0, and unsigned arithmetic drops the bits that overflow. The
 * formatters advance an output pointer through a buffer that the caller must have made large
 * enough.
 */
#include "foundation/number_text.h"

Number hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return Number(c - '0');
    if (c >= 'a' && c <= 'f')
        return Number(c - 'a' + 10);
    return Number(c - 'A' + 10);
}

static bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

Number parse_binary_digits(const char* text)
{
    Number value = 0;
    for (; *text == '0' || *text == '1'; ++text)
        value = value * 2 + Number(*text - '0');
    return value;
}

Number parse_octal_digits(const char* text)
{
    Number value = 0;
    for (; *text >= '0' && *text <= '7'; ++text)
        value = value * 8 + Number(*text - '0');
    return value;
}

Number parse_decimal_digits(const char* text)
{
    Number value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + Number(*text - '0');
    return value;
}

Number parse_hex_digits(const char* text)
{
    Number value = 0;
    for (; is_hex_digit(*text); ++text)
        value = value * 16 + hex_digit_value(*text);
    return value;
}

Number parse_number(const char* text)
{
    if (text[0] != '0')
        return parse_decimal_digits(text);
    switch (text[1]) {
    case 'b':
    case 'B':
        return parse_binary_digits(text + 2);
    case 'o':
    case 'O':
        return parse_octal_digits(text + 2);
    case 'x':
    case 'X':
        return parse_hex_digits(text + 2);
    default:
        // The leading 0 is itself an octal digit, so "0" gives 0, "017" gives 15 and "08" stops at
        // the 8 with 0.
        return parse_octal_digits(text);
    }
}

static const char digit_chars[] = "0123456789abcdef";

// Writes the prefix and count digits of shift bits each, most significant
// first; digits beyond the width of Number are zeros.
static char* format_fixed(char* out, char prefix, int shift, int count, Number value)
{
    *out++ = '0';
    *out++ = prefix;
    const Number digit_mask = (Number(1) << shift) - 1;
    for (int i = count - 1; i >= 0; --i) {
        // Position of the digit's lowest bit. Shifting by number_bits or more is undefined, hence
        // the test before the shift.
        const int at = i * shift;
        *out++ = at >= number_bits ? '0' : digit_chars[(value >> at) & digit_mask];
    }
    return out;
}

static int clamp_bits(int bits)
{
    return bits < 0 ? 0 : bits > number_bits ? number_bits : bits;
}

char* format_binary(char* out, int bits, Number value)
{
    return format_fixed(out, 'b', 1, clamp_bits(bits), value);
}

char* format_octal(char* out, int bits, Number value)
{
    // Rounds up so that a partial digit still prints: 8 bits give (8 + 2) / 3 = 3 digits.
    return format_fixed(out, 'o', 3, (clamp_bits(bits) + 2) / 3, value);
}

char* format_hex(char* out, int bits, Number value)
{
    return format_fixed(out, 'x', 4, (clamp_bits(bits) + 3) / 4, value);
}

char* format_decimal(char* out, Number value)
{
    // The largest 64-bit value has 20 decimal digits.
    char scratch[20];
    int n = 0;
    // Digits come out lowest first and are reversed below; testing at the end gives zero its one
    // digit.
    do {
        scratch[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        *out++ = scratch[--n];
    return out;
}

char* format_hex_minimal(char* out, Number value)
{
    if (value == 0) {
        *out++ = '0';
        return out;
    }
    // 64 bits at four per digit need at most 16.
    char scratch[16];
    int n = 0;
    for (; value != 0; value >>= 4)
        scratch[n++] = digit_chars[value & 15];
    *out++ = '0';
    *out++ = 'x';
    while (n > 0)
        *out++ = scratch[--n];
    return out;
}

/*
 * Checks the conversion of text to Number and back, each alone and then as a round trip. The
 * formatters write into the caller's buffer without a terminator and return the end of their text,
 * so run_fixed() and run_free() fill the buffer with a marker and build the string from the two
 * pointers. Number may have 32 or 64 bits: expected values are cut to its width or chosen by
 * number_bits.
 */
#include "foundation/number_text.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct ParseCase {
    const char* text;
    std::uint64_t value;  // before cutting to the width of Number
};

TEST(NumberText, ParseNumberReadsEveryBaseAndStopsAtTheFirstNonDigit)
{
    // The prefix picks the base and reading stops at the first character that is no digit of it.
    // So "09" is octal and ends before the 9 with 0, and "0b102" reads 10 in binary, which is 2.
    // Signs and leading blanks are not skipped, which makes "-5" and " 5" give 0.
    const ParseCase cases[] = {
        {"0x1F", 31},   {"0X1f", 31},   {"0b101", 5},   {"0B11", 3},   {"0o17", 15},
        {"0O17", 15},   {"017", 15},    {"0", 0},       {"09", 0},     {"0x", 0},
        {"123abc", 123}, {"0b102", 2},  {"-5", 0},      {" 5", 0},     {"", 0},
        {"0xDeadBeef", 0xdeadbeef},     {"0x1234567890abcdef", 0x1234567890abcdefULL},
        {"18446744073709551615", 18446744073709551615ULL},
        {"18446744073709551617", 1},  // 2^64 + 1 wraps
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_number(c.text), Number(c.value)) << c.text;
}

TEST(NumberText, DigitRunsStopAtTheirBaseAndYieldZeroWhenEmpty)
{
    EXPECT_EQ(parse_binary_digits("1101x"), Number(13));
    EXPECT_EQ(parse_binary_digits("2"), Number(0));
    // Two octal digits count, 7 * 8 + 7 = 63, and the 8 ends the run.
    EXPECT_EQ(parse_octal_digits("778"), Number(63));
    EXPECT_EQ(parse_decimal_digits("42:"), Number(42));
    EXPECT_EQ(parse_hex_digits("aBcG"), Number(0xabc));
    // The digit readers know no prefix: this one takes the 0 and stops at the x.
    EXPECT_EQ(parse_hex_digits("0x1000"), Number(0));
    EXPECT_EQ(hex_digit_value('F'), Number(15));
    EXPECT_EQ(hex_digit_value('a'), Number(10));
    EXPECT_EQ(hex_digit_value('7'), Number(7));
}

TEST(NumberText, OverlongNumbersKeepTheirLowBits)
{
    // One digit more than fits in any base drops only the top.
    EXPECT_EQ(parse_hex_digits("1ffffffffffffffff"), number_all_ones);
    // This is 2^64 + 5, so the low bits are 5 at either width of Number.
    EXPECT_EQ(parse_number("0x10000000000000005"), Number(5));
}

using Formatter = char* (*)(char*, int, Number);

struct FormatCase {
    Formatter format;
    int bits;
    std::uint64_t value;
    const char* text;
};

std::string run_fixed(Formatter f, int bits, Number value)
{
    // The longest text is "0b" with 64 digits, 66 characters, and the marker behind it must still
    // lie inside the buffer.
    char buf[100];
    std::fill(std::begin(buf), std::end(buf), '#');
    char* end = f(buf, bits, value);
    EXPECT_EQ(*end, '#') << "a terminator was written";
    return std::string(buf, end);
}

TEST(NumberText, FixedWidthFormattersWriteExactlyTheirDigitCount)
{
    // The digit count is the bits divided by the bits of one digit, rounded up: 8 bits in octal
    // take 3 digits. Higher digits of the value are dropped, so 0x12345 in 12 bits shows as 0x345,
    // and 0 bits leave the bare prefix.
    const FormatCase cases[] = {
        {format_binary, 4, 5, "0b0101"},
        {format_binary, 0, 5, "0b"},
        {format_binary, 3, 0xff, "0b111"},
        {format_octal, 8, 255, "0o377"},
        {format_octal, 9, 8, "0o010"},
        {format_hex, 16, 0x12, "0x0012"},
        {format_hex, 12, 0x12345, "0x345"},
        {format_hex, 0, 0x12345, "0x"},
        {format_hex, 32, 0xdeadbeef, "0xdeadbeef"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_fixed(c.format, c.bits, Number(c.value)), c.text) << c.text;
}

TEST(NumberText, FullWidthFormatsShowTheWholeNumber)
{
    // The top octal digit holds what is left over: 64 bits are 21 full digits and one bit, hence
    // the leading 1, and 32 bits are 10 full digits and two bits, hence the leading 3.
    const std::string oct = run_fixed(format_octal, number_bits, number_all_ones);
    const std::string hex = run_fixed(format_hex, number_bits, 1);
    const std::string bin = run_fixed(format_binary, number_bits, number_all_ones);
    if (number_bits == 64) {
        EXPECT_EQ(oct, "0o1777777777777777777777");
        EXPECT_EQ(hex, "0x0000000000000001");
    } else {
        EXPECT_EQ(oct, "0o37777777777");
        EXPECT_EQ(hex, "0x00000001");
    }
    EXPECT_EQ(bin, "0b" + std::string(number_bits, '1'));
}

std::string run_free(char* (*f)(char*, Number), Number value)
{
    char buf[40];
    std::fill(std::begin(buf), std::end(buf), '#');
    char* end = f(buf, value);
    EXPECT_EQ(*end, '#') << "a terminator was written";
    return std::string(buf, end);
}

TEST(NumberText, DecimalAndMinimalHexHaveNoLeadingZeros)
{
    EXPECT_EQ(run_free(format_decimal, 0), "0");
    EXPECT_EQ(run_free(format_decimal, 1000), "1000");
    EXPECT_EQ(run_free(format_decimal, number_all_ones),
              number_bits == 64 ? "18446744073709551615" : "4294967295");
    // Zero is written without the 0x that other values get.
    EXPECT_EQ(run_free(format_hex_minimal, 0), "0");
    EXPECT_EQ(run_free(format_hex_minimal, 255), "0xff");
    EXPECT_EQ(run_free(format_hex_minimal, 0x1000), "0x1000");
    EXPECT_EQ(run_free(format_hex_minimal, number_all_ones), "0x" + std::string(number_bytes * 2, 'f'));
}

TEST(NumberText, FormattedTextReadsBackAsTheSameNumber)
{
    // On a 32-bit Number the cast cuts the top-bit value to 0, which still has to survive the
    // round trip.
    const Number values[] = {0, 1, 7, 8, 255, 256, Number(0x8000000000000000ULL), number_all_ones,
                             Number(0x0123456789abcdefULL)};
    for (Number v : values) {
        EXPECT_EQ(parse_number(run_fixed(format_binary, number_bits, v).c_str()), v);
        EXPECT_EQ(parse_number(run_fixed(format_octal, number_bits, v).c_str()), v);
        EXPECT_EQ(parse_number(run_fixed(format_hex, number_bits, v).c_str()), v);
        // Works because decimal text has no leading zero, which parse_number() would take for
        // octal.
        EXPECT_EQ(parse_number(run_free(format_decimal, v).c_str()), v);
        EXPECT_EQ(parse_number(run_free(format_hex_minimal, v).c_str()), v);
    }
}

}  // namespace

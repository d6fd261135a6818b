/*
 * Checks the text put in front of a panel's lines (address, offset, length and index columns), the
 * address form used in titles, and the trimming of names. Each column function appends to the
 * string it is given, so calls made in turn build one prefix. What they append depends on global
 * settings such as the show flags, the address width and the index radix, which the tests set
 * before formatting.
 */
#include <gtest/gtest.h>

#include <string>

#include "browser/browser_settings.h"
#include "browser/prefix_columns.h"
#include "browser_fixture.h"
#include "sources/symbol_table.h"

namespace {

class PrefixColumns : public BrowserTest {};

TEST_F(PrefixColumns, ColumnsAddNothingWhenSwitchedOff)
{
    // Only the index column is switched off by hand; the test counts on the other three being off
    // when it starts.
    show_index_column = 0;
    std::string out = "x";
    format_address_column(out, 0x1000);
    format_offset_column(out, 8);
    format_length_column(out, 4);
    format_index_column(out, 3);
    EXPECT_EQ(out, "x");
}

TEST_F(PrefixColumns, AddressOffsetAndLengthFollowTheAddressWidth)
{
    show_address_column = show_offset_column = show_length_column = 1;
    // Four bits make one hex digit, so 20 bits give five digits, and at 8 bits 0x1234 is cut to
    // 0x34. An offset of Number(0) - 8 has wrapped to the top of the unsigned range and is shown
    // as minus 8.
    struct Case {
        int bits;
        Number address, offset, length;
        const char* expected;
    } cases[] = {
        {32, 0x1000, 0, 4, "0x00001000 : +0x00000000 : L 0x00000004 : "},
        {20, 0x1000, Number(0) - 8, 0x10, "0x01000 : -0x00008 : L 0x00010 : "},
        {8, 0x1234, 0x7f, 0, "0x34 : +0x7f : L 0x00 : "},
    };
    for (const Case& c : cases) {
        set_address_bits(c.bits);
        std::string out;
        format_address_column(out, c.address);
        format_offset_column(out, c.offset);
        format_length_column(out, c.length);
        EXPECT_EQ(out, c.expected) << c.bits;
    }
}

TEST_F(PrefixColumns, SymbolicAddressesKeepOneWidth)
{
    // The symbol table is global: use addresses no other test names, and an
    // offset limit that keeps other symbols out of reach.
    ASSERT_TRUE(symbol_table.add("main", 0x7fff1000));
    // The table sorts itself when a file is loaded; a missing file sorts too.
    symbol_table.load("/nonexistent/zj-symbols", "arm", 0);
    // 0x7fff1010 lies 0x10 past main and is in reach; 0x7fff1200 lies 0x200 past it and is not.
    symbol_table.set_max_offset(0x100);
    show_address_column = 1;
    symbolic_addresses = 1;
    std::string hit, miss, exact, title;
    format_address_column(hit, 0x7fff1010);
    format_address_column(miss, 0x7fff1200);
    format_title_address(exact, 0x7fff1000);
    format_title_address(title, 0x7fff1004);
    symbol_table.set_max_offset(number_all_ones);
    // Name and offset fill 20 + 11 characters, and a miss fills 21 blanks + 10, so the columns
    // after them line up.
    EXPECT_EQ(hit, "main                +0x00000010 : ");
    EXPECT_EQ(miss, std::string(21, ' ') + "0x7fff1200 : ");
    EXPECT_EQ(exact, "main");
    EXPECT_EQ(title, "main+0x00000004");
    symbolic_addresses = 0;
    std::string plain;
    format_title_address(plain, 0x1000);
    EXPECT_EQ(plain, "0x00001000");
}

TEST_F(PrefixColumns, IndexForms)
{
    // The width comes from the largest index, max - 1: 512 lines need three octal digits (0o777).
    // Binary widths grow four digits at a time, so 4097 lines take 16. A radix that is none of the
    // known ones adds nothing.
    struct Case {
        int radix;
        int max;
        std::int32_t index;
        const char* expected;
    } cases[] = {
        {INDEX_ASCII, 4096, 65, "['A'] : "},
        {INDEX_ASCII, 4096, 256, "['.'] : "},
        {INDEX_EBCDIC, 4096, 0xC1, "['A'] : "},
        {INDEX_BINARY, 256, 65, "[0b01000001] : "},
        {INDEX_BINARY, 4096, 5, "[0b000000000101] : "},
        {INDEX_BINARY, 4097, 5, "[0b0000000000000101] : "},
        {INDEX_OCTAL, 4096, 8, "[0o0010] : "},
        {INDEX_OCTAL, 512, 8, "[0o010] : "},
        {INDEX_OCTAL, 40000, 8, "[0o000010] : "},
        {INDEX_DECIMAL, 4096, 42, "[  42] : "},
        {INDEX_DECIMAL, 300, 5, "[  5] : "},
        {INDEX_DECIMAL, 20000, 5, "[    5] : "},
        {INDEX_HEX, 4096, 255, "[0x0ff] : "},
        {INDEX_HEX, 300, 5, "[0x005] : "},
        {INDEX_HEX, 256, 5, "[0x05] : "},
        {INDEX_HEX, 65536, 5, "[0x0005] : "},
        {3, 4096, 5, ""},
    };
    for (const Case& c : cases) {
        index_radix = c.radix;
        max_lines = c.max;
        // Has to follow the two assignments, since the formats depend on both.
        update_index_formats();
        std::string out;
        format_index_column(out, c.index);
        EXPECT_EQ(out, c.expected) << c.radix << " " << c.max << " " << c.index;
    }
}

TEST(CopyTrimmedName, DropsOuterBlanksAndCuts)
{
    struct Case {
        const char* name;
        int max;
        const char* expected;
    } cases[] = {
        {"  ab  ", 50, "ab"},
        {"    ", 50, ""},
        {"", 50, ""},
        {" a b ", 50, "a b"},
        {"abcdef", 3, "abc"},
    };
    for (const Case& c : cases) {
        // The old content shows that an empty result is still written and terminated.
        char out[64] = "junk";
        copy_trimmed_name(out, c.name, c.max);
        EXPECT_STREQ(out, c.expected) << '"' << c.name << '"';
    }
}

}  // namespace

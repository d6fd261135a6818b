/*
 * Builds the text that stands before each line of target memory, and the addresses in panel
 * titles. Each column function tests its own switch and appends to the caller's string, so a
 * prefix is simply the calls made one after another, each ending in " : ". The switches, the radix
 * and the index formats are globals that the formatters read on every call. The formats depend on
 * max_lines, so update_index_formats has to run after that setting changes or the index columns
 * keep their old width.
 */
#include "browser/prefix_columns.h"

#include <cstdio>
#include <cstring>

#include "browser/browser_settings.h"
#include "foundation/console.h"
#include "language/field_format.h"
#include "sources/mem_section.h"
#include "foundation/number_text.h"
#include "sources/symbol_table.h"

std::int32_t show_address_column = 0;
std::int32_t show_offset_column = 0;
std::int32_t show_length_column = 0;
std::int32_t show_index_column = 1;
std::int32_t symbolic_addresses = 0;
std::int32_t index_radix = INDEX_HEX;

// The initial values are those update_index_formats picks for the initial
// max_lines of 4096.
std::uint32_t index_binary_mask = 0x800;
// Each format takes exactly one int-sized argument and is handed straight to snprintf by
// format_index_column, so a replacement must keep that shape.
const char* index_octal_format = "[0o%04o] : ";
const char* index_decimal_format = "[%4d] : ";
const char* index_hex_format = "[0x%03x] : ";

namespace {

// Symbol names of the symbol table: 120 characters and the NUL.
constexpr int symbol_name_size = 121;
// Symbolic address columns keep one width on every line.
constexpr int symbol_column_width = 20;

// The length comes from the end pointer format_hex returns, so the digits need no terminating NUL
// here.
void append_hex(std::string& out, int bits, Number value)
{
    char buf[80];
    char* end = format_hex(buf, bits, value);
    out.append(buf, end - buf);
}

int address_digits_bits() { return static_cast<int>(address_bits); }

}  // namespace

void format_address_column(std::string& out, Number address)
{
    if (!show_address_column)
        return;
    if (symbolic_addresses) {
        char name[symbol_name_size];
        Number offset = 0;
        if (symbol_table.lookup_address(name, address, &offset)) {
            std::size_t n = std::strlen(name);
            // A longer name is cut and a shorter one padded, which puts the '+' after exactly 20
            // characters on every line.
            if (n > static_cast<std::size_t>(symbol_column_width))
                n = symbol_column_width;
            out.append(name, n);
            out.append(symbol_column_width - n, ' ');
            out += '+';
            append_hex(out, address_digits_bits(), offset);
        } else {
            // With no symbol found, 21 blanks stand in for the 20 name characters and the '+', so
            // the hex digits still line up with those of the other lines.
            out.append(symbol_column_width + 1, ' ');
            append_hex(out, address_digits_bits(), address);
        }
    } else {
        append_hex(out, address_digits_bits(), address);
    }
    out += " : ";
}

void format_offset_column(std::string& out, Number offset)
{
    if (!show_offset_column)
        return;
    // The sign is read from the signed view of the value, and the digits show the magnitude: an
    // offset 16 below zero prints as '-' and the digits of 16, not as a huge address.
    if (static_cast<SNumber>(offset) < 0) {
        out += '-';
        append_hex(out, address_digits_bits(), Number(0) - offset);
    } else {
        out += '+';
        append_hex(out, address_digits_bits(), offset);
    }
    out += " : ";
}

void format_length_column(std::string& out, Number length)
{
    if (!show_length_column)
        return;
    out += "L ";
    append_hex(out, address_digits_bits(), length);
    out += " : ";
}

void format_index_column(std::string& out, std::int32_t index)
{
    if (!show_index_column)
        return;
    char buf[64];
    int n = 0;
    switch (index_radix) {
    case INDEX_ASCII:
    case INDEX_EBCDIC: {
        // Only the low byte selects the character, so in ASCII both index 0x41 and index 0x141
        // show 'A'. The display test comes after the EBCDIC translation because the translated
        // byte is the one that reaches the screen.
        unsigned char c = static_cast<unsigned char>(index & 0xFF);
        if (index_radix == INDEX_EBCDIC)
            c = ebcdic_to_ascii[c];
        if (!console_displayable(c))
            c = '.';
        out += "['";
        out += static_cast<char>(c);
        out += "'] : ";
        return;
    }
    case INDEX_BINARY:
        out += "[0b";
        // The mask sets the number of digits: 0x800 gives twelve, so index 5 becomes 000000000101.
        for (std::uint32_t bit = index_binary_mask; bit != 0; bit >>= 1)
            out += (static_cast<std::uint32_t>(index) & bit) ? '1' : '0';
        out += "] : ";
        return;
    case INDEX_OCTAL:
        n = std::snprintf(buf, sizeof buf, index_octal_format, static_cast<unsigned>(index));
        break;
    case INDEX_DECIMAL:
        n = std::snprintf(buf, sizeof buf, index_decimal_format, index);
        break;
    case INDEX_HEX:
        n = std::snprintf(buf, sizeof buf, index_hex_format, static_cast<unsigned>(index));
        break;
    // A radix outside the enum yields no column at all, not even the separator.
    default:
        return;
    }
    // snprintf returns the length it wanted, which may exceed the buffer; the append is held to
    // the 63 characters that can be there, and an error result appends nothing.
    if (n > 0)
        out.append(buf, static_cast<std::size_t>(n) < sizeof buf ? n : sizeof buf - 1);
}

void update_index_formats()
{
    // The highest index is max_lines - 1, so each limit is the count that still fits: 4096 lines
    // end at 0xfff and keep three hex digits, 4097 need a fourth. In the same way 512 lines end at
    // 0o777 and 1000 lines at 999.
    const int m = max_lines;
    index_binary_mask = m > 4096 ? 0x8000 : m > 256 ? 0x800 : 0x80;
    index_octal_format = m > 32768 ? "[0o%06o] : "
                       : m > 4096  ? "[0o%05o] : "
                       : m > 512   ? "[0o%04o] : "
                                   : "[0o%03o] : ";
    index_decimal_format = m > 10000 ? "[%5d] : " : m > 1000 ? "[%4d] : " : "[%3d] : ";
    index_hex_format = m > 65536 ? "[0x%05x] : "
                     : m > 4096  ? "[0x%04x] : "
                     : m > 256   ? "[0x%03x] : "
                                 : "[0x%02x] : ";
}

void format_title_address(std::string& out, Number address)
{
    if (symbolic_addresses) {
        char name[symbol_name_size];
        Number offset = 0;
        // Unlike the column, a title has no width to keep: the name goes in whole, and a zero
        // offset is left out.
        if (symbol_table.lookup_address(name, address, &offset)) {
            out += name;
            if (offset != 0) {
                out += '+';
                append_hex(out, address_digits_bits(), offset);
            }
            return;
        }
    }
    append_hex(out, address_digits_bits(), address);
}

void copy_trimmed_name(char* out, const char* name, int max)
{
    while (*name == ' ')
        ++name;
    int n = static_cast<int>(std::strlen(name));
    while (n > 1 && name[n - 1] == ' ')
        --n;
    if (n == 1 && name[0] == ' ')
        n = 0;
    // The limit applies after trimming, so outer blanks do not use it up: "  ab  " with a max of 2
    // still gives "ab". A name of blanks alone gives an empty string.
    if (n > max)
        n = max;
    std::memcpy(out, name, n);
    out[n] = '\0';
}

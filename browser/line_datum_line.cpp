/*
 * Builds the row for one stretch of bytes and applies keys to that stretch. Both methods form the
 * address as base plus offset, so relocation changes the base alone. Keys are tried here first,
 * then as byte range keys, and last by Line.
 */
#include "browser/line_datum_line.h"

#include <string>

#include "browser/byte_range_commands.h"
#include "browser/prefix_columns.h"
#include "foundation/console.h"
#include "sources/mem_section.h"

namespace {

// The 32-bit program cuts a byte-range line at what a line can show.
constexpr Number narrow_text_limit = 500;

}  // namespace

String LineDatumLine::text() const
{
    const Number address = base + offset;
    std::string out;
    format_address_column(out, address);
    format_offset_column(out, offset);
    format_length_column(out, length);
    format_index_column(out, line_number);
    out += '"';
    bool whole = true;
    for (Number i = 0; i < length; ++i) {
        unsigned char c = 0;
        if (!mem_read_byte(mem_section_list, &c, address + i)) {
            out += "???";
            whole = false;
            break;
        }
        out += console_displayable(c) ? static_cast<char>(c) : '.';
    }
    if (whole)
        out += '"';
    if (!wide_numbers && out.size() > narrow_text_limit)
        out.resize(narrow_text_limit);
    return String(out.c_str());
}

int LineDatumLine::handle_key(std::int32_t key)
{
    const Number address = base + offset;
    if (key == '=') {
        write_bytes_command(address, length, 0);
        return 1;
    }
    if (byte_range_key(key, address, length))
        return 1;
    return Line::handle_key(key);
}

#include "browser/line_datum_fl.h"

#include <sstream>

#include "browser/browser_settings.h"
#include "browser/message_line.h"
#include "browser/prefix_columns.h"
#include "language/definition_store.h"
#include "language/field_format.h"

namespace {

// The 32-bit program cuts a field's value text at what a line can show.
constexpr std::size_t narrow_value_text_limit = 500;

Number field_length(const Field& f) { return f.count * f.element_size; }

bool is_number_type(int type) { return type < number_type_count; }

// Code panels need a loaded disassembler extension, which no build loads yet.
bool disassembler_loaded() { return false; }

}  // namespace

void LineDatumFl::append_value_text(std::string& out) const
{
    const bool suppressed = (field->attributes & ATTR_SUPPRESS) != 0;
    if (suppressed)
        out += "( ";
    if (field->attributes & ATTR_VALID)
        out += field->is_valid_at(address) ? "++ " : "-- ";
    std::ostringstream value;
    if (field->open_level == 0)
        field->print_type_and_count(value);
    else
        field->print_value(value, address, field->open_level - 1);
    std::string v = std::move(value).str();
    if (!wide_numbers && v.size() > narrow_value_text_limit)
        v.resize(narrow_value_text_limit);
    out += v;
    if (suppressed)
        out += " )";
}

String LineDatumFl::text() const
{
    std::string out;
    append_value_text(out);
    return String(out.c_str());
}

String LineDatumFlMember::text() const
{
    std::string out;
    format_address_column(out, address);
    format_offset_column(out, field->offset);
    format_length_column(out, field_length(*field));
    out += field->name.text();
    out += " : ";
    append_value_text(out);
    return String(out.c_str());
}

String LineDatumFlElem::text() const
{
    std::string out;
    format_address_column(out, address);
    format_offset_column(out, Number(element_index) * field->element_size);
    format_length_column(out, field->element_size);
    format_index_column(out, static_cast<std::int32_t>(element_index));
    append_value_text(out);
    return String(out.c_str());
}

String LineDatumFlLelem::text() const
{
    std::string out;
    format_address_column(out, address);
    format_length_column(out, field->element_size);
    format_index_column(out, static_cast<std::int32_t>(list_position));
    append_value_text(out);
    return String(out.c_str());
}

String LineDatumFl::key_help() const
{
    std::string out;
    const int level = field->open_level;
    if (level >= max_depth)
        out += ", -";
    else if (level == 0)
        out += ", +";
    else
        out += ", +,-";
    out += ", t, w";
    const int type = field->type;
    if (is_number_type(type) || type == FT_EXPR) {
        if (type != FT_N8 && type != FT_EXPR)
            out += ", g/l";
        out += ", s/u, a/e/b/o/d/h/k/y";
        if (field->map)
            out += "/m";
        if (field->count == 1) {
            out += ", *";
            if (type != FT_EXPR)
                out += ", =";
        }
        if ((field->attributes & ATTR_CODE) && field->count == 1 && disassembler_loaded())
            out += ", c";
        if ((field->attributes & ATTR_PTR) || field->count != 1)
            out += ", Enter";
    } else if (type == FT_BUF) {
        out += ", a/e/h, z";
        if (field->count == 1)
            out += ", =";
    } else if (type == FT_DEF) {
        out += ", Enter";
    }
    return String(out.c_str());
}

namespace {

int shown(FieldKeyResult r)
{
    if (r.taken && r.message)
        show_message(r.message);
    return r.taken;
}

}  // namespace

int LineDatumFl::handle_key(std::int32_t key)
{
    if (Line::handle_key(key))
        return 1;
    // The keys that prompt (w V = P), open panels (Enter t * c M) or act on
    // the bytes (E Z DEL Insert) join here with the prompts, the session
    // stacks and the byte-range commands.
    if (shown(field_state_key(*field, key)))
        return 1;
    const int type = field->type;
    if (is_number_type(type) || type == FT_EXPR)
        return shown(number_display_key(*field, key));
    if (type == FT_BUF)
        return shown(buffer_display_key(*field, key));
    return 0;
}

int LineDatumFlMember::handle_key(std::int32_t key)
{
    return LineDatumFl::handle_key(key);
}

FieldKeyResult field_state_key(Field& f, std::int32_t key)
{
    switch (key) {
    case '+':
        if (f.open_level < max_depth) {
            ++f.open_level;
            return {1, "more detail"};
        }
        return {1, "no more detail allowed"};
    case '-':
        if (f.open_level > 0) {
            --f.open_level;
            return {1, "less detail"};
        }
        return {1, "no less detail allowed"};
    case 'v':
        if (f.attributes & ATTR_VALID) {
            f.attributes &= ~ATTR_VALID;
            return {1, "validity check disabled"};
        }
        if (f.validity_text.length() != 0) {
            f.attributes |= ATTR_VALID;
            return {1, "validity check enabled"};
        }
        return {1, "no validity check defined"};
    case 0x1F00:  // Alt-S
        if (f.attributes & ATTR_SUPPRESS) {
            f.attributes &= ~ATTR_SUPPRESS;
            return {1, "no longer suppressed"};
        }
        f.attributes |= ATTR_SUPPRESS;
        return {1, "suppressed"};
    case 0x3100:  // Alt-N
        f.attributes |= ATTR_SUPPRESS;
        return {1, "suppressed"};
    }
    return {};
}

namespace {

void set_display(Field& f, std::uint32_t mode) { f.attributes = with_display_mode(f.attributes, mode); }

}  // namespace

FieldKeyResult number_display_key(Field& f, std::int32_t key)
{
    switch (key) {
    case 'a': set_display(f, ATTR_ASC); return {1, "display number in ASCII"};
    case 'e': set_display(f, ATTR_EBC); return {1, "display number in EBCDIC"};
    case 'b': set_display(f, ATTR_BIN); return {1, "display number in binary"};
    case 'o': set_display(f, ATTR_OCT); return {1, "display number in octal"};
    case 'd': set_display(f, ATTR_DEC); return {1, "display number in decimal"};
    case 'h': set_display(f, ATTR_HEX); return {1, "display number in hex"};
    case 'k': set_display(f, ATTR_TIME); return {1, "display number as seconds since epoch"};
    case 'y': set_display(f, ATTR_SYM); return {1, "display number symbolic"};
    case 'm':
        // Without a map the key is still taken, silently.
        if (!f.map)
            return {1, nullptr};
        set_display(f, ATTR_MAP);
        return {1, "display number via mapping table"};
    case 's': f.attributes |= ATTR_SIGNED; return {1, "number is signed"};
    case 'u': f.attributes &= ~ATTR_SIGNED; return {1, "number is unsigned"};
    case 'g':
    case 'l':
        if (f.type == FT_N8)
            return {};
        if (f.type == FT_EXPR)
            return {1, "expressions have no endianness of their own"};
        if (key == 'g') {
            f.attributes |= ATTR_BE;
            return {1, "number is big-endian"};
        }
        f.attributes &= ~ATTR_BE;
        return {1, "number is little-endian"};
    }
    return {};
}

FieldKeyResult buffer_display_key(Field& f, std::int32_t key)
{
    switch (key) {
    case 'a': set_display(f, ATTR_ASC); return {1, "display buffer in ASCII"};
    case 'e': set_display(f, ATTR_EBC); return {1, "display buffer in EBCDIC"};
    case 'h': set_display(f, ATTR_HEX); return {1, "display buffer in hex"};
    case 'z':
        f.attributes ^= ATTR_ZTERM;
        return {1, (f.attributes & ATTR_ZTERM) ? "display buffer until zero terminator"
                                          : "display buffer past zero terminator"};
    }
    return {};
}

#include "language/field_format.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "foundation/console.h"
#include "language/definition_store.h"
#include "language/typed_access.h"
#include "sources/mem_section.h"
#include "sources/symbol_table.h"

// Nonzero puts a bar between the names print_map_value writes; zero runs them together.
std::uint32_t maplet_separator_bar = 1;
// Zero drops the number before the arrow of a pointer field, leaving only its target.
std::uint32_t show_pointer_values = 1;
// Nonzero makes print_code_lj show each stage of the jump instead of only the last one.
std::uint32_t lj_long_form = 0;

// Row = high digit of the EBCDIC byte, column = low digit.
const unsigned char ebcdic_to_ascii[256] = {
    0x00, 0x01, 0x02, 0x03, 0xCF, 0x09, 0xD3, 0x7F, 0xD4, 0xD5, 0xC3, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0xC7, 0xB4, 0x08, 0xC9, 0x18, 0x19, 0xCC, 0xCD, 0x83, 0x1D, 0xD2, 0x1F,
    0x81, 0x82, 0x1C, 0x84, 0x86, 0x0A, 0x17, 0x1B, 0x89, 0x91, 0x92, 0x95, 0xA2, 0x05, 0x06, 0x07,
    0xE0, 0xEE, 0x16, 0xE5, 0xD0, 0x1E, 0xEA, 0x04, 0x8A, 0xF6, 0xC6, 0xC2, 0x14, 0x15, 0xC1, 0x1A,
    0x20, 0xA6, 0xE1, 0x80, 0xEB, 0x90, 0x9F, 0xE2, 0xAB, 0x8B, 0x9B, 0x2E, 0x3C, 0x28, 0x2B, 0x7C,
    0x26, 0xA9, 0xAA, 0x9C, 0xDB, 0xA5, 0x99, 0xE3, 0xA8, 0x9E, 0x21, 0x24, 0x2A, 0x29, 0x3B, 0x5E,
    0x2D, 0x2F, 0xDF, 0xDC, 0x9A, 0xDD, 0xDE, 0x98, 0x9D, 0xAC, 0xBA, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,
    0xD7, 0x88, 0x94, 0xB0, 0xB1, 0xB2, 0xFC, 0xD6, 0xFB, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,
    0xF8, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x96, 0xA4, 0xF3, 0xAF, 0xAE, 0xC5,
    0x8C, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x97, 0x87, 0xCE, 0x93, 0xF1, 0xFE,
    0xC8, 0x7E, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xEF, 0xC0, 0xDA, 0x5B, 0xF2, 0xF9,
    0xB5, 0xB6, 0xFD, 0xB7, 0xB8, 0xB9, 0xE6, 0xBB, 0xBC, 0xBD, 0x8D, 0xD9, 0xBF, 0x5D, 0xD8, 0xC4,
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xCB, 0xCA, 0xBE, 0xE8, 0xEC, 0xED,
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xA1, 0xAD, 0xF5, 0xF4, 0xA3, 0x8F,
    0x5C, 0xE7, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xA0, 0x85, 0x8E, 0xE9, 0xE4, 0xD1,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xB3, 0xF7, 0xF0, 0xFA, 0xA7, 0xFF,
};

namespace {

const char hex_digits[] = "0123456789abcdef";

// Exactly `digits` digits of radix 2^bits_per_digit, the low digits of value.
void print_radix_digits(std::ostream& out, Number value, int bits_per_digit, int digits)
{
    // Has room for one binary digit per bit, the longest case; digits must not exceed this size.
    char buf[number_bits + 1];
    int n = 0;
    Number digit_mask = (Number(1) << bits_per_digit) - 1;
    for (int i = digits - 1; i >= 0; --i) {
        int shift = i * bits_per_digit;
        // Shifting by the full width of Number or more is undefined, so digits beyond it are
        // written as 0. Value 0x2a with 4 bits per digit and 4 digits uses shifts 12, 8, 4 and 0
        // and gives 002a.
        buf[n++] = shift >= number_bits ? '0' : hex_digits[(value >> shift) & digit_mask];
    }
    out.write(buf, n);
}

// Appends to out, so a sign already there stays in front. The digits arise lowest first and are
// then copied backwards; the do loop makes 0 print as one digit.
void print_decimal(std::string& out, Number value)
{
    char buf[24];
    int n = 0;
    do {
        buf[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        out += buf[--n];
}

void print_fixed_address(std::ostream& out, Number address)
{
    out << "0x";
    // Rounds up to whole hex digits, so 32 address bits give 8 digits and addresses line up.
    print_radix_digits(out, address, 4, int((address_bits + 3) / 4));
}

char shown_char(unsigned char c)
{
    return console_displayable(c) ? char(c) : '.';
}

const char* const weekday_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The 24 characters of a time value, or false when it is no time. buf holds
// 32 bytes, so no field the library gives can be cut short.
bool format_time(char (&buf)[32], Number value)
{
    // The cast to 64 bits keeps the shift by 32 defined even where Number has only 32 bits. A
    // value with higher bits set is no time.
    if (number_bits > 32 && (std::uint64_t(value) >> 32) != 0)
        return false;
    std::time_t t = std::time_t(std::uint32_t(value));
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr)
        return false;
    // Guards the two name tables against a bad index and keeps the year to four digits, on which
    // the fixed length of 24 depends.
    if (tm.tm_wday < 0 || tm.tm_wday > 6 || tm.tm_mon < 0 || tm.tm_mon > 11 ||
        tm.tm_year + 1900 < 0 || tm.tm_year + 1900 > 9999)
        return false;
    return std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %04d", weekday_names[tm.tm_wday],
                         month_names[tm.tm_mon], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                         tm.tm_year + 1900) == 24;
}

void print_time(std::ostream& out, Number value)
{
    char buf[32];
    if (format_time(buf, value)) {
        out.write(buf, 24);
        return;
    }
    // The fallback is 2 + 16 = 18 characters, padded to 24 so that it fills the same column as a
    // time.
    out << "0x";
    print_radix_digits(out, value, 4, 16);
    print_blanks(out, 24 - 18);
}

bool is_number_type(int type) { return type >= 0 && type < number_type_count; }

// Writes the element either straight to out or, under a display width, through
// a scratch stream so that it can be padded or cut to exactly that width.
void fit_to_width(std::ostream& out, const std::string& text, int width)
{
    // The width must be at least 1, since a cut text gives up its last place to the mark. At width
    // 5, "ab" gets three blanks and "abcdef" becomes "abcd>".
    int len = int(text.size());
    if (len <= width) {
        out << text;
        print_blanks(out, width - len);
    } else {
        out.write(text.data(), width - 1);
        out << '>';
    }
}

}  // namespace

// Tells how many more characters fit, counting only those added since start. The stop callback is
// polled at intervals, not on each write. Once it asks to stop, limit drops to what is already
// written, so this and later calls return 0.
std::size_t LimitedTextBuffer::room()
{
    const std::size_t written = kept.size() - start;
    if (stop && written >= next_poll) {
        next_poll = written + limited_text_poll_interval;
        if (stop()) {
            was_stopped = true;
            limit = written;
        }
    }
    return limit > written ? limit - written : 0;
}

// An eof argument carries no character and is answered with success. Returning eof for a real
// character makes the stream set its bad bit, which the printing loops test through out.
LimitedTextBuffer::int_type LimitedTextBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    if (room() == 0)
        return traits_type::eof();
    kept += traits_type::to_char_type(c);
    return c;
}

// Keeps as much as fits and reports the short count, which makes the stream fail. With room for 5,
// "abcdefg" leaves "abcde".
std::streamsize LimitedTextBuffer::xsputn(const char* s, std::streamsize n)
{
    const std::size_t free = room();
    const std::size_t taken = std::size_t(n) < free ? std::size_t(n) : free;
    kept.append(s, taken);
    return std::streamsize(taken);
}

// Puts a backslash before each double quote, so that the text can stand inside the quotes
// print_type writes.
String escape_quotes(const String& text)
{
    std::string s;
    for (const char* p = text.text(); *p; ++p) {
        if (*p == '"')
            s += '\\';
        s += *p;
    }
    return String(s.c_str());
}

void print_minimal_hex(std::ostream& out, Number value)
{
    // Zero has no significant digits, so the count below would yield a bare 0x.
    if (value == 0) {
        out << '0';
        return;
    }
    int digits = 0;
    for (Number v = value; v != 0; v >>= 4)
        ++digits;
    out << "0x";
    print_radix_digits(out, value, 4, digits);
}

// Writes in pieces of up to 32, so 70 blanks go out as 32, 32 and 6. A zero or negative count
// writes nothing, which lets callers pass a difference unchecked.
void print_blanks(std::ostream& out, long count)
{
    static const char blanks[] = "                                ";
    while (count > 0) {
        long n = count < 32 ? count : 32;
        out.write(blanks, n);
        count -= n;
    }
}

// Several maplets may match one value. With A as mask 1, value 1 and B as mask 2, value 2, the
// value 7 prints A|B|0x4 when the bar is on: bits outside the matched masks follow in hex. A null
// map prints just the number.
void print_map_value(std::ostream& out, const Map* map, Number value)
{
    const char* separator = "";
    bool matched = false;
    Number covered = 0;
    if (map != nullptr) {
        ListIterOf<Maplet> it(map->maplets);
        for (Maplet* m = it.first(); m != nullptr; m = it.next()) {
            // A suppressed maplet doesn't cover its bits, so they can still show up in the rest.
            if (m->suppressed)
                continue;
            if ((value & m->mask) == m->value) {
                out << separator << m->name;
                matched = true;
                covered |= m->mask;
                if (maplet_separator_bar)
                    separator = "|";
            }
        }
    }
    Number rest = value & ~covered;
    // Without a match even a rest of 0 must be printed, or the value would show as nothing.
    if (rest == 0 && matched)
        return;
    out << separator;
    print_minimal_hex(out, rest);
}

// Writes the symbol's name, with the offset added only when it isn't 0; an address without a
// symbol is printed as a number.
void print_symbolic_address(std::ostream& out, Number address)
{
    char name[SYMBOL_NAME_MAX + 1];
    Number offset = 0;
    if (symbol_table.lookup_address(name, address, &offset)) {
        out << name;
        if (offset != 0) {
            out << '+';
            print_fixed_address(out, offset);
        }
        return;
    }
    print_fixed_address(out, address);
}

// Follows at most one branch from address, then checks whether the place reached holds a jump
// through the word after it. The two results are independent: either can be found without the
// other, and a stream is written only if its flag is set.
void print_branch_chain(std::ostream& branch_out, bool* branch_found,
                        std::ostream& final_out, bool* final_found,
                        Number address, std::uint32_t attributes)
{
    *branch_found = false;
    *final_found = false;
    // The instruction words are unsigned whatever the field says; only the
    // byte order of the field applies to them.
    std::uint32_t word_attrs = attributes & ATTR_BE;
    Number word;
    if (!read_int(FT_N32, word_attrs, address, &word))
        return;
    // The top four bits of the word are not tested.
    if (((word >> 24) & 0xF) == 0xA) {
        Number offset = word & 0xFFFFFF;
        // Extends the sign of the 24-bit offset, which counts words from address + 8. For
        // 0xEAFFFFFE at 0x1000 the offset is -2, so the target is 0x1000 + 8 - 8 = 0x1000.
        if (offset & 0x800000)
            offset |= ~Number(0xFFFFFF);
        address = address + 8 + offset * 4;
        print_symbolic_address(branch_out, address);
        *branch_found = true;
    }
    // By now address is the branch target if there was a branch, otherwise still the original
    // place.
    Number first, second;
    if (!read_int(FT_N32, word_attrs, address, &first) ||
        !read_int(FT_N32, word_attrs, address + 4, &second))
        return;
    if ((first & 0xFFFFFFFF) == 0xE51FF004) {
        print_symbolic_address(final_out, second);
        *final_found = true;
    }
}

void print_code_lj(std::ostream& out, std::uint32_t attributes, Number value)
{
    // The parts are collected apart because the layout depends on whether a final target exists,
    // known only after both steps.
    std::ostringstream branch, final_target;
    bool branch_found, final_found;
    print_branch_chain(branch, &branch_found, final_target, &final_found, value, attributes);
    // A branch alone is not enough: without a final target the value itself is shown, in either
    // form.
    if (!final_found) {
        print_symbolic_address(out, value);
    } else if (!lj_long_form) {
        out << final_target.str();
    } else {
        print_symbolic_address(out, value);
        if (branch_found)
            out << "=>" << branch.str();
        out << "=>" << final_target.str();
    }
}

void print_code_glue(std::ostream& out, int type, Number value, std::uint32_t attributes)
{
    // For a number type the value is the address of a cell that holds the code address, so it is
    // read once more with the field's type and attributes. For an expression the value is printed
    // as it is.
    if (is_number_type(type)) {
        Number target;
        if (!read_int(type, attributes, value, &target)) {
            out << "???";
            return;
        }
        value = target;
    }
    print_symbolic_address(out, value);
}

void Field::print_type(std::ostream& out) const
{
    if (is_number_type(type)) {
        // Number types count up from 0 by size in bytes less one, so type 1 gives n16 and type 3
        // gives n32.
        out << 'n' << 8 * (type + 1);
    } else if (type == FT_EXPR) {
        out << "expr \"" << escape_quotes(expression_text) << '"';
    } else if (type == FT_BUF) {
        out << "buf " << std::uint64_t(element_size);
        if (attributes & ATTR_ASC)
            out << " asc";
        if (attributes & ATTR_EBC)
            out << " ebc";
        if (attributes & ATTR_HEX)
            out << " hex";
        if (attributes & ATTR_ZTERM)
            out << " zterm";
    } else if (nested_def != nullptr) {
        out << nested_def->name;
    }
    if (is_number_type(type) || type == FT_EXPR) {
        // Byte order means nothing for a single byte. FT_EXPR is excluded by name, since the size
        // comparison alone need not rule it out.
        if ((attributes & ATTR_BE) && type >= FT_N16 && type != FT_EXPR)
            out << " be";
        // Left out when the range covers the whole type; bits 7 to 4 of a 32-bit type give "bits
        // 7:4".
        if (bit_range.ms != bit_range.top || bit_range.ls != 0)
            out << " bits " << bit_range.ms << ':' << bit_range.ls;
        if (attributes & ATTR_SIGNED)
            out << " signed";
        static const struct {
            std::uint32_t bit;
            const char* word;
        } display_words[] = {
            {ATTR_ASC, " asc"}, {ATTR_EBC, " ebc"}, {ATTR_BIN, " bin"}, {ATTR_OCT, " oct"},
            {ATTR_DEC, " dec"}, {ATTR_HEX, " hex"}, {ATTR_TIME, " time"}, {ATTR_SYM, " sym"},
        };
        for (const auto& d : display_words)
            if (attributes & d.bit)
                out << d.word;
        if ((attributes & ATTR_MAP) && map != nullptr)
            out << " map " << map->name;
        if (attributes & ATTR_PTR) {
            out << " ptr " << pointer_target_name;
            if (attributes & ATTR_NULL)
                out << " null";
            if (attributes & ATTR_MUL)
                out << " mul";
            // A factor of 1 and an addend of 0 are the field's defaults and stay unwritten.
            if (mult != 1) {
                out << " mult ";
                print_minimal_hex(out, mult);
            }
            if (add != 0) {
                out << " add ";
                // The addend is stored unsigned, so a negative one is turned round and given a
                // minus: -16 prints as -0x10.
                if (SNumber(add) < 0) {
                    out << '-';
                    print_minimal_hex(out, Number(0) - add);
                } else {
                    print_minimal_hex(out, add);
                }
            }
            if (attributes & ATTR_REL)
                out << " rel";
            if (attributes & ATTR_SEG)
                out << " segoff";
            // The code is the power of two: 3 prints as align 8. Codes outside 1 to 6 print
            // nothing.
            unsigned align_code = (attributes & ATTR_ALIGN_MASK) >> ATTR_ALIGN_SHIFT;
            if (align_code >= 1 && align_code <= 6)
                out << " align " << (1u << align_code);
        }
        if (attributes & ATTR_CODE) {
            out << " code";
            if (attributes & ATTR_LJ)
                out << " lj";
            else if (attributes & ATTR_GLUE)
                out << " glue";
        }
    }
    // From here on the words apply to all types, buffers and nested defs included.
    if (width != 0)
        out << " width " << width;
    if (attributes & ATTR_TAG)
        out << " tag";
    if (validity_text.length() != 0)
        out << " valid \"" << escape_quotes(validity_text) << '"';
}

void Field::print_type_and_count(std::ostream& out) const
{
    // A count of 1 is implied; four bytes print as "4 n8".
    if (count != 1)
        out << std::uint64_t(count) << ' ';
    print_type(out);
}

void Field::print_number(std::ostream& out, Number value) const
{
    std::uint32_t mode = attributes & ATTR_DISPLAY_MASK;
    // Map mode without a map falls through to the hex default at the end.
    if (mode == ATTR_MAP && map != nullptr) {
        print_map_value(out, map, value);
        return;
    }
    if (mode == ATTR_SYM) {
        if ((attributes & ATTR_CODE) && (attributes & ATTR_LJ))
            print_code_lj(out, attributes, value);
        else if ((attributes & ATTR_CODE) && (attributes & ATTR_GLUE))
            print_code_glue(out, type, value, attributes);
        else
            print_symbolic_address(out, value);
        return;
    }
    if (mode == ATTR_ASC || mode == ATTR_EBC) {
        out << '\'';
        // One character per byte of the element, at most as many as a Number holds, high byte
        // first: 0x41424344 in a four-byte field prints 'ABCD'. An expression has no element bytes
        // and prints empty quotes.
        int n = type == FT_EXPR ? 0 : int(element_size > Number(number_bytes) ? number_bytes : element_size);
        for (int i = n - 1; i >= 0; --i) {
            unsigned char c = (value >> (8 * i)) & 0xFF;
            if (mode == ATTR_EBC)
                c = ebcdic_to_ascii[c];
            out << shown_char(c);
        }
        out << '\'';
        return;
    }
    if (mode == ATTR_TIME) {
        print_time(out, value);
        return;
    }
    // The digit count comes from the bit range, not the value, so columns stay even. Eight bits
    // give 8 binary, 3 octal or 2 hex digits.
    int w = bit_range.ms - bit_range.ls + 1;
    Number magnitude = value;
    const char* sign = "";
    if (attributes & ATTR_SIGNED) {
        // The sign is taken from the whole Number, so a signed value must arrive already
        // sign-extended. Values from 0 up get a plus to keep the width equal.
        if (SNumber(value) < 0) {
            sign = "-";
            magnitude = Number(0) - value;
        } else {
            sign = "+";
        }
    }
    switch (mode) {
    case ATTR_BIN:
        out << sign << "0b";
        print_radix_digits(out, magnitude, 1, w);
        return;
    case ATTR_OCT:
        out << sign << "0o";
        print_radix_digits(out, magnitude, 3, (w + 2) / 3);
        return;
    case ATTR_DEC: {
        std::string text = sign;
        print_decimal(text, magnitude);
        int len = int(text.size());
        // Aligned right and cut on the left, so the low digits survive: 123456 at width 4 becomes
        // <456. The result has exactly the field's width, so fit_to_width passes it on unchanged.
        // A pointer is left out because its target still follows in the same width.
        if (width != 0 && !(attributes & ATTR_PTR)) {
            if (len <= width) {
                print_blanks(out, width - len);
                out << text;
            } else {
                out << '<';
                out.write(text.data() + len - width + 1, width - 1);
            }
        } else {
            out << text;
        }
        return;
    }
    default:
        out << sign << "0x";
        print_radix_digits(out, magnitude, 4, (w + 3) / 4);
        return;
    }
}

void Field::print_element(std::ostream& out_, Number address, int depth) const
{
    // A text already full takes nothing more.
    if (!out_)
        return;
    // Only a display width needs the element's text on its own, and only so
    // far as to tell whether it is longer than the width.
    std::optional<LimitedText> scratch;
    if (width != 0)
        scratch.emplace(std::size_t(width) + 1);
    // Under a width the whole element, nested instances included, goes to the scratch text; out_
    // gets it only through fit_to_width at the end.
    std::ostream& out = width != 0 ? *scratch : out_;
    if (type == FT_BUF && (attributes & (ATTR_ASC | ATTR_EBC))) {
        Number n = element_size > Number(max_buffer_characters) ? Number(max_buffer_characters) : element_size;
        out << '"';
        Number i = 0;
        for (; i < n; ++i) {
            unsigned char c;
            if (!mem_read_byte(mem_section_list, &c, address + i)) {
                out << "???";
                break;
            }
            // Tests the raw byte, before any translation. This exit writes its own closing quote.
            if ((attributes & ATTR_ZTERM) && c == 0) {
                out << "\" z";
                break;
            }
            if (attributes & ATTR_EBC)
                c = ebcdic_to_ascii[c];
            out << shown_char(c);
        }
        // True only if the loop ran to its end, so neither a terminated text nor an unreadable one
        // gets a second ending. A text cut at the character cap is closed here too.
        if (i == n)
            out << '"';
    } else if (type == FT_BUF) {
        Number n = element_size > Number(max_buffer_hex_bytes) ? Number(max_buffer_hex_bytes) : element_size;
        out << '@';
        for (Number i = 0; i < n; ++i) {
            unsigned char c;
            if (!mem_read_byte(mem_section_list, &c, address + i)) {
                out << "???";
                break;
            }
            if ((attributes & ATTR_ZTERM) && c == 0) {
                out << " z";
                break;
            }
            out << hex_digits[c >> 4] << hex_digits[c & 15];
        }
    } else if (type == FT_DEF) {
        // Passes the depth on as it is, because print_instance lowers it for its fields.
        if (nested_def != nullptr)
            nested_def->print_instance(out, address, depth);
    } else {
        Number value;
        if (!fetch(&value, address)) {
            out << "???";
        } else {
            bool is_ptr = (attributes & ATTR_PTR) != 0;
            if (!is_ptr || show_pointer_values)
                print_number(out, value);
            if (is_ptr) {
                out << "->";
                // Looked up by name at each print, so a def that is added later is found. At depth
                // 0 the lookup is skipped and the name stands alone; an unknown name gets a
                // question mark. A zero pointer is followed only with the null attribute,
                // otherwise just the name appears.
                Defn* target = depth == 0 ? nullptr : find_defn(pointer_target_name);
                if (depth == 0)
                    out << pointer_target_name;
                else if (target == nullptr)
                    out << pointer_target_name << '?';
                else if (value != 0 || (attributes & ATTR_NULL))
                    target->print_instance(out, pointer_target(target, value, address), depth);
                else
                    out << pointer_target_name;
            }
        }
    }
    if (width != 0)
        fit_to_width(out_, scratch->str(), width);
}

void Field::print_value(std::ostream& out, Number address, int depth) const
{
    // A single element keeps its depth, whereas an array spends one level on its brackets.
    if (count == 1) {
        print_element(out, address, depth);
        return;
    }
    // At the depth limit an array shows its type and count and reads no memory.
    if (depth == 0) {
        print_type_and_count(out);
        return;
    }
    out << '[';
    // Elements beyond the cap are dropped without a mark, and a count of 0 prints empty brackets.
    Number n = count < Number(max_value_elements) ? count : Number(max_value_elements);
    for (Number i = 0; i < n && out; ++i) {
        if (i != 0)
            out << ',';
        print_element(out, address + i * element_size, depth - 1);
    }
    out << ']';
}

void Defn::print_instance(std::ostream& out, Number address, int depth) const
{
    if (depth == 0) {
        out << name;
        return;
    }
    out << '{';
    // Counts every field walked, also suppressed and invalid ones, so the cap bounds the work done
    // rather than the fields shown.
    int considered = 0;
    bool first = true;
    ListIterOf<Field> it(fields);
    for (Field* f = it.first(); f != nullptr && considered < max_value_fields && out; f = it.next(), ++considered) {
        if (f->attributes & ATTR_SUPPRESS)
            continue;
        // Checked at the field's own address and before the comma is written, so a skipped field
        // leaves no stray separator.
        if (!f->is_valid_at(address + f->offset))
            continue;
        if (!first)
            out << ',';
        first = false;
        f->print_value(out, address + f->offset, depth - 1);
    }
    out << '}';
}

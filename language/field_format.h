// Text of field types and values: a field's type written back in the syntax
// of the definitions language, and values read from target memory written by
// their display mode. Everything appends to a stream that the caller owns.
#pragma once

#include <cstdint>
#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

#include "foundation/number.h"
#include "foundation/string.h"

class Map;

// Switches the browser's keys and options change; read at every call.
extern std::uint32_t maplet_separator_bar;  // map values separate names with '|'
extern std::uint32_t show_pointer_values;   // a ptr field writes its own number first
extern std::uint32_t lj_long_form;          // a code lj value writes its whole chain

// Entry n is the character shown for the EBCDIC byte n.
extern const unsigned char ebcdic_to_ascii[256];

// Limits of one value text.
inline constexpr int max_value_elements = 250;
inline constexpr int max_value_fields = 250;
inline constexpr int max_buffer_characters = 498;
inline constexpr int max_buffer_hex_bytes = 249;

// A text that keeps only its first `limit` characters. Writing past them
// fails the stream, and the value printers stop at a failed stream, so the
// work of a value text is bounded by what is kept of it. A long text can be
// stopped from outside as well: after every limited_text_poll_interval
// characters `stop` is asked, and when it answers nonzero the text ends
// there and stopped() tells so. The text is kept in a string of its own, or
// appended to one the caller names, so that a long one is not copied.
inline constexpr std::size_t limited_text_poll_interval = std::size_t(1) << 16;

class LimitedTextBuffer : public std::streambuf {
public:
    explicit LimitedTextBuffer(std::size_t limit_, int (*stop_)() = nullptr, std::string* into = nullptr)
        : kept(into ? *into : own), start(kept.size()), limit(limit_), stop(stop_),
          next_poll(limited_text_poll_interval)
    {
    }
    const std::string& text() const { return kept; }
    bool stopped() const { return was_stopped; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    // Characters that may still be kept, once stop was asked when due.
    std::size_t room();

    std::string own;
    std::string& kept;
    std::size_t start;  // what kept held before this text
    std::size_t limit;
    int (*stop)();
    std::size_t next_poll;
    bool was_stopped = false;
};

class LimitedText : private LimitedTextBuffer, public std::ostream {
public:
    explicit LimitedText(std::size_t limit_, int (*stop_)() = nullptr, std::string* into = nullptr)
        : LimitedTextBuffer(limit_, stop_, into), std::ostream(static_cast<LimitedTextBuffer*>(this)) {}
    const std::string& str() const { return LimitedTextBuffer::text(); }
    using LimitedTextBuffer::stopped;
};

String escape_quotes(const String& text);

// "0" for zero, else "0x" and the digits without leading zeros.
void print_minimal_hex(std::ostream& out, Number value);

void print_map_value(std::ostream& out, const Map* map, Number value);
void print_symbolic_address(std::ostream& out, Number address);
void print_branch_chain(std::ostream& branch_out, bool* branch_found,
                        std::ostream& final_out, bool* final_found,
                        Number address, std::uint32_t attributes);
void print_code_lj(std::ostream& out, std::uint32_t attributes, Number value);
void print_code_glue(std::ostream& out, int type, Number value, std::uint32_t attributes);
void print_blanks(std::ostream& out, long count);

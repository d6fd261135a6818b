// What the options ask for, gathered in command-line order; the rest of
// start-up works from it. Also the ways start-up ends: the usage text and
// the one form of a fatal error.
#pragma once

#include <cstdint>

#include "foundation/number.h"

class Defn;
class Field;

inline constexpr int session_count = 10;
inline constexpr std::uint16_t all_sessions = (1u << session_count) - 1;
inline constexpr int max_preprocessor_symbols = 20;  // -D
inline constexpr int max_include_dirs = 20;          // -I
inline constexpr int highest_colour_scheme = 3;

// The texts point into the argument vector.
struct CommandLine {
    const char* ini_path = nullptr;
    const char* symbol_format = "arm";
    const char* preprocessor_symbols[max_preprocessor_symbols] = {};
    int preprocessor_symbol_count = 0;
    const char* include_dirs[max_include_dirs] = {};
    int include_dir_count = 0;
    std::int32_t width = 0;  // 0 keeps the screen's size
    std::int32_t height = 0;
    int restricted = 0;
    int print = 0;
    std::uint16_t print_set = 1;           // sessions that -p prints
    std::uint16_t print_selection = 1;     // what a later -p copies
    std::uint16_t session_selection = all_sessions;  // what -d, -a, -f set
    const char* dis_ext_name = nullptr;
    // Raised and lowered by the + and - of -v; never below 0 once scanned.
    int detail_increment = 0;

    // Settings of the browser's display, applied once scanning is done.
    std::int32_t colour_scheme = 0;
    std::int32_t show_address_column = 0;
    std::int32_t show_offset_column = 0;
    std::int32_t show_length_column = 0;
    std::int32_t show_index_column = 1;
    std::int32_t symbolic_addresses = 0;
    std::int32_t index_radix = 32;
    std::uint32_t lj_long_form = 0;

    // Per session: what the options name, then what start-up resolves.
    const char* defn_names[session_count];
    const char* field_names[session_count] = {};
    const char* address_texts[session_count];
    Defn* defns[session_count] = {};
    Field* fields[session_count] = {};
    Number addresses[session_count] = {};

    CommandLine()
    {
        for (int s = 0; s < session_count; ++s) {
            defn_names[s] = "main";
            address_texts[s] = "0";
        }
    }

    std::uint16_t detail() const { return std::uint16_t(detail_increment < 0 ? 0 : detail_increment); }
};

// Writes "zj: " and the formatted text to the error stream and ends the
// program with exit status 1.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the usage text to the error stream and ends with exit status 1.
[[noreturn]] void usage();

// The value of the option at argv[index]: the rest of that argument after
// the option letter, else the next argument (index moves to it); usage()
// when there is none.
const char* option_argument(int& index, int argc, char** argv);

// Acts on the options from argv[1] in order, up to "--" or the first
// argument that is not an option; returns the index of the first
// memory-section argument. Bad syntax calls usage(), bad values fatal_error().
int scan_options(CommandLine& cl, int argc, char** argv);

// The sessions first, first + 1, ... last, counting modulo session_count.
std::uint16_t session_range(unsigned first, unsigned last);

// An option's value as an expression: no '.', no def context, base 0,
// errors not shown. 1 with the value, else 0.
int evaluate_option_expression(const char* text, Number* result);

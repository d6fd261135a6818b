// The optional columns in front of every line that shows target memory
// (address, offset, length, index) and the address form of panel titles.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/number.h"

extern std::int32_t show_address_column;
extern std::int32_t show_offset_column;
extern std::int32_t show_length_column;
extern std::int32_t show_index_column;
extern std::int32_t symbolic_addresses;

// Index forms; the values are the radix the user picked.
enum IndexRadix : std::int32_t {
    INDEX_ASCII = 1,
    INDEX_EBCDIC = 2,
    INDEX_BINARY = 4,
    INDEX_OCTAL = 8,
    INDEX_DECIMAL = 16,
    INDEX_HEX = 32,
};
extern std::int32_t index_radix;

// Highest bit the binary index writes; widths follow max_lines.
extern std::uint32_t index_binary_mask;
extern const char* index_octal_format;
extern const char* index_decimal_format;
extern const char* index_hex_format;

// Each appends its column and " : " to out, or nothing when the column is off.
void format_address_column(std::string& out, Number address);
void format_offset_column(std::string& out, Number offset);
void format_length_column(std::string& out, Number length);
void format_index_column(std::string& out, std::int32_t index);

// Recomputes the index widths so that max_lines indices line up.
void update_index_formats();

// Appends the address as a title shows it: symbol, symbol+offset or hex.
void format_title_address(std::string& out, Number address);

// Copies name without leading and trailing blanks, at most max characters,
// NUL-terminated; out holds max + 1 characters.
void copy_trimmed_name(char* out, const char* name, int max);

// Names that panels keep: 50 characters and the NUL.
inline constexpr int panel_name_max = 50;

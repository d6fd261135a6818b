// The OS/2 console's own state, beside the console operations.
#pragma once

#include <cstdint>

extern std::int32_t output_row;
extern std::int32_t output_column;
extern std::uint8_t attribute_byte;
extern std::uint16_t blank_cell;  // a space in attribute_byte: the fill of every clear
extern std::int32_t console_is_open;

std::int32_t console_set_text_mode(std::int32_t columns, std::int32_t rows);

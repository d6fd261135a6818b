// The DOS console's own state and steps, beside the console operations.
#pragma once

#include <cstdint>

extern std::int32_t output_column;
extern std::int32_t output_row;
extern std::uint16_t cell_attribute;  // attribute << 8: a cell is code + this
extern unsigned char* video_cells;     // the current mode's first cell
extern std::int32_t last_row_start;
extern std::int32_t cursor_type;
extern std::int32_t cursor_shape_scheme;
extern std::int32_t enhanced_keyboard;
extern std::int32_t console_is_open;

void console_move_cells(std::int32_t from, std::int32_t to, std::int32_t count);
void console_fill_cells(std::int32_t first, std::uint16_t value, std::int32_t count);
void console_bios_cursor_shape(std::int32_t start, std::int32_t end);
void console_bios_cursor_position(std::int32_t column, std::int32_t row);
void console_detect_enhanced_keyboard();

// The text screen and keyboard as every part of zj sees them. Each program
// links exactly one implementation (its host layer); tests link the
// in-memory console of tests/support.
#pragma once

#include <cstdint>
#include <string>

extern std::int32_t console_columns;
extern std::int32_t console_rows;
extern volatile std::int32_t console_break_flag;

// Cursor types.
enum : std::int32_t {
    CURSOR_BLOCK = 0,
    CURSOR_UNDERLINE = 1,
    CURSOR_HALF = 2,
    CURSOR_HIDDEN = 3,
};

std::int32_t console_open(std::int32_t flags, std::int32_t columns, std::int32_t rows);
void console_close();
void console_goto(std::int32_t column, std::int32_t row);
void console_goto_row(std::int32_t row);
void console_set_attribute(std::int32_t attribute);
void console_put_string(const char* text);
void console_put_char(std::int32_t code);
void console_tty_string(const char* text);
void console_tty_char(std::int32_t code);
void console_clear_to_eol();
void console_clear_screen();
void console_set_cursor_type(std::int32_t type);
void console_flush();
void console_beep();
std::int32_t console_displayable(std::int32_t code);
std::int32_t console_read_key();
std::int32_t console_break_pressed();
// For work that a break stops, as it starts: a break that came before is
// forgotten, and a break key typed before it that is also a key stays the
// key it was typed as.
void console_forget_break();
// Makes all output visible, then waits that many milliseconds taking no
// key; a change of the screen behind the console (a resized terminal) is
// shown at once.
void console_pause(std::uint32_t milliseconds);

// Text typed at the console, in its code page, as the system takes it for
// a file name or a command; and a name from the system as the console
// shows it. Both need no open console.
std::string console_text_to_system(const char* text);
std::string console_text_from_system(const char* text);

// The movement a tty control code makes (Backspace, Tab, line feed,
// carriage return) on a screen of that many columns; false for any other
// code, which is written as a cell. Shared by the hosts' console_tty_char.
bool console_tty_move(std::int32_t code, std::int32_t columns, std::int32_t& column, std::int32_t& row);

// Provided by both hosts; nothing in zj calls them.
void console_home();
void console_insert_line();
void console_delete_line();
void console_read_cells(std::int32_t column, std::int32_t row, std::int32_t count, unsigned char* cells);
void console_write_cells(std::int32_t column, std::int32_t row, std::int32_t count, const unsigned char* cells);
std::int32_t console_poll_key();

// Key codes of keys without a character: BIOS scan code << 8.
namespace key {
inline constexpr std::int32_t ctrl_c = 3, backspace = 8, tab = 9, enter = 13, esc = 27, ctrl_backspace = 127;
inline constexpr std::int32_t up = 0x4800, down = 0x5000, left = 0x4B00, right = 0x4D00;
inline constexpr std::int32_t home = 0x4700, end = 0x4F00, pgup = 0x4900, pgdn = 0x5100;
inline constexpr std::int32_t insert = 0x5200, del = 0x5300;
inline constexpr std::int32_t f1 = 0x3B00, f2 = 0x3C00, f3 = 0x3D00, f4 = 0x3E00, f5 = 0x3F00,
                              f6 = 0x4000, f7 = 0x4100, f8 = 0x4200, f9 = 0x4300, f10 = 0x4400,
                              f11 = 0x8500, f12 = 0x8600;
}  // namespace key

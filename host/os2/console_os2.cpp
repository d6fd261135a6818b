// The OS/2 console is not built yet: console_open refuses, so the browser
// stops at once, while print mode and the break poll work as they should.
#include "foundation/console.h"

std::int32_t console_columns = 0;
std::int32_t console_rows = 0;
volatile std::int32_t console_break_flag = 0;

std::int32_t console_open(std::int32_t, std::int32_t, std::int32_t) { return 0; }
void console_close() {}
void console_goto(std::int32_t, std::int32_t) {}
void console_goto_row(std::int32_t) {}
void console_set_attribute(std::int32_t) {}
void console_put_string(const char*) {}
void console_put_char(std::int32_t) {}
void console_tty_string(const char*) {}
void console_tty_char(std::int32_t) {}
void console_clear_to_eol() {}
void console_clear_screen() {}
void console_set_cursor_type(std::int32_t) {}
void console_flush() {}
void console_beep() {}
std::int32_t console_displayable(std::int32_t code) { return code != 0 ? 1 : 0; }
// No console is ever open, so no key can come; 0 is never a key, so a
// caller that waits gets Esc and backs out.
std::int32_t console_read_key() { return 27; }
std::int32_t console_break_pressed() {
    if (console_break_flag == 0) return 0;
    console_break_flag = 0;
    return 1;
}
void console_home() {}
void console_insert_line() {}
void console_delete_line() {}
void console_read_cells(std::int32_t, std::int32_t, std::int32_t count, unsigned char* cells) {
    for (std::int32_t i = 0; i < 2 * count; ++i) cells[i] = 0;
}
void console_write_cells(std::int32_t, std::int32_t, std::int32_t, const unsigned char*) {}
std::int32_t console_poll_key() { return 0; }

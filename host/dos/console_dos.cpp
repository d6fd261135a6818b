// The console on a PC: cells straight into text video memory, the cursor
// and keys through the BIOS, Ctrl-C and Ctrl-Break as the break flag.
#include <csignal>
#include <cstring>
#include <new>

#include "foundation/console.h"
#include "foundation/removed_at_end.h"
#include "foundation/shell.h"
#include "host/dos/console_dos.h"
#include "host/dos/text_modes.h"
#include "platform/cp437.h"
#include "platform/pc.h"
#include "platform/terminal.h"

std::int32_t console_columns = 0;
std::int32_t console_rows = 0;
// Volatile because the signal handlers set it while the main program polls it in
// console_break_pressed.
volatile std::int32_t console_break_flag = 0;

// Where the next character goes. It may lie outside the screen: the drawing routines check it
// before they touch memory, and it keeps moving while the cursor is hidden.
std::int32_t output_column = 0;
std::int32_t output_row = 0;
// The attribute already stands in the high byte, so adding a character code gives a whole cell:
// 0x0700 + 0x41 is 0x0741, an A in attribute 7.
std::uint16_t cell_attribute = 0x0700;
unsigned char* video_cells = nullptr;
// Index of the first cell of the bottom row, in cells and not bytes: 1920 on an 80x25 screen.
std::int32_t last_row_start = 0;
std::int32_t cursor_type = CURSOR_HIDDEN;
std::int32_t cursor_shape_scheme = 1;
std::int32_t enhanced_keyboard = 0;
std::int32_t console_is_open = 0;

namespace {

// The state found at open, which console_close puts back.
std::int32_t initial_columns = 0, initial_rows = 0, initial_colour = 0;
std::uint16_t* saved_screen = nullptr;
std::int32_t saved_cursor_column = 0, saved_cursor_row = 0, saved_cursor_start = 0, saved_cursor_end = 0;
struct sigaction saved_interrupt_action, saved_break_action;
bool interrupt_action_saved = false, break_action_saved = false;

// Cursor scan lines, a column per scheme: mono 8x14, 8x8 colour, EGA 8x8.
constexpr std::int32_t half_starts[3] = {6, 4, 2};
constexpr std::int32_t underline_starts[3] = {12, 6, 4};
constexpr std::int32_t shape_ends[3] = {12, 7, 7};

// Below every mode of the table; a taller user's mode parks below its own
// last row instead, so the hidden cursor never shows on the screen.
constexpr std::int32_t cursor_park_row = 60;

std::int32_t cell_count() { return console_columns * console_rows; }

// Does not check n, so callers must keep it within 0 to cell_count() - 1. A cell takes two bytes,
// hence the doubled offset.
void store_cell(std::int32_t n, std::uint16_t value) { std::memcpy(video_cells + 2 * n, &value, 2); }

// Registers that are not passed go in as zero, and the result holds what the interrupt left in
// them.
PcRegs bios(int interrupt, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    PcRegs r{};
    r.x.ax = ax;
    r.x.bx = bx;
    r.x.cx = cx;
    r.x.dx = dx;
    pc_int86(interrupt, &r, &r);
    return r;
}

// Only sets the flag, and leaves the rest to the next poll. Where signal() is one-shot the handler
// must be installed again each time, or the next Ctrl-C would take the default action.
void on_interrupt_signal(int) {
    console_break_flag = 1;
    std::signal(SIGINT, on_interrupt_signal);
}

void on_break_signal(int) {
    console_break_flag = 1;
    std::signal(SIGBREAK, on_break_signal);
}

// Ignore the signal; unless it was ignored already, take it with handler.
void take_signal(int signal, void (*handler)(int), struct sigaction* saved, bool* was_saved) {
    // Ignoring first both fetches the old action and leaves no moment in which a signal could
    // still reach it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    *was_saved = sigaction(signal, &ignore, saved) == 0;
    if (*was_saved && saved->sa_handler != SIG_IGN) {
        struct sigaction mine {};
        mine.sa_handler = handler;
        sigemptyset(&mine.sa_mask);
        sigaction(signal, &mine, nullptr);
    }
}

void give_back_signal(int signal, const struct sigaction* saved, bool* was_saved) {
    // Only an action that was really saved goes back; clearing was_saved then makes a second call
    // do nothing.
    if (*was_saved) sigaction(signal, saved, nullptr);
    *was_saved = false;
}

// Plain keys become their character, others the scan code times 256: 0x1E61 gives 0x61, and 0x3B00
// (F1) stays 0x3B00.
std::int32_t key_from_word(std::uint16_t ax, bool enhanced) {
    std::int32_t al = ax & 0xFF, ah = ax >> 8;
    if (al == 0) return ah << 8;
    // With scan code 0 this is the character 0xE0 itself. With any other scan code 0xE0 marks a
    // grey key, so the grey Up arrow 0x48E0 gives 0x4800, the same as the keypad's.
    if (enhanced && ax == 0x00E0) return 0xE0;
    if (enhanced && al == 0xE0) return ah << 8;
    return al;
}

int keyboard_hold() { return pc_keyboard_hold() ? 1 : 0; }
int keyboard_read_answer() { return pc_keyboard_read_answer() ? 1 : 0; }
// After a command the keys go on to the PC's keyboard, not the terminal's
// line editing.
const ShellKeyboard pc_shell_keyboard = {keyboard_hold, keyboard_read_answer};

// Every failure in console_open after pc_screen_take goes through here. Saved_screen may still be
// null, which delete[] accepts. The signals are not taken until the last failure is past, so they
// need no undoing.
void fail_open() {
    delete[] saved_screen;
    saved_screen = nullptr;
    pc_screen_give_back();
}

}  // namespace

// Copies in ascending order, so overlapping ranges come out right only when to is below from. That
// suits console_delete_line; console_insert_line moves one row at a time instead.
void console_move_cells(std::int32_t from, std::int32_t to, std::int32_t count) {
    std::int32_t limit = cell_count();
    if (from < 0 || to < 0 || count <= 0) return;
    // Both ranges are cut at the end of the screen: from 1990 of 2000 cells, a count of 80 becomes
    // 10. A start beyond the end makes count negative and the loop does nothing.
    if (from + count > limit) count = limit - from;
    if (to + count > limit) count = limit - to;
    for (std::int32_t i = 0; i < count; ++i) std::memcpy(video_cells + 2 * (to + i), video_cells + 2 * (from + i), 2);
}

void console_fill_cells(std::int32_t first, std::uint16_t value, std::int32_t count) {
    if (first < 0) {
        // The part before the screen is taken off the count: first -5 with count 10 fills cells 0
        // to 4.
        count += first;
        first = 0;
    }
    if (first + count > cell_count()) count = cell_count() - first;
    for (std::int32_t i = 0; i < count; ++i) store_cell(first + i, value);
}

void console_bios_cursor_shape(std::int32_t start, std::int32_t end) {
    // The start line goes in the high byte of CX and the end line in the low one, so 6 and 7 give
    // 0x0607.
    bios(0x10, 0x0100, 0, static_cast<std::uint16_t>((start & 0xFF) << 8 | (end & 0xFF)));
}

void console_bios_cursor_position(std::int32_t column, std::int32_t row) {
    // A hidden cursor is merely parked below the screen, so moving it here would show it again.
    // Console_set_cursor_type places it once it is shown.
    if (cursor_type == CURSOR_HIDDEN) return;
    bios(0x10, 0x0200, 0, 0, static_cast<std::uint16_t>((row & 0xFF) << 8 | (column & 0xFF)));
}

void console_detect_enhanced_keyboard() {
    std::uint8_t first = bios(0x16, 0x0200).h.al;
    std::uint8_t second = bios(0x16, static_cast<std::uint16_t>(0x0200 | static_cast<std::uint8_t>(~first))).h.al;
    enhanced_keyboard = second == first ? 1 : 0;
}

std::int32_t console_open(std::int32_t flags, std::int32_t columns, std::int32_t rows) {
    if (console_is_open) console_close();
    // Without a terminal nobody could see the screen or type a key, and a
    // screen larger than the terminal would be drawn outside it.
    if (!pc_screen_take(columns, rows)) return 0;
    // A signal that ends the program on this screen takes its own files.
    terminal_set_ending_work(remove_held_file);
    adapter_class = console_adapter_class();
    if (!console_current_mode_size(&initial_columns, &initial_rows, &initial_colour)) {
        if (flags & 1) return fail_open(), 0;
        initial_columns = 80;
        initial_rows = 25;
        initial_colour = 1;
        if (!console_set_text_mode(80, 25, 1)) return fail_open(), 0;
    }

    std::uint32_t initial_memory = console_video_memory();
    if (initial_memory == 0) return fail_open(), 0;
    std::int32_t saved_cells = initial_columns * initial_rows;
    saved_screen = new (std::nothrow) std::uint16_t[saved_cells];
    if (!saved_screen) return fail_open(), 0;
    std::memcpy(saved_screen, pc_flat_pointer(initial_memory), 2 * static_cast<std::size_t>(saved_cells));

    PcRegs cursor = bios(0x10, 0x0300);
    saved_cursor_column = cursor.h.dl;
    saved_cursor_row = cursor.h.dh;
    saved_cursor_start = cursor.h.ch;
    saved_cursor_end = cursor.h.cl;

    console_columns = columns != 0 ? columns : initial_columns;
    console_rows = rows != 0 ? rows : initial_rows;
    if (console_columns != initial_columns || console_rows != initial_rows || initial_colour == 0) {
        if (!console_set_text_mode(console_columns, console_rows, 1)) return fail_open(), 0;
    }

    std::uint32_t memory = console_video_memory();
    if (memory == 0) return fail_open(), 0;
    video_cells = pc_flat_pointer(memory);
    last_row_start = (console_rows - 1) * console_columns;

    console_detect_enhanced_keyboard();
    take_signal(SIGINT, on_interrupt_signal, &saved_interrupt_action, &interrupt_action_saved);
    take_signal(SIGBREAK, on_break_signal, &saved_break_action, &break_action_saved);

    if (console_bios_video_mode() == 7) cursor_shape_scheme = 0;
    else if (adapter_class == ADAPTER_EGA && console_rows != initial_rows)
        cursor_shape_scheme = console_rows == 25 ? 0 : 2;
    else cursor_shape_scheme = 1;

    // As at the first open, so that the block cursor is set on every open:
    // close leaves cursor_type 0, which would make this call do nothing.
    cursor_type = CURSOR_HIDDEN;
    console_set_cursor_type(CURSOR_BLOCK);
    console_set_attribute(0x07);
    console_clear_screen();
    console_is_open = 1;
    set_shell_keyboard(&pc_shell_keyboard);
    return 1;
}

void console_close() {
    if (!console_is_open) return;
    // The mode comes first and the saved cells after it, because setting a mode clears the screen.
    if (console_columns != initial_columns || console_rows != initial_rows)
        console_set_text_mode(initial_columns, initial_rows, initial_colour);
    if (std::uint32_t memory = console_video_memory())
        std::memcpy(pc_flat_pointer(memory), saved_screen, 2 * static_cast<std::size_t>(initial_columns * initial_rows));
    delete[] saved_screen;
    saved_screen = nullptr;
    // Lifts the hidden state, in which the next call would leave the cursor parked instead of
    // returning it to the user's place.
    cursor_type = CURSOR_BLOCK;
    console_bios_cursor_position(saved_cursor_column, saved_cursor_row);
    console_bios_cursor_shape(saved_cursor_start, saved_cursor_end);
    // The user's own dispositions come back, not the defaults: a shell that
    // ignored Ctrl-C must go on ignoring it.
    give_back_signal(SIGINT, &saved_interrupt_action, &interrupt_action_saved);
    give_back_signal(SIGBREAK, &saved_break_action, &break_action_saved);
    console_is_open = 0;
    pc_screen_give_back();
}

void console_goto(std::int32_t column, std::int32_t row) {
    output_column = column;
    output_row = row;
    console_bios_cursor_position(output_column, output_row);
}

void console_goto_row(std::int32_t row) { console_goto(0, row); }
void console_home() { console_goto(0, 0); }

void console_set_attribute(std::int32_t attribute) {
    cell_attribute = static_cast<std::uint16_t>((attribute & 0xFF) << 8);
}

namespace {
// Writes past the last row or column are dropped: they must never reach
// memory outside the screen.
void put_cell(std::int32_t code) {
    // The position advances even when the cell is dropped, so text that starts left of the screen
    // appears from column 0 on.
    if (output_column >= 0 && output_column < console_columns && output_row >= 0 && output_row < console_rows)
        store_cell(output_row * console_columns + output_column,
                   static_cast<std::uint16_t>((code & 0xFF) + cell_attribute));
    // After column 79 of 80 comes column 0 of the next row. Nothing scrolls: past the bottom row
    // further characters are dropped until the position is set again.
    if (++output_column == console_columns) {
        output_column = 0;
        ++output_row;
    }
}
}  // namespace

void console_put_char(std::int32_t code) {
    put_cell(code);
    console_bios_cursor_position(output_column, output_row);
}

void console_put_string(const char* text) {
    // The cursor is moved once after the whole string, which saves a BIOS call for each character.
    for (; *text; ++text) put_cell(static_cast<unsigned char>(*text));
    console_bios_cursor_position(output_column, output_row);
}

void console_tty_char(std::int32_t code) {
    // When console_tty_move answers nonzero, no cell is drawn and only the cursor is updated.
    if (!console_tty_move(code, console_columns, output_column, output_row)) {
        console_put_char(code);
        return;
    }
    console_bios_cursor_position(output_column, output_row);
}

void console_tty_string(const char* text) {
    for (; *text; ++text) console_tty_char(static_cast<unsigned char>(*text));
}

void console_clear_to_eol() {
    if (output_row < 0 || output_row >= console_rows || output_column >= console_columns) return;
    std::int32_t column = output_column < 0 ? 0 : output_column;
    // 0x20 is a space, so the cleared cells take the current attribute. The output position stays
    // as it is.
    console_fill_cells(output_row * console_columns + column, static_cast<std::uint16_t>(cell_attribute + 0x20),
                       console_columns - column);
}

void console_clear_screen() {
    console_fill_cells(0, static_cast<std::uint16_t>(cell_attribute + 0x20), cell_count());
    output_column = 0;
    output_row = 0;
    console_bios_cursor_position(0, 0);
}

void console_insert_line() {
    if (output_row < 0 || output_row >= console_rows) return;
    // Runs from the bottom up, so each row is copied down before it is overwritten; the old bottom
    // row is lost.
    for (std::int32_t row = console_rows - 1; row > output_row; --row)
        console_move_cells((row - 1) * console_columns, row * console_columns, console_columns);
    console_fill_cells(output_row * console_columns, static_cast<std::uint16_t>(cell_attribute + 0x20),
                       console_columns);
}

void console_delete_line() {
    if (output_row < 0 || output_row >= console_rows) return;
    // The count covers the rows below the current one: on row 22 of 80x25 it is 1920 - 1760 = 160
    // cells, two rows. On the bottom row it is 0 and only the fill remains.
    console_move_cells((output_row + 1) * console_columns, output_row * console_columns,
                       last_row_start - output_row * console_columns);
    console_fill_cells(last_row_start, static_cast<std::uint16_t>(cell_attribute + 0x20), console_columns);
}

// The caller's buffer must hold two bytes per cell. Cells off the screen read as zeros, and a run
// that passes the right edge goes on in the next row.
void console_read_cells(std::int32_t column, std::int32_t row, std::int32_t count, unsigned char* cells) {
    std::int32_t first = row * console_columns + column;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t n = first + i;
        if (n >= 0 && n < cell_count()) std::memcpy(cells + 2 * i, video_cells + 2 * n, 2);
        else cells[2 * i] = cells[2 * i + 1] = 0;
    }
}

void console_write_cells(std::int32_t column, std::int32_t row, std::int32_t count, const unsigned char* cells) {
    std::int32_t first = row * console_columns + column;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t n = first + i;
        // Cells off the screen are skipped, but their place in the buffer still counts, so the
        // rest land where they belong.
        if (n >= 0 && n < cell_count()) std::memcpy(video_cells + 2 * n, cells + 2 * i, 2);
    }
}

void console_set_cursor_type(std::int32_t type) {
    if (type == cursor_type) return;
    std::int32_t previous = cursor_type;
    if (type == CURSOR_HIDDEN) {
        // Parked before cursor_type changes, since a hidden type would turn this call into
        // nothing. A 50-row screen parks at row 60, a 66-row one at 66, just below its last row
        // 65.
        console_bios_cursor_position(0, console_rows > cursor_park_row ? console_rows : cursor_park_row);
        cursor_type = CURSOR_HIDDEN;
        return;
    }
    std::int32_t s = cursor_shape_scheme;
    if (type == CURSOR_BLOCK) console_bios_cursor_shape(0, shape_ends[s]);
    else if (type == CURSOR_UNDERLINE) console_bios_cursor_shape(underline_starts[s], shape_ends[s]);
    else if (type == CURSOR_HALF) console_bios_cursor_shape(half_starts[s], shape_ends[s]);
    // Must be set before the next line, which would do nothing while the type is still hidden.
    cursor_type = type;
    if (previous == CURSOR_HIDDEN) console_bios_cursor_position(output_column, output_row);
}

// The PC's screen is its video memory; behind it a terminal must be told.
void console_flush() { pc_screen_show(); }

// BIOS teletype output of character 7, the bell.
void console_beep() { bios(0x10, 0x0E07); }

// Code page 437 has a glyph even for the control codes, so only 0 is refused.
std::int32_t console_displayable(std::int32_t code) { return code != 0 ? 1 : 0; }

// The console shows code page 437 on a system that names files in the
// locale's encoding.
std::string console_text_to_system(const char* text) { return cp437_to_locale(text); }
std::string console_text_from_system(const char* text) { return cp437_from_locale(text); }

std::int32_t console_read_key() {
    // The older BIOS read leaves out the keys that only enhanced keyboards have, so the newer one
    // is used where it was detected.
    std::uint16_t function = enhanced_keyboard ? 0x1000 : 0x0000;
    for (;;) {
        std::uint16_t ax = bios(0x16, function).x.ax;
        // A zero word carries no key and is read past; 0 is also what console_poll_key returns for
        // no key.
        if (ax != 0) return key_from_word(ax, enhanced_keyboard != 0);
    }
}

// Returns the waiting key without removing it, so console_read_key gets the same one next.
std::int32_t console_poll_key() {
    std::uint16_t peek = enhanced_keyboard ? 0x1100 : 0x0100;
    std::uint16_t take = enhanced_keyboard ? 0x1000 : 0x0000;
    for (;;) {
        PcRegs r = bios(0x16, peek);
        if (r.x.flags & pc_zero_flag) return 0;
        if (r.x.ax != 0) return key_from_word(r.x.ax, enhanced_keyboard != 0);
        // A zero word has to be taken out of the queue, or the next peek would find it again and
        // the loop would never end.
        bios(0x16, take);
    }
}

void console_forget_break() {
    // A Ctrl-C that waits was typed before the work: it pages, as typed.
    pc_keep_break_keys();
    console_break_flag = 0;
}

void console_pause(std::uint32_t milliseconds) { pc_screen_pause(milliseconds); }

std::int32_t console_break_pressed() {
    // Comes before the test of the flag, so that a break raised during this call is reported at
    // once.
    pc_keyboard_interrupt();
    if (console_break_flag == 0) return 0;
    // Cleared so that one break is reported once; several since the last poll count as one.
    console_break_flag = 0;
    // As DOS's own break check does: the Ctrl-C that raised the break is
    // read away, so it does not come again as key 3.
    pc_take_break_key();
    return 1;
}

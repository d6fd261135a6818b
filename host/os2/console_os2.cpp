// The console on OS/2: cells through the video services, keys through the
// keyboard services in binary mode (Ctrl-C is a key), Ctrl-Break as the
// break flag.
#include "host/os2/console_os2.h"

#include <csignal>
#include <new>

#include "foundation/console.h"
#include "foundation/removed_at_end.h"
#include "foundation/shell.h"
#include "platform/cp437.h"
#include "platform/os2_kbd.h"
#include "platform/os2_session.h"
#include "platform/os2_vio.h"
#include "platform/terminal.h"

std::int32_t console_columns = 0;
std::int32_t console_rows = 0;
// Set by the signal handler and cleared by console_break_pressed; volatile makes each test read it
// afresh.
volatile std::int32_t console_break_flag = 0;

std::int32_t output_row = 0;
std::int32_t output_column = 0;
std::uint8_t attribute_byte = 0x07;
// Always the current attribute with a space: console_set_attribute changes both together, so
// cleared areas match new text.
std::uint16_t blank_cell = 0x0720;
std::int32_t console_is_open = 0;

namespace {

constexpr HVIO screen = 0;
constexpr HKBD keyboard = 0;

// Shared by reading and polling, so each call overwrites the previous key.
KbdKeyInfo key_info;
const char bell_char = 0x07;
// Only columns and rows change between requests; the other fields stay as set here.
VioModeInfo set_mode_record = {vio_mode_info_length, 1, 4, 0, 0};

// Also the source of the initial size, so it must stay untouched from console_open until
// console_close has restored the screen.
VioModeInfo saved_mode;
std::uint16_t saved_cursor_row = 0, saved_cursor_column = 0;
VioCursorInfo saved_cursor_info;
// Owned here: allocated by console_open, freed by console_close or by a failed mode switch.
unsigned char* saved_screen = nullptr;
KbdStatus saved_keyboard_status;
struct sigaction saved_break_action;
bool break_action_saved = false;

std::int32_t initial_columns() { return saved_mode.columns; }
std::int32_t initial_rows() { return saved_mode.rows; }

// The fill cell as the video services take it: character, then attribute.
struct BlankCell {
    unsigned char bytes[2];
};
// Shifting fixes the byte order on any machine: 0x0720 becomes 20h, 07h.
BlankCell blank() { return {{static_cast<unsigned char>(blank_cell & 0xFF), static_cast<unsigned char>(blank_cell >> 8)}}; }

void set_cursor() {
    VioSetCurPos(static_cast<std::uint16_t>(output_row), static_cast<std::uint16_t>(output_column), screen);
}

int keyboard_hold() { return os2_keyboard_hold() ? 1 : 0; }
int keyboard_read_answer() { return os2_keyboard_read_answer() ? 1 : 0; }
// After a command the keys go on to the session's keyboard, not the
// terminal's line editing.
const ShellKeyboard session_shell_keyboard = {keyboard_hold, keyboard_read_answer};

// The handler installs itself again because some systems reset a signal to its default on
// delivery, and a second Ctrl-Break would then end the program.
void console_on_break_signal(int) {
    console_break_flag = 1;
    std::signal(SIGBREAK, console_on_break_signal);
}

// Keys without a character are told apart by scan code in the high byte: F1 (scan 3Bh) gives
// 3B00h, while "a" gives 61h. A character E0h counts as such a prefix only when a scan code comes
// with it.
std::int32_t key_code(const KbdKeyInfo& k) {
    if (k.scan == 0) return k.character;
    if (k.character == 0 || k.character == 0xE0) return k.scan << 8;
    return k.character;
}

// The video call does not move the cursor, so the position is advanced here. Only one line end is
// handled: 5 characters from column 78 of 80 end at column 3 of the next row.
void write_text(const char* text, std::int32_t length) {
    VioWrtCharStrAtt(text, static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(output_row),
                     static_cast<std::uint16_t>(output_column), &attribute_byte, screen);
    output_column += length;
    if (output_column >= console_columns) {
        output_column -= console_columns;
        ++output_row;
    }
    set_cursor();
}

}  // namespace

std::int32_t console_set_text_mode(std::int32_t columns, std::int32_t rows) {
    set_mode_record.columns = static_cast<std::uint16_t>(columns);
    set_mode_record.rows = static_cast<std::uint16_t>(rows);
    return VioSetMode(&set_mode_record, screen) == 0 ? 1 : 0;
}

std::int32_t console_open(std::int32_t, std::int32_t columns, std::int32_t rows) {
    // A second open would save the console's own screen as the user's.
    if (console_is_open) console_close();
    // Without a terminal nobody could see the screen or type a key.
    if (!os2_screen_take()) return 0;
    // A signal that ends the program on this screen takes its own files.
    terminal_set_ending_work(remove_held_file);
    saved_mode = VioModeInfo{};
    saved_mode.length = vio_mode_info_length;
    if (VioGetMode(&saved_mode, screen) != 0) {
        os2_screen_give_back();
        return 0;
    }
    VioGetCurPos(&saved_cursor_row, &saved_cursor_column, screen);

    std::int32_t row_bytes = 2 * initial_columns();
    saved_screen = new (std::nothrow) unsigned char[static_cast<std::size_t>(row_bytes) * initial_rows()];
    if (!saved_screen) {
        os2_screen_give_back();
        return 0;
    }
    for (std::int32_t row = 0; row < initial_rows(); ++row) {
        std::uint16_t length = static_cast<std::uint16_t>(row_bytes);
        VioReadCellStr(saved_screen + static_cast<std::size_t>(row) * row_bytes, &length,
                       static_cast<std::uint16_t>(row), 0, screen);
    }
    VioGetCurType(&saved_cursor_info, screen);

    console_columns = columns != 0 ? columns : initial_columns();
    console_rows = rows != 0 ? rows : initial_rows();
    if (console_columns != initial_columns() || console_rows != initial_rows()) {
        if (!console_set_text_mode(console_columns, console_rows)) {
            delete[] saved_screen;
            saved_screen = nullptr;
            console_columns = initial_columns();
            console_rows = initial_rows();
            os2_screen_give_back();
            return 0;
        }
    }

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    break_action_saved = sigaction(SIGBREAK, &ignore, &saved_break_action) == 0;
    if (break_action_saved && saved_break_action.sa_handler != SIG_IGN) std::signal(SIGBREAK, console_on_break_signal);

    console_set_cursor_type(CURSOR_BLOCK);
    console_set_attribute(0x07);
    console_clear_screen();

    saved_keyboard_status = KbdStatus{};
    saved_keyboard_status.length = kbd_status_length;
    KbdGetStatus(&saved_keyboard_status, keyboard);
    KbdStatus raw = saved_keyboard_status;
    raw.mask = static_cast<std::uint16_t>((raw.mask & ~(kbd_echo_on | kbd_ascii)) | kbd_echo_off | kbd_binary);
    KbdSetStatus(&raw, keyboard);

    console_is_open = 1;
    set_shell_keyboard(&session_shell_keyboard);
    return 1;
}

void console_close() {
    // Makes a repeated close harmless: the saved cells are already gone by then.
    if (!console_is_open) return;
    VioSetCurType(&saved_cursor_info, screen);
    // The mode comes back before the cells, which were saved at the original width.
    if (console_columns != initial_columns() || console_rows != initial_rows()) VioSetMode(&saved_mode, screen);
    std::int32_t row_bytes = 2 * initial_columns();
    for (std::int32_t row = 0; row < initial_rows(); ++row)
        VioWrtCellStr(saved_screen + static_cast<std::size_t>(row) * row_bytes, static_cast<std::uint16_t>(row_bytes),
                      static_cast<std::uint16_t>(row), 0, screen);
    delete[] saved_screen;
    saved_screen = nullptr;
    VioSetCurPos(saved_cursor_row, saved_cursor_column, screen);
    KbdSetStatus(&saved_keyboard_status, keyboard);
    // The user's own disposition comes back, not the default: a shell that
    // ignored Ctrl-Break must go on ignoring it.
    if (break_action_saved) sigaction(SIGBREAK, &saved_break_action, nullptr);
    break_action_saved = false;
    console_is_open = 0;
    os2_screen_give_back();
}

void console_goto(std::int32_t column, std::int32_t row) {
    output_column = column;
    output_row = row;
    set_cursor();
}

void console_goto_row(std::int32_t row) { console_goto(0, row); }
void console_home() { console_goto(0, 0); }

// Only the low 8 bits count: 0x1F makes the blank cell 0x1F20. Cells already on the screen keep
// their colours.
void console_set_attribute(std::int32_t attribute) {
    attribute_byte = static_cast<std::uint8_t>(attribute);
    blank_cell = static_cast<std::uint16_t>(attribute_byte * 256 + 0x20);
}

// Bytes are written as glyphs; control codes act only through console_tty_char.
void console_put_string(const char* text) {
    std::int32_t length = 0;
    while (text[length]) ++length;
    write_text(text, length);
}

void console_put_char(std::int32_t code) {
    const char c = static_cast<char>(code);
    write_text(&c, 1);
}

void console_tty_char(std::int32_t code) {
    // A zero result means a character to print; otherwise only the cursor has to follow the
    // position.
    if (!console_tty_move(code, console_columns, output_column, output_row)) {
        console_put_char(code);
        return;
    }
    set_cursor();
}

void console_tty_string(const char* text) {
    // The cast keeps bytes above 7Fh as 128 to 255 where char is signed.
    for (; *text; ++text) console_tty_char(static_cast<unsigned char>(*text));
}

void console_clear_to_eol() {
    BlankCell b = blank();
    // Scrolling a one-row area by one line blanks it from the cursor to the right edge without
    // moving the cursor.
    VioScrollUp(static_cast<std::uint16_t>(output_row), static_cast<std::uint16_t>(output_column),
                static_cast<std::uint16_t>(output_row), static_cast<std::uint16_t>(console_columns - 1), 1, b.bytes,
                screen);
}

void console_clear_screen() {
    BlankCell b = blank();
    // Scrolling by the full height leaves only blank cells.
    VioScrollDn(0, 0, static_cast<std::uint16_t>(console_rows - 1), static_cast<std::uint16_t>(console_columns - 1),
                static_cast<std::uint16_t>(console_rows), b.bytes, screen);
    output_row = 0;
    output_column = 0;
    set_cursor();
}

void console_insert_line() {
    BlankCell b = blank();
    // The rows from the cursor's down move one lower, and the last row is lost.
    VioScrollDn(static_cast<std::uint16_t>(output_row), 0, static_cast<std::uint16_t>(console_rows - 1),
                static_cast<std::uint16_t>(console_columns - 1), 1, b.bytes, screen);
}

void console_delete_line() {
    BlankCell b = blank();
    VioScrollUp(static_cast<std::uint16_t>(output_row), 0, static_cast<std::uint16_t>(console_rows - 1),
                static_cast<std::uint16_t>(console_columns - 1), 1, b.bytes, screen);
}

void console_read_cells(std::int32_t column, std::int32_t row, std::int32_t count, unsigned char* cells) {
    // Each cell is two bytes, so the buffer must hold count * 2.
    std::uint16_t length = static_cast<std::uint16_t>(count * 2);
    VioReadCellStr(cells, &length, static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column), screen);
}

void console_write_cells(std::int32_t column, std::int32_t row, std::int32_t count, const unsigned char* cells) {
    VioWrtCellStr(cells, static_cast<std::uint16_t>(count * 2), static_cast<std::uint16_t>(row),
                  static_cast<std::uint16_t>(column), screen);
}

void console_set_cursor_type(std::int32_t type) {
    VioCursorInfo cursor;
    VioGetCurType(&cursor, screen);
    switch (type) {
    case CURSOR_BLOCK:
        cursor.start_line = 0;
        cursor.attribute = 0;
        break;
    case CURSOR_UNDERLINE:
        cursor.start_line = static_cast<std::uint16_t>(cursor.end_line - 2);
        cursor.attribute = 0;
        break;
    case CURSOR_HALF:
        cursor.start_line = static_cast<std::uint16_t>(cursor.end_line / 2);
        cursor.attribute = 0;
        break;
    case CURSOR_HIDDEN: cursor.attribute = 0xFFFF; break;
    default: break;
    }
    VioSetCurType(&cursor, screen);
}

// The video services write straight to the screen; the terminal behind
// them must be told.
void console_flush() { os2_show(); }

// The TTY call acts on the bell code, where the cell calls would draw it.
void console_beep() { VioWrtTTY(&bell_char, 1, screen); }

std::int32_t console_displayable(std::int32_t code) { return code != 0 ? 1 : 0; }

// The console shows code page 437 on a system that names files in the
// locale's encoding.
std::string console_text_to_system(const char* text) { return cp437_to_locale(text); }
std::string console_text_from_system(const char* text) { return cp437_from_locale(text); }

// Blocks until a key comes; events with neither character nor scan code are skipped, so 0 is never
// returned.
std::int32_t console_read_key() {
    do {
        KbdCharIn(&key_info, kbd_wait, keyboard);
    } while (key_info.character == 0 && key_info.scan == 0);
    return key_code(key_info);
}

std::int32_t console_poll_key() {
    // Cleared first so that an old key cannot pass for a new one. The peek leaves the key queued
    // for console_read_key.
    key_info.character = 0;
    key_info.scan = 0;
    key_info.status = 0;
    if (KbdPeek(&key_info, keyboard) != 0 || key_info.status == 0) return 0;
    if (key_info.character == 0 && key_info.scan == 0) return 0;
    return key_code(key_info);
}

void console_forget_break() {
    // What has come is read first, so a break typed before the work is
    // forgotten with the rest.
    os2_keyboard_interrupt();
    console_break_flag = 0;
}

void console_pause(std::uint32_t milliseconds) { os2_pause(static_cast<int>(milliseconds)); }

std::int32_t console_break_pressed() {
    os2_keyboard_interrupt();
    if (console_break_flag == 0) return 0;
    // Reading clears the flag, so several breaks between two calls count as one.
    console_break_flag = 0;
    return 1;
}

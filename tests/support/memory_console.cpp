// An in-memory console for tests; see memory_console.h.
#include "tests/support/memory_console.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <vector>

#include "foundation/console.h"
#include "platform/cp437.h"

// Both sizes stay 0 until console_open sets them; the screen's own size is kept apart in State.
std::int32_t console_columns = 0;
std::int32_t console_rows = 0;
volatile std::int32_t console_break_flag = 0;

namespace {

struct Cell {
    unsigned char ch = ' ';
    unsigned char attr = 0x07;
};

// Holds all that the console remembers between calls, so reset() can replace it in one assignment.
// cells must hold screen_columns * screen_rows entries, row after row: 80 * 25 = 2000 at the
// start.
struct State {
    std::int32_t screen_columns = 80, screen_rows = 25;
    std::vector<Cell> cells = std::vector<Cell>(80 * 25);
    std::vector<Cell> saved;
    std::int32_t saved_columns = 0, saved_rows = 0;
    std::int32_t column = 0, row = 0;
    unsigned char attr = 0x07;
    std::int32_t cursor = CURSOR_HIDDEN;
    bool open = false;
    bool fail_open = false;
    std::deque<std::int32_t> keys;
    std::int32_t key_when_empty = key::esc;
    std::int32_t empty_reads = 0;
    std::int32_t beeps = 0;
    std::int32_t flushes = 0;
    void (*key_hook)(std::int32_t) = nullptr;
    std::int32_t (*empty_key_source)() = nullptr;
    std::int32_t break_every = 0;
    std::int32_t polls_since_break = 0;
};

// The static is built on the first call, so the console also works when a constructor of another
// global uses it.
State& st() {
    static State s;
    return s;
}

bool inside(std::int32_t column, std::int32_t row) {
    return column >= 0 && row >= 0 && column < st().screen_columns && row < st().screen_rows;
}

// Gives null outside the screen, which lets the writers drop such output instead of touching
// memory. The pointer is good only until cells is next resized or replaced.
Cell* cell(std::int32_t column, std::int32_t row) {
    return inside(column, row) ? &st().cells[row * st().screen_columns + column] : nullptr;
}

// All cells become blank; the old text is not carried over. The cast makes the product a size_t
// before it can overflow.
void resize(std::int32_t columns, std::int32_t rows) {
    State& s = st();
    s.screen_columns = columns;
    s.screen_rows = rows;
    s.cells.assign(static_cast<std::size_t>(columns) * rows, Cell{});
}

// Wraps to the next row but never scrolls. The row may run below the screen, where cell() gives
// null and output is lost.
void advance() {
    State& s = st();
    if (++s.column >= s.screen_columns) {
        s.column = 0;
        ++s.row;
    }
}

}  // namespace

namespace memory_console {

// Also closes the console and drops queued keys, hooks and counters. The resize must come second,
// since a new State starts out at 80 by 25.
void reset(std::int32_t columns, std::int32_t rows) {
    st() = State{};
    resize(columns, rows);
    console_columns = 0;
    console_rows = 0;
    console_break_flag = 0;
}

// Holds for one open only; console_open clears it as it fails.
void fail_next_open() { st().fail_open = true; }
void push_key(std::int32_t code) { st().keys.push_back(code); }
void push_keys(std::initializer_list<std::int32_t> codes) {
    for (std::int32_t c : codes) push_key(c);
}
void push_text(const char* text) {
    // The cast keeps bytes above 127 positive: 0xE9 is queued as 233, not -23.
    for (; *text; ++text) push_key(static_cast<unsigned char>(*text));
}
std::int32_t pending_keys() { return static_cast<std::int32_t>(st().keys.size()); }
void set_key_when_empty(std::int32_t code) { st().key_when_empty = code; }
std::int32_t empty_reads() { return st().empty_reads; }
void set_key_hook(void (*hook)(std::int32_t code)) { st().key_hook = hook; }
// While a source is set, it is used instead of the key_when_empty code.
void set_empty_key_source(std::int32_t (*source)()) { st().empty_key_source = source; }
void press_break() { console_break_flag = 1; }
// Starts a new count; 0 polls turns the automatic break off.
void break_every(std::int32_t polls) {
    st().break_every = polls;
    st().polls_since_break = 0;
}

// The bytes are those in the cells, with the blanks at the end of the row kept.
std::string row_text(std::int32_t row) {
    std::string text;
    for (std::int32_t c = 0; c < st().screen_columns; ++c) {
        const Cell* p = cell(c, row);
        if (p) text += static_cast<char>(p->ch);
    }
    return text;
}

std::string row_trimmed(std::int32_t row) {
    std::string text = row_text(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

unsigned char char_at(std::int32_t column, std::int32_t row) {
    const Cell* p = cell(column, row);
    return p ? p->ch : 0;
}

// Off the screen the answer is -1 and not 0, because 0 is a possible attribute.
std::int32_t attribute_at(std::int32_t column, std::int32_t row) {
    const Cell* p = cell(column, row);
    return p ? p->attr : -1;
}

std::int32_t output_column() { return st().column; }
std::int32_t output_row() { return st().row; }
std::int32_t attribute() { return st().attr; }
std::int32_t cursor_type() { return st().cursor; }
bool is_open() { return st().open; }
std::int32_t beeps() { return st().beeps; }
std::int32_t flushes() { return st().flushes; }

}  // namespace memory_console

std::int32_t console_open(std::int32_t, std::int32_t columns, std::int32_t rows) {
    State& s = st();
    // Fails before anything is changed, so the screen stays as it was.
    if (s.fail_open) {
        s.fail_open = false;
        return 0;
    }
    // The old screen has to be saved before resize(), which overwrites the cells. A size of 0 then
    // means to keep the current one.
    s.saved = s.cells;
    s.saved_columns = s.screen_columns;
    s.saved_rows = s.screen_rows;
    if (columns == 0) columns = s.screen_columns;
    if (rows == 0) rows = s.screen_rows;
    if (columns != s.screen_columns || rows != s.screen_rows) resize(columns, rows);
    console_columns = columns;
    console_rows = rows;
    s.cursor = CURSOR_BLOCK;
    // Must be set before the clearing, which fills the cells with the current attribute.
    s.attr = 0x07;
    console_clear_screen();
    s.open = true;
    return 1;
}

// Does nothing unless open. Size and cells go back together, since the index in cell() depends on
// both.
void console_close() {
    State& s = st();
    if (!s.open) return;
    s.screen_columns = s.saved_columns;
    s.screen_rows = s.saved_rows;
    s.cells = s.saved;
    s.open = false;
}

// The position isn't checked; off the screen, output is dropped but still moves it on.
void console_goto(std::int32_t column, std::int32_t row) {
    st().column = column;
    st().row = row;
}
void console_goto_row(std::int32_t row) { console_goto(0, row); }
void console_home() { console_goto(0, 0); }
void console_set_attribute(std::int32_t attribute) { st().attr = static_cast<unsigned char>(attribute); }

void console_put_char(std::int32_t code) {
    State& s = st();
    if (Cell* p = cell(s.column, s.row)) *p = Cell{static_cast<unsigned char>(code), s.attr};
    advance();
}

// Control bytes are drawn as characters here; console_tty_string acts on backspace, tab, line feed
// and carriage return.
void console_put_string(const char* text) {
    for (; *text; ++text) console_put_char(static_cast<unsigned char>(*text));
}

void console_tty_char(std::int32_t code) {
    State& s = st();
    switch (code & 0xFF) {
    case 8:
        // Moves back without erasing. From column 0 it goes to the end of the row above, and from
        // row 0 to row -1, where output is dropped.
        if (s.column > 0) {
            --s.column;
        } else {
            s.column = s.screen_columns - 1;
            --s.row;
        }
        break;
    case 9:
        // Goes to the next multiple of 8 and writes no blanks: from column 5, 13 & ~7 = 8. On 80
        // columns, 75 gives 80, which is off the row and becomes column 0 of the next.
        s.column = (s.column + 8) & ~7;
        if (s.column >= s.screen_columns) {
            s.column = 0;
            ++s.row;
        }
        break;
    // A line feed returns to column 0 as well, so no carriage return is needed.
    case 10:
        s.column = 0;
        ++s.row;
        break;
    case 13: s.column = 0; break;
    default: console_put_char(code);
    }
}

void console_tty_string(const char* text) {
    for (; *text; ++text) console_tty_char(static_cast<unsigned char>(*text));
}

// Leaves the position where it is.
void console_clear_to_eol() {
    State& s = st();
    for (std::int32_t c = s.column; c < s.screen_columns; ++c)
        if (Cell* p = cell(c, s.row)) *p = Cell{' ', s.attr};
}

void console_clear_screen() {
    State& s = st();
    for (Cell& c : s.cells) c = Cell{' ', s.attr};
    s.column = 0;
    s.row = 0;
}

void console_set_cursor_type(std::int32_t type) { st().cursor = type; }
void console_flush() { ++st().flushes; }
void console_beep() { ++st().beeps; }
std::int32_t console_displayable(std::int32_t code) { return code != 0 ? 1 : 0; }

// As the hosts do: code page 437 on screen, the locale's encoding outside.
std::string console_text_to_system(const char* text) { return cp437_to_locale(text); }
std::string console_text_from_system(const char* text) { return cp437_from_locale(text); }

std::int32_t console_read_key() {
    State& s = st();
    if (s.keys.empty()) {
        // A test that loops on keys forever would hang; stop it loudly.
        if (++s.empty_reads > 100000) {
            std::fprintf(stderr, "memory console: the program keeps reading keys that never come\n");
            std::abort();
        }
        // Keys made up here don't pass through the key hook.
        return s.empty_key_source ? s.empty_key_source() : s.key_when_empty;
    }
    std::int32_t code = s.keys.front();
    s.keys.pop_front();
    // The key is already off the queue, so the hook can push further keys without losing this one.
    if (s.key_hook) s.key_hook(code);
    return code;
}

// Only looks: the key stays queued for console_read_key. With no key it gives 0 and doesn't ask
// the empty-key source.
std::int32_t console_poll_key() { return st().keys.empty() ? 0 : st().keys.front(); }

// As a poll that drops what it finds, so that breaks every so many polls
// fall as they did when work began with a poll.
void console_forget_break() { (void)console_break_pressed(); }

void console_pause(std::uint32_t milliseconds) {
    console_flush();
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Reports each break once, clearing the flag as it does. With break_every(3) the third poll sets
// the flag and returns 1, and counting starts again; a break from press_break restarts the count
// too.
std::int32_t console_break_pressed() {
    State& s = st();
    if (s.break_every > 0 && ++s.polls_since_break >= s.break_every) console_break_flag = 1;
    if (console_break_flag == 0) return 0;
    s.polls_since_break = 0;
    console_break_flag = 0;
    return 1;
}

void console_insert_line() {
    State& s = st();
    // With the row on the screen, every cell() below is non-null and can be dereferenced
    // unchecked.
    if (s.row < 0 || s.row >= s.screen_rows) return;
    // Works from the bottom up so that each row is copied before it is overwritten. The last row's
    // text is lost.
    for (std::int32_t r = s.screen_rows - 1; r > s.row; --r)
        for (std::int32_t c = 0; c < s.screen_columns; ++c) *cell(c, r) = *cell(c, r - 1);
    for (std::int32_t c = 0; c < s.screen_columns; ++c) *cell(c, s.row) = Cell{' ', s.attr};
}

void console_delete_line() {
    State& s = st();
    if (s.row < 0 || s.row >= s.screen_rows) return;
    // Works downward, for the same reason in reverse, and stops one short because it reads row r +
    // 1. The last row is then blanked in the current attribute.
    for (std::int32_t r = s.row; r + 1 < s.screen_rows; ++r)
        for (std::int32_t c = 0; c < s.screen_columns; ++c) *cell(c, r) = *cell(c, r + 1);
    for (std::int32_t c = 0; c < s.screen_columns; ++c) *cell(c, s.screen_rows - 1) = Cell{' ', s.attr};
}

// The buffer takes 2 * count bytes, character and attribute in turn. The run goes on into the next
// row: on 80 columns, 4 cells from column 78 of row 0 are indexes 78 to 81, the last two being the
// start of row 1. Cells outside the screen read as 0, 0.
void console_read_cells(std::int32_t column, std::int32_t row, std::int32_t count, unsigned char* cells) {
    std::int32_t first = row * st().screen_columns + column;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t n = first + i;
        bool ok = n >= 0 && n < static_cast<std::int32_t>(st().cells.size());
        cells[2 * i] = ok ? st().cells[n].ch : 0;
        cells[2 * i + 1] = ok ? st().cells[n].attr : 0;
    }
}

void console_write_cells(std::int32_t column, std::int32_t row, std::int32_t count, const unsigned char* cells) {
    std::int32_t first = row * st().screen_columns + column;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t n = first + i;
        // A cell off the screen is skipped along with its two bytes, so the cells after it still
        // get their own.
        if (n >= 0 && n < static_cast<std::int32_t>(st().cells.size()))
            st().cells[n] = Cell{cells[2 * i], cells[2 * i + 1]};
    }
}

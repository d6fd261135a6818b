// Stands in for the OS/2 session behind VIO and KBD: its state, and the
// user's terminal showing it; leaves out other sessions.
#include "platform/os2_session.h"

#include <algorithm>
#include <chrono>
#include <csignal>

#include "platform/pc_machine.h"
#include "platform/terminal.h"
#include "platform/terminal_keys.h"

namespace {

// The keyboard buffer as a program could see it; what the terminal sends
// beyond it waits in the terminal until keys are taken.
constexpr std::size_t keyboard_buffer_size = 64;

PcScreenView session_view() {
    Os2Session& s = os2_session();
    PcScreenView v;
    v.cells = s.cells.data();
    v.columns = s.columns;
    v.rows = s.rows;
    v.cursor_column = s.cursor_column;
    v.cursor_row = s.cursor_row;
    // The terminal hides a cursor whose start line has bit 5 set.
    bool hidden = s.cursor.attribute == 0xFFFF;
    v.cursor_start = hidden ? 0x20 : s.cursor.start_line;
    v.cursor_end = s.cursor.end_line;
    v.cell_height = os2_cell_height(s.rows);
    v.cell_count = static_cast<long>(s.columns) * s.rows;
    return v;
}

bool buffer_key_event(const TerminalKeyEvent& event) {
    return os2_push_key(static_cast<std::uint8_t>(event.word & 0xFF), static_cast<std::uint8_t>(event.word >> 8));
}

int keys_in_buffer() { return static_cast<int>(os2_session().keys.size()); }

const TerminalMachine session_machine = {session_view, os2_signal_key_event, buffer_key_event, keys_in_buffer};

// The size of the terminal that shows the session, when one does.
int terminal_columns = 0, terminal_rows = 0;

void start(int columns, int rows, bool test_session) {
    Os2Session& s = os2_session();
    s = Os2Session{};
    s.started = true;
    s.test_session = test_session;
    os2_resize_screen(columns, rows);
    int h = os2_cell_height(rows);
    s.cursor = {static_cast<std::uint16_t>(h - 2), static_cast<std::uint16_t>(h - 1), 1, 0};
    s.keyboard = {kbd_status_length, kbd_echo_on | kbd_ascii, 0x0D, 0, 0};
}

}  // namespace

Os2Session& os2_session() {
    static Os2Session s;
    return s;
}

int os2_cell_height(int rows) { return rows <= 30 ? 16 : 8; }

void os2_resize_screen(int columns, int rows) {
    Os2Session& s = os2_session();
    s.columns = columns;
    s.rows = rows;
    s.cells.assign(2 * static_cast<std::size_t>(columns) * rows, 0);
    for (std::size_t i = 0; i < s.cells.size(); i += 2) {
        s.cells[i] = 0x20;
        s.cells[i + 1] = 0x07;
    }
    s.cursor_row = s.cursor_column = 0;
}

void os2_show() {
    if (os2_session().shown) terminal_show();
}

void os2_wait_input(int timeout_ms) {
    if (os2_session().shown) terminal_wait_input(timeout_ms);
}

void os2_pause(int milliseconds) { terminal_pause(milliseconds); }

void os2_session_start(int columns, int rows) { start(columns, rows, true); }

bool os2_signal_key_event(const TerminalKeyEvent& event) {
    switch (event.kind) {
    case TerminalKeyEvent::brk:
        raise(SIGBREAK);
        return false;
    case TerminalKeyEvent::interrupt:
        if (!(os2_session().keyboard.mask & kbd_binary)) {
            raise(SIGINT);
            return false;
        }
        return true;
    case TerminalKeyEvent::key:
        break;
    }
    return true;
}

void os2_take_key_event(const TerminalKeyEvent& event) {
    if (os2_signal_key_event(event)) buffer_key_event(event);
}

bool os2_push_key(std::uint8_t character, std::uint8_t scan) {
    Os2Session& s = os2_session();
    if (s.keys.size() >= keyboard_buffer_size) return false;
    KbdKeyInfo k{};
    k.character = character;
    k.scan = scan;
    k.status = kbd_final_character;
    k.time = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    s.keys.push_back(k);
    return true;
}

void os2_log_service(const char* name) {
    Os2Session& s = os2_session();
    if (s.test_session) s.log.emplace_back(name);
}

const std::vector<std::string>& os2_log() { return os2_session().log; }
void os2_clear_log() { os2_session().log.clear(); }

bool os2_screen_take() {
    Os2Session& s = os2_session();
    if (s.test_session) return true;
    int columns = 0, rows = 0;
    if (!terminal_open(&columns, &rows)) return false;
    // The session's screen is the terminal's own size, or the largest text
    // mode VioSetMode sets where the terminal is larger: that shows at its
    // top left. A terminal too small for the program is left for it to
    // refuse.
    if (!s.started) start(std::min(columns, vio_max_columns), std::min(rows, vio_max_rows), false);
    terminal_columns = columns;
    terminal_rows = rows;
    terminal_attach(&session_machine);
    s.shown = true;
    terminal_show();
    return true;
}

bool os2_keyboard_hold() { return !os2_session().test_session && terminal_hold_keys(); }

bool os2_keyboard_read_answer() {
    if (os2_session().test_session) return false;
    return terminal_read_answer([](std::uint16_t* word) {
        std::deque<KbdKeyInfo>& keys = os2_session().keys;
        if (keys.empty()) return false;
        *word = static_cast<std::uint16_t>(keys.front().scan << 8 | keys.front().character);
        keys.pop_front();
        return true;
    });
}

bool os2_screen_fits(int columns, int rows) {
    const Os2Session& s = os2_session();
    return !s.shown || (columns <= terminal_columns && rows <= terminal_rows);
}

void os2_screen_give_back() {
    Os2Session& s = os2_session();
    if (!s.shown) return;
    terminal_close();
    terminal_attach(nullptr);
    s.shown = false;
}

void os2_keyboard_interrupt() {
    if (!os2_session().shown) return;
    terminal_busy();
    // Often enough for Ctrl-Break to feel immediate, seldom enough that a
    // long search polling every line does not pay a system call each time.
    static std::chrono::steady_clock::time_point last;
    auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(10)) return;
    last = now;
    terminal_show();
    terminal_wait_input(0);
}

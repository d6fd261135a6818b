// Stands in for the PC's monitor and keyboard: the user's terminal through
// ncurses (wide build), in raw mode. Leaves out the mouse and graphics.
#define NCURSES_WIDECHAR 1
#include "platform/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/pc.h"
#include "platform/pc_machine.h"
#include "platform/terminal_keys.h"

namespace {

// Signals after which the terminal must be given back before the process
// dies of them.
constexpr int fatal_signals[] = {SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGPIPE};
constexpr int fatal_count = sizeof fatal_signals / sizeof fatal_signals[0];

struct Terminal {
    bool open = false;
    int fd = -1;
    FILE* out = nullptr;
    FILE* in = nullptr;
    SCREEN* screen = nullptr;
    termios saved{};
    termios raw{};
    std::string saved_locale;
    struct sigaction saved_fatal[fatal_count];
    struct sigaction saved_winch, saved_tstp, saved_interrupt;
    int colour_scheme = 0;  // 0 none, 8 or 16 colours
    bool pair_offset = true;
    const char* cursor_style = nullptr;        // Ss, where the terminal has it
    const char* cursor_style_reset = nullptr;  // Se
    int shown_style = -1;
    int escape_delay_ms = 100;
    TerminalKeyDecoder decoder;
    std::chrono::steady_clock::time_point last_input;
    std::string last_shown;  // screen state of the last draw
};

Terminal& tty() {
    static Terminal t;
    return t;
}

volatile sig_atomic_t resized = 0;

const TerminalMachine* attached = nullptr;  // null: the emulated PC

// What leaves and re-enters the full-screen state, kept ready for signal
// handlers that cannot call into ncurses.
char leave_text[256];
std::size_t leave_length = 0;
char enter_text[256];
std::size_t enter_length = 0;

void append_cap(char* buffer, std::size_t* length, const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    if (!s || s == reinterpret_cast<char*>(-1)) return;
    std::size_t n = std::strlen(s);
    if (*length + n >= 256) return;
    std::memcpy(buffer + *length, s, n);
    *length += n;
}

void write_all(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: only write and tcsetattr.
void emergency_restore() {
    Terminal& t = tty();
    if (!t.open) return;
    write_all(t.fd, leave_text, leave_length);
    tcsetattr(t.fd, TCSANOW, &t.saved);
}

void on_fatal_signal(int signal) {
    emergency_restore();
    tty().open = false;
    // SA_RESETHAND put back the default action; let it end the process.
    raise(signal);
}

void on_winch(int) { resized = 1; }

void on_tstp(int) {
    Terminal& t = tty();
    int saved_errno = errno;
    emergency_restore();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction mine {};
    sigaction(SIGTSTP, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Continued: take the terminal again and repaint everything.
    sigaction(SIGTSTP, &mine, nullptr);
    tcsetattr(t.fd, TCSANOW, &t.raw);
    write_all(t.fd, enter_text, enter_length);
    resized = 1;
    errno = saved_errno;
}

void install(int signal, void (*handler)(int), int flags, struct sigaction* old) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(signal, &sa, old);
}

// Only signals left at their default action are taken: one that the user
// ignores (nohup, a shell's SIGTSTP) or that the program handles stays so.
void install_if_default(int signal, void (*handler)(int), int flags, struct sigaction* old) {
    sigaction(signal, nullptr, old);
    if (!(old->sa_flags & SA_SIGINFO) && old->sa_handler == SIG_DFL) install(signal, handler, flags, nullptr);
}

void close_at_exit() { terminal_close(); }

// PC colour index (blue = 1, red = 4) to the terminal's (red = 1, blue = 4).
short ansi(int pc_colour) {
    static const short map[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return static_cast<short>(map[pc_colour & 7] + (pc_colour & 8));
}

void set_up_colours() {
    Terminal& t = tty();
    t.colour_scheme = 0;
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 16 && COLOR_PAIRS >= 257) {
        t.colour_scheme = 16;
        for (int bg = 0; bg < 16; ++bg)
            for (int fg = 0; fg < 16; ++fg)
                init_pair(static_cast<short>(1 + bg * 16 + fg), ansi(fg), ansi(bg));
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        t.colour_scheme = 8;
        t.pair_offset = COLOR_PAIRS >= 65;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 8; ++fg) {
                int pair = bg * 8 + fg + (t.pair_offset ? 1 : 0);
                if (pair > 0) init_pair(static_cast<short>(pair), ansi(fg), ansi(bg));
            }
    }
}

constexpr int pc_blue = 1, pc_light_grey = 7;
bool is_hue(int pc_colour) { return pc_colour != 0 && pc_colour != pc_light_grey; }

// The terminal form of a PC attribute byte. The top bit is taken as a bright
// background where the terminal has one, else as blinking.
void attribute_of(unsigned char a, attr_t* attrs, short* pair) {
    Terminal& t = tty();
    int fg = a & 0x0F, bg = (a >> 4) & 0x07;
    bool top = (a & 0x80) != 0;
    *attrs = A_NORMAL;
    *pair = 0;
    switch (t.colour_scheme) {
    case 16:
        *pair = static_cast<short>(1 + (bg + (top ? 8 : 0)) * 16 + fg);
        break;
    case 8:
        *pair = static_cast<short>(bg * 8 + (fg & 7) + (t.pair_offset ? 1 : 0));
        if (fg & 8) *attrs |= A_BOLD;
        if (top) *attrs |= A_BLINK;
        break;
    default:
        // Without colours a light background shows reversed and a hue
        // (neither black nor grey) underlined, so that attributes differing
        // only in colour, a line and the current line among them, still
        // differ on the screen.
        if (bg != 0 && bg != pc_blue) *attrs |= A_REVERSE;
        if (is_hue(bg) || is_hue(fg & 7)) *attrs |= A_UNDERLINE;
        if (fg & 8) *attrs |= A_BOLD;
        if (top) *attrs |= A_BLINK;
        break;
    }
}

void push_event(const TerminalKeyEvent& e) {
    if (attached) {
        attached->take_event(e);
        return;
    }
    if (!pc_push_key(e.word)) beep();
    if (e.kind == TerminalKeyEvent::interrupt) raise(SIGINT);
    if (e.kind == TerminalKeyEvent::brk) raise(SIGBREAK);
}

void drain(bool final) {
    TerminalKeyEvent e;
    while (tty().decoder.next(&e, final)) push_event(e);
}

void handle_resize() {
    resized = 0;
    winsize ws{};
    if (ioctl(tty().fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resize_term(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
    terminal_show();
}

}  // namespace

bool terminal_open(int* columns, int* rows) {
    Terminal& t = tty();
    if (!t.open) {
        int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return false;
        if (!isatty(fd) || tcgetattr(fd, &t.saved) != 0) {
            ::close(fd);
            return false;
        }
        t.fd = fd;
        const char* old_locale = std::setlocale(LC_CTYPE, nullptr);
        t.saved_locale = old_locale ? old_locale : "C";
        std::setlocale(LC_CTYPE, "");
        if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

        // ncurses installs handlers of its own for signals still at their
        // default; hold them so that the console's own break handling and
        // ours stay in charge.
        struct sigaction held_int, held_quit;
        install(SIGINT, on_winch, 0, &held_int);
        install(SIGQUIT, on_winch, 0, &held_quit);
        install_if_default(SIGTSTP, on_tstp, SA_RESTART, &t.saved_tstp);
        install(SIGWINCH, on_winch, 0, &t.saved_winch);
        for (int i = 0; i < fatal_count; ++i)
            install_if_default(fatal_signals[i], on_fatal_signal, SA_RESETHAND | SA_NODEFER, &t.saved_fatal[i]);

        t.out = fdopen(dup(fd), "w");
        t.in = fdopen(dup(fd), "r");
        t.screen = t.out && t.in ? newterm(nullptr, t.out, t.in) : nullptr;
        sigaction(SIGINT, &held_int, nullptr);
        sigaction(SIGQUIT, &held_quit, nullptr);
        if (!t.screen) {
            if (t.out) std::fclose(t.out);
            if (t.in) std::fclose(t.in);
            t.out = t.in = nullptr;
            sigaction(SIGTSTP, &t.saved_tstp, nullptr);
            sigaction(SIGWINCH, &t.saved_winch, nullptr);
            for (int i = 0; i < fatal_count; ++i) sigaction(fatal_signals[i], &t.saved_fatal[i], nullptr);
            tcsetattr(fd, TCSANOW, &t.saved);
            ::close(fd);
            t.fd = -1;
            std::setlocale(LC_CTYPE, t.saved_locale.c_str());
            return false;
        }
        // In raw mode Ctrl-C is a key; a SIGINT sent from outside must still
        // give the terminal back. A console that traps SIGINT puts this
        // handler back when it closes.
        install_if_default(SIGINT, on_fatal_signal, SA_RESETHAND | SA_NODEFER, &t.saved_interrupt);
        set_term(t.screen);
        raw();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, FALSE);
        leaveok(stdscr, FALSE);
        set_up_colours();
        leave_length = enter_length = 0;
        append_cap(leave_text, &leave_length, "sgr0");
        append_cap(leave_text, &leave_length, "cnorm");
        append_cap(leave_text, &leave_length, "rmcup");
        append_cap(enter_text, &enter_length, "smcup");
        char* ss = tigetstr(const_cast<char*>("Ss"));
        char* se = tigetstr(const_cast<char*>("Se"));
        bool styles = ss && se && ss != reinterpret_cast<char*>(-1) && se != reinterpret_cast<char*>(-1);
        t.cursor_style = styles ? ss : nullptr;
        t.cursor_style_reset = styles ? se : nullptr;
        if (styles && std::strlen(se) + leave_length < sizeof leave_text) {
            std::memmove(leave_text + std::strlen(se), leave_text, leave_length);
            std::memcpy(leave_text, se, std::strlen(se));
            leave_length += std::strlen(se);
        }
        t.shown_style = -1;
        t.last_shown.clear();
        if (const char* d = std::getenv("ESCDELAY")) {
            int ms = std::atoi(d);
            if (ms > 0 && ms < 10000) t.escape_delay_ms = ms;
        }
        tcgetattr(fd, &t.raw);
        static bool exit_hook = false;
        if (!exit_hook) {
            std::atexit(close_at_exit);
            exit_hook = true;
        }
        t.open = true;
        resized = 0;
    }
    *columns = COLS;
    *rows = LINES;
    return true;
}

void terminal_close() {
    Terminal& t = tty();
    if (!t.open) return;
    if (t.cursor_style_reset) putp(t.cursor_style_reset);
    curs_set(1);
    endwin();
    delscreen(t.screen);
    t.screen = nullptr;
    std::fclose(t.out);
    std::fclose(t.in);
    t.out = t.in = nullptr;
    tcsetattr(t.fd, TCSADRAIN, &t.saved);
    ::close(t.fd);
    t.fd = -1;
    t.open = false;
    sigaction(SIGTSTP, &t.saved_tstp, nullptr);
    sigaction(SIGWINCH, &t.saved_winch, nullptr);
    sigaction(SIGINT, &t.saved_interrupt, nullptr);
    for (int i = 0; i < fatal_count; ++i) sigaction(fatal_signals[i], &t.saved_fatal[i], nullptr);
    std::setlocale(LC_CTYPE, t.saved_locale.c_str());
    t.decoder = TerminalKeyDecoder{};
}

void terminal_show() {
    Terminal& t = tty();
    if (!t.open) return;
    bool force = false;
    if (resized) {
        resized = 0;
        force = true;
        winsize ws{};
        if (ioctl(t.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
            resize_term(ws.ws_row, ws.ws_col);
        clearok(curscr, TRUE);
    }
    PcScreenView v = attached ? attached->view() : pc_screen_view();
    // A flush is followed by a key wait that shows the screen again; what
    // has not changed since it was last shown is not drawn twice.
    long cells = static_cast<long>(v.columns) * v.rows;
    if (cells > v.cell_count) cells = v.cell_count;
    int state[] = {v.columns, v.rows, v.cursor_column, v.cursor_row, v.cursor_start, v.cursor_end, LINES, COLS};
    std::string shown(reinterpret_cast<const char*>(state), sizeof state);
    shown.append(reinterpret_cast<const char*>(v.cells), static_cast<std::size_t>(2 * cells));
    if (!force && shown == t.last_shown) return;
    t.last_shown = std::move(shown);
    int shown_rows = v.rows < LINES ? v.rows : LINES;
    int shown_columns = v.columns < COLS ? v.columns : COLS;
    erase();
    for (int r = 0; r < shown_rows; ++r) {
        for (int c = 0; c < shown_columns; ++c) {
            long n = static_cast<long>(r) * v.columns + c;
            if (n >= v.cell_count) break;
            unsigned char ch = v.cells[2 * n];
            unsigned char a = v.cells[2 * n + 1];
            wchar_t text[2] = {static_cast<wchar_t>(cp437_glyph(ch)), 0};
            attr_t attrs;
            short pair;
            attribute_of(a, &attrs, &pair);
            cchar_t cc;
            setcchar(&cc, text, attrs, pair, nullptr);
            mvadd_wch(r, c, &cc);
        }
    }
    bool hidden = (v.cursor_start & 0x20) != 0 || v.cursor_start > v.cursor_end || v.cursor_row >= v.rows ||
                  v.cursor_column >= v.columns || v.cursor_row >= LINES || v.cursor_column >= COLS;
    if (hidden) {
        curs_set(0);
    } else {
        // A cursor covering half the cell or more is a block, else an underline.
        bool block = 2 * (v.cursor_end - v.cursor_start + 1) >= v.cell_height;
        move(v.cursor_row, v.cursor_column);
        if (curs_set(block ? 2 : 1) == ERR) curs_set(1);
        if (t.cursor_style && t.shown_style != block) {
            putp(tparm(t.cursor_style, block ? 2 : 4));
            t.shown_style = block;
        }
    }
    refresh();
}

void terminal_wait_input(int timeout_ms) {
    Terminal& t = tty();
    if (!t.open) return;
    if (resized) handle_resize();
    // Held bytes (a lone Esc, say) become keys only once the escape delay
    // has passed since they came, however often we are asked.
    int wait = timeout_ms;
    bool may_flush = false;
    if (t.decoder.holding()) {
        auto since = std::chrono::steady_clock::now() - t.last_input;
        long left = t.escape_delay_ms - std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
        if (left < 0) left = 0;
        if (wait < 0 || wait >= left) {
            wait = static_cast<int>(left);
            may_flush = true;
        }
    }
    pollfd p{t.fd, POLLIN, 0};
    int n = poll(&p, 1, wait);
    if (n < 0) {
        if (errno == EINTR && resized) handle_resize();
        return;
    }
    if (n == 0) {
        if (may_flush) drain(true);
        return;
    }
    unsigned char buffer[256];
    ssize_t got = read(t.fd, buffer, sizeof buffer);
    if (got <= 0) {
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
        // The terminal is gone: nobody can ever type again.
        terminal_close();
        std::fprintf(stderr, "terminal closed\n");
        std::exit(1);
    }
    t.last_input = std::chrono::steady_clock::now();
    t.decoder.feed(buffer, static_cast<std::size_t>(got));
    drain(false);
}

void terminal_attach(const TerminalMachine* machine) {
    attached = machine;
    tty().last_shown.clear();
}

void terminal_beep() {
    if (tty().open) beep();
}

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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/ending_signals.h"
#include "platform/cp437.h"
#include "platform/pc.h"
#include "platform/pc_machine.h"
#include "platform/terminal_key_queue.h"
#include "platform/terminal_keys.h"

namespace {

// The terminal is given back before the process dies of a signal that ends
// it; the break keys' SIGINT and SIGQUIT are among those whenever no console
// traps them.
constexpr int fatal_capacity = 128;

struct Terminal {
    bool open = false;
    int fd = -1;
    FILE* out = nullptr;
    FILE* in = nullptr;
    SCREEN* screen = nullptr;
    termios saved{};
    termios raw{};
    std::string saved_locale;
    int fatal_signals[fatal_capacity];
    struct sigaction saved_fatal[fatal_capacity];
    int fatal_count = 0;
    struct sigaction saved_winch, saved_tstp, saved_cont;
    bool continue_taken = false;  // our SIGCONT handler takes the terminal again
    bool alternate_screen = false;
    int colour_scheme = 0;  // 0 none, 8 or 16 colours
    bool pair_offset = true;
    const char* cursor_style = nullptr;        // Ss, where the terminal has it
    const char* cursor_style_reset = nullptr;  // Se
    int shown_style = -1;
    int escape_delay_ms = 100;
    TerminalKeyDecoder decoder;
    // Keys decoded but not yet in the machine's buffer, in the order typed.
    // While it is full nothing more is read: the rest waits in the tty.
    TerminalKeyQueue backlog;
    std::chrono::steady_clock::time_point last_input;
    std::chrono::steady_clock::time_point last_key_taken;
    // Bytes read from the tty so far; those up to where the decoder has
    // come; those typed before the work that a break stops began.
    std::uint64_t bytes_read = 0;
    std::uint64_t bytes_decoded = 0;
    std::uint64_t typed_before_work = 0;
    std::string last_shown;  // screen state of the last draw
    bool show_put_off = false;  // a draw waits for the keys that came first
    // Between a command's end and the next open: the terminal keeps keys as
    // typed, and saved holds the settings the command left, to give back.
    bool keys_held = false;
    bool ever_open = false;
};

// Taking no key for this long, the machine is at work on something else
// than keys, whose progress shows; short enough not to be seen as a delay.
constexpr std::chrono::milliseconds busy_after{50};

Terminal& tty() {
    static Terminal t;
    return t;
}

volatile sig_atomic_t resized = 0;

const TerminalMachine* attached = nullptr;  // null: the emulated PC

void (*ending_work)() = nullptr;

// What leaves and re-enters the full-screen state, kept ready for signal
// handlers that cannot call into ncurses.
char leave_text[256];
std::size_t leave_length = 0;
char enter_text[256];
std::size_t enter_length = 0;

constexpr std::size_t control_text_capacity = sizeof leave_text;

// A string capability of the terminal; null when it has none.
const char* capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s && s != reinterpret_cast<char*>(-1) && *s ? s : nullptr;
}

// Appends a control string without its padding ("$<5>"): ncurses would
// turn that into delays, written straight it would show as text.
void append_text(char* buffer, std::size_t* length, const char* s) {
    if (!s) return;
    std::size_t start = *length;
    for (; *s; ++s) {
        if (s[0] == '$' && s[1] == '<')
            if (const char* end = std::strchr(s, '>')) {
                s = end;
                continue;
            }
        if (*length + 1 >= control_text_capacity) {
            *length = start;  // all of it or nothing
            return;
        }
        buffer[(*length)++] = *s;
    }
}

void append_cap(char* buffer, std::size_t* length, const char* name) { append_text(buffer, length, capability(name)); }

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
    if (t.open) write_all(t.fd, leave_text, leave_length);
    if (t.open || t.keys_held) tcsetattr(t.fd, TCSANOW, &t.saved);
}

void take_terminal_again() {
    Terminal& t = tty();
    if (!t.open) return;
    tcsetattr(t.fd, TCSANOW, &t.raw);
    write_all(t.fd, enter_text, enter_length);
    resized = 1;
}

void on_fatal_signal(int signal) {
    emergency_restore();
    tty().open = false;
    tty().keys_held = false;
    if (ending_work) ending_work();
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
    // Continued: the SIGCONT handler, where it is ours, has already taken
    // the terminal again.
    sigaction(SIGTSTP, &mine, nullptr);
    if (!t.continue_taken) take_terminal_again();
    errno = saved_errno;
}

// Continued after any stop (one we could not see, SIGSTOP, too): the shell
// may have put its own modes back, and the screen must be drawn again.
void on_cont(int) {
    int saved_errno = errno;
    take_terminal_again();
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

void release_held_keys();

void close_at_exit() {
    terminal_close();
    release_held_keys();
}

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

// The emulated PC: both break keys raise their signal and leave their
// entry in the buffer; a Ctrl-C's is marked, for the break check to take.
// A Ctrl-C typed before the work now under way, or behind keys still
// waiting, was typed as a key, for after them: it breaks only when typed
// during the work with nothing waiting before it.
bool pc_signal_event(TerminalKeyEvent& e) {
    if (e.kind == TerminalKeyEvent::interrupt) {
        Terminal& t = tty();
        if (t.bytes_decoded > t.typed_before_work && t.backlog.empty() && pc_keys_waiting() == 0) raise(SIGINT);
        else e.kind = TerminalKeyEvent::key;
    }
    if (e.kind == TerminalKeyEvent::brk) raise(SIGBREAK);
    return true;
}

bool buffer_event(const TerminalKeyEvent& e) {
    if (attached) return attached->buffer_event(e);
    return pc_push_key(e.word, e.kind == TerminalKeyEvent::interrupt);
}

// True when a key moved.
bool refill() {
    Terminal& t = tty();
    bool moved = false;
    while (!t.backlog.empty() && buffer_event(t.backlog.front())) {
        t.backlog.pop();
        moved = true;
    }
    return moved;
}

// What gives the terminal back in a hurry: attributes and cursor normal, the
// user's screen back, or on a terminal without one, our frame cleared and
// the cursor on the bottom line.
void build_leave_text() {
    Terminal& t = tty();
    std::size_t length = 0;
    char text[control_text_capacity];
    append_text(text, &length, t.cursor_style_reset);
    append_cap(text, &length, "sgr0");
    append_cap(text, &length, "cnorm");
    if (t.alternate_screen) {
        append_cap(text, &length, "rmcup");
    } else {
        append_cap(text, &length, "clear");
        if (const char* cup = capability("cup")) append_text(text, &length, tiparm(cup, LINES - 1, 0));
    }
    leave_length = 0;
    std::memcpy(leave_text, text, length);
    leave_length = length;
}

void set_cursor_style(bool block) {
    Terminal& t = tty();
    if (!t.cursor_style || t.shown_style == block) return;
    // Straight to the terminal, after what ncurses has drawn: putp would
    // write to standard output.
    char text[control_text_capacity];
    std::size_t length = 0;
    append_text(text, &length, tiparm(t.cursor_style, block ? 2 : 4));
    write_all(t.fd, text, length);
    t.shown_style = block;
}

// Defines the keys the terminal's description and tty settings name, on
// top of the sequences decoded by rule.
void define_keys() {
    Terminal& t = tty();
    t.decoder.forget_definitions();
    char name[8];
    for (int n = 1; n <= 63; ++n) {
        std::snprintf(name, sizeof name, "kf%d", n);
        if (const char* s = capability(name)) t.decoder.define(s, terminal_function_key_word(n));
    }
    if (const char* s = capability("kbs")) t.decoder.define(s, terminal_backspace_word);
    cc_t erase = t.saved.c_cc[VERASE];
    if (erase != _POSIX_VDISABLE) t.decoder.define(std::string(1, static_cast<char>(erase)), terminal_backspace_word);
    // An application keypad's 5 (SS3 and a letter) is decoded by rule.
    const char* centre = capability("kb2");
    if (centre && !(centre[0] == 0x1B && centre[1] == 'O')) t.decoder.define(centre, terminal_keypad_centre_word);
}

// With keep_ours, a signal already ours (taken while keys were held, in the
// same order) keeps what it replaced: no moment passes without the handler.
void take_ending_signals(bool keep_ours) {
    Terminal& t = tty();
    t.fatal_count = 0;
    auto take_ending = [&t, keep_ours](int signal) {
        if (t.fatal_count >= fatal_capacity) return;
        t.fatal_signals[t.fatal_count] = signal;
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        bool ours = !(now.sa_flags & SA_SIGINFO) && now.sa_handler == on_fatal_signal;
        if (!keep_ours || !ours)
            install_if_default(signal, on_fatal_signal, SA_RESETHAND | SA_NODEFER, &t.saved_fatal[t.fatal_count]);
        ++t.fatal_count;
    };
    for_each_ending_signal(take_ending);
}

// Only where the handler is still ours: one left as it was (a break signal
// held by a command's runner, say) stays as it is now.
void give_back_ending_signals() {
    Terminal& t = tty();
    for (int i = 0; i < t.fatal_count; ++i) {
        struct sigaction now {};
        sigaction(t.fatal_signals[i], nullptr, &now);
        if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == on_fatal_signal)
            sigaction(t.fatal_signals[i], &t.saved_fatal[i], nullptr);
    }
    t.fatal_count = 0;
}

void give_back_signals() {
    Terminal& t = tty();
    sigaction(SIGTSTP, &t.saved_tstp, nullptr);
    sigaction(SIGCONT, &t.saved_cont, nullptr);
    sigaction(SIGWINCH, &t.saved_winch, nullptr);
    give_back_ending_signals();
}

// Ends a hold of the keys that no open follows: the settings the command
// left come back.
void release_held_keys() {
    Terminal& t = tty();
    if (!t.keys_held) return;
    give_back_ending_signals();
    tcsetattr(t.fd, TCSANOW, &t.saved);
    ::close(t.fd);
    t.fd = -1;
    t.keys_held = false;
}

// Decodes what has come into the backlog, as far as it has room, and moves
// it on into the machine's buffer. Signals are raised as each key is
// decoded, however many keys wait before it. True when a key was decoded or
// moved on.
bool drain(bool final) {
    Terminal& t = tty();
    TerminalKeyEvent e;
    bool decoded = false;
    while (!t.backlog.full() && t.decoder.next(&e, final)) {
        decoded = true;
        t.bytes_decoded = t.bytes_read - t.decoder.held();
        if (attached ? attached->signal_event(e) : pc_signal_event(e)) t.backlog.push(e);
    }
    return refill() || decoded;
}

// Bytes the tty has and we have not read.
bool input_pending() {
    int count = 0;
    return ioctl(tty().fd, FIONREAD, &count) == 0 && count > 0;
}

void draw();

// Signals that change what the terminal shows (a resize; a continue, after
// which the shell may have drawn over us) are held back between the look
// at what they set and the wait, which lets them in: none is slept through.
struct HoldRedrawSignals {
    sigset_t outside;
    HoldRedrawSignals() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGWINCH);
        sigaddset(&held, SIGCONT);
        sigprocmask(SIG_BLOCK, &held, &outside);
    }
    ~HoldRedrawSignals() { sigprocmask(SIG_SETMASK, &outside, nullptr); }
    HoldRedrawSignals(const HoldRedrawSignals&) = delete;
    HoldRedrawSignals& operator=(const HoldRedrawSignals&) = delete;
    // Waits on fds (none when count is 0) up to timeout_ms (-1: without end)
    // or until a signal comes.
    int wait(pollfd* fds, nfds_t count, int timeout_ms) const {
        timespec limit{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000L};
        return ppoll(fds, count, timeout_ms < 0 ? nullptr : &limit, &outside);
    }
};

long ms_since(std::chrono::steady_clock::time_point then) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - then).count());
}

}  // namespace

bool terminal_open(int* columns, int* rows) {
    Terminal& t = tty();
    if (!t.open) {
        // After a command the terminal is already ours, keeping keys; the
        // user's settings are those the command left, not the ones we hold.
        bool held = t.keys_held;
        int fd = held ? t.fd : ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return false;
        termios now{};
        if (!isatty(fd) || tcgetattr(fd, &now) != 0) {
            if (held) {
                give_back_ending_signals();
                tcsetattr(fd, TCSANOW, &t.saved);
            }
            ::close(fd);
            t.fd = -1;
            t.keys_held = false;
            return false;
        }
        if (!held) t.saved = now;
        t.fd = fd;
        const char* old_locale = std::setlocale(LC_CTYPE, nullptr);
        t.saved_locale = old_locale ? old_locale : "C";
        std::setlocale(LC_CTYPE, "");
        if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

        // Ours before ncurses's: it installs handlers of its own only for
        // signals still at their default. A console that traps the break
        // signals puts these handlers back when it closes.
        install_if_default(SIGTSTP, on_tstp, SA_RESTART, &t.saved_tstp);
        install_if_default(SIGCONT, on_cont, SA_RESTART, &t.saved_cont);
        t.continue_taken = t.saved_cont.sa_handler == SIG_DFL && !(t.saved_cont.sa_flags & SA_SIGINFO);
        install(SIGWINCH, on_winch, 0, &t.saved_winch);
        take_ending_signals(held);

        t.out = fdopen(dup(fd), "w");
        t.in = fdopen(dup(fd), "r");
        t.screen = t.out && t.in ? newterm(nullptr, t.out, t.in) : nullptr;
        // A terminal that cannot place the cursor cannot show a screen.
        if (t.screen && !capability("cup")) {
            endwin();
            delscreen(t.screen);
            t.screen = nullptr;
        }
        if (!t.screen) {
            if (t.out) std::fclose(t.out);
            if (t.in) std::fclose(t.in);
            t.out = t.in = nullptr;
            give_back_signals();
            tcsetattr(fd, TCSANOW, &t.saved);
            ::close(fd);
            t.fd = -1;
            t.keys_held = false;
            std::setlocale(LC_CTYPE, t.saved_locale.c_str());
            return false;
        }
        set_term(t.screen);
        raw();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, FALSE);
        leaveok(stdscr, FALSE);
        set_up_colours();
        t.alternate_screen = capability("smcup") != nullptr;
        char* ss = tigetstr(const_cast<char*>("Ss"));
        char* se = tigetstr(const_cast<char*>("Se"));
        bool styles = ss && se && ss != reinterpret_cast<char*>(-1) && se != reinterpret_cast<char*>(-1);
        t.cursor_style = styles ? ss : nullptr;
        t.cursor_style_reset = styles ? se : nullptr;
        build_leave_text();
        enter_length = 0;
        append_cap(enter_text, &enter_length, "smcup");
        define_keys();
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
        t.keys_held = false;
        t.ever_open = true;
        resized = 0;
    }
    *columns = COLS;
    *rows = LINES;
    return true;
}

void terminal_set_ending_work(void (*work)()) { ending_work = work; }

void terminal_close() {
    Terminal& t = tty();
    if (!t.open) return;
    if (t.cursor_style_reset) {
        char text[control_text_capacity];
        std::size_t length = 0;
        append_text(text, &length, t.cursor_style_reset);
        write_all(t.fd, text, length);
    }
    if (!t.alternate_screen) {
        // Nothing of ours stays on a terminal that has only one screen;
        // endwin leaves the cursor on the bottom line.
        erase();
        refresh();
    }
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
    give_back_signals();
    std::setlocale(LC_CTYPE, t.saved_locale.c_str());
    // Bytes not yet decoded stay for the next open; the key definitions
    // are the next terminal's.
    t.decoder.forget_definitions();
}

namespace {

// The answer to a question on the user's screen, echoed as the terminal's
// own line editing would show it, the line ended after it.
class AnswerEcho {
public:
    explicit AnswerEcho(int fd) : fd_(fd) {}
    // True when the key ends the answer.
    bool ends(std::uint16_t word, bool break_key) {
        unsigned c = word & 0xFF;
        if (break_key || word == 0) return say("^\\\r\n"), true;
        if (c == 0x03) return say("^C\r\n"), true;
        if (c == '\r' || c == '\n') return say("\r\n"), true;
        if (c == 0x08) {
            if (shown_ > 0) {
                say("\b \b");
                --shown_;
            }
        } else if (c >= 0x20 && c < 0x7F) {
            char text[2] = {static_cast<char>(c), 0};
            say(text);
            ++shown_;
        }
        return false;
    }
    void end() { say("\r\n"); }

private:
    void say(const char* text) { write_all(fd_, text, std::strlen(text)); }
    int fd_;
    long shown_ = 0;
};

}  // namespace

bool terminal_hold_keys() {
    Terminal& t = tty();
    if (t.open || t.keys_held || !t.ever_open) return false;
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    termios now{};
    if (!isatty(fd) || tcgetattr(fd, &now) != 0) {
        ::close(fd);
        return false;
    }
    // Keys as the screen's raw mode takes them (Enter as Enter, the break
    // keys as keys, not signals); output as the user's, for the question.
    termios keep = now;
    keep.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    keep.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    keep.c_cc[VMIN] = 1;
    keep.c_cc[VTIME] = 0;
    // ncurses turns signals on for a moment while it takes the terminal
    // again (cbreak before our raw): no key may make one then either.
    keep.c_cc[VINTR] = _POSIX_VDISABLE;
    keep.c_cc[VQUIT] = _POSIX_VDISABLE;
    keep.c_cc[VSUSP] = _POSIX_VDISABLE;
    t.saved = now;
    t.fd = fd;
    t.keys_held = true;
    take_ending_signals(false);
    // Whatever was typed at the command's screen and it did not read goes
    // with this change, at once.
    int set;
    while ((set = tcsetattr(fd, TCSAFLUSH, &keep)) != 0 && errno == EINTR) {
    }
    if (set != 0) {
        release_held_keys();
        return false;
    }
    return true;
}

bool terminal_read_answer(bool (*take_key)(std::uint16_t* word)) {
    Terminal& t = tty();
    if (!t.keys_held) return false;
    AnswerEcho echo(t.fd);
    // The keys read ahead of the command come first, in the order typed.
    std::uint16_t word = 0;
    while (take_key && take_key(&word))
        if (echo.ends(word, false)) return true;
    while (!t.backlog.empty()) {
        TerminalKeyEvent e = t.backlog.front();
        t.backlog.pop();
        if (echo.ends(e.word, e.kind == TerminalKeyEvent::brk)) return true;
    }
    // Then those typed since; what comes after the answer stays undecoded
    // for the screen, its break keys to raise their signals there.
    for (;;) {
        TerminalKeyEvent e;
        if (t.decoder.next(&e, false)) {
            if (echo.ends(e.word, e.kind == TerminalKeyEvent::brk)) return true;
            continue;
        }
        pollfd p{t.fd, POLLIN, 0};
        int n = poll(&p, 1, t.decoder.holding() ? t.escape_delay_ms : -1);
        if (n == 0) {
            if (t.decoder.next(&e, true) && echo.ends(e.word, e.kind == TerminalKeyEvent::brk)) return true;
            continue;
        }
        // A caught break signal answers too.
        if (n < 0) {
            if (errno == EINTR) return echo.end(), true;
            continue;
        }
        unsigned char buffer[256];
        ssize_t got = read(t.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EAGAIN) continue;
        if (got <= 0) return echo.end(), true;
        t.last_input = std::chrono::steady_clock::now();
        t.decoder.feed(buffer, static_cast<std::size_t>(got));
        t.bytes_read += static_cast<std::uint64_t>(got);
    }
}

namespace {

// The machine's screen as it is now, whatever keys wait; after a resize all
// of it again, changed or not: the terminal may show anything now.
void draw() {
    Terminal& t = tty();
    t.show_put_off = false;
    bool force = false;
    if (resized) {
        resized = 0;
        force = true;
        winsize ws{};
        if (ioctl(t.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
            resize_term(ws.ws_row, ws.ws_col);
        build_leave_text();
        clearok(curscr, TRUE);
        t.shown_style = -1;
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
    // A cursor covering half the cell or more is a block, else an underline.
    bool block = 2 * (v.cursor_end - v.cursor_start + 1) >= v.cell_height;
    if (hidden) {
        // Where the last cell drawn left it, it could stand just past the
        // screen on a wider terminal; a terminal that cannot hide it would
        // show it there.
        move(shown_rows - 1, shown_columns - 1);
        curs_set(0);
    } else {
        move(v.cursor_row, v.cursor_column);
        if (block && !t.cursor_style) {
            // On some terminals (tmux, screen) the very visible cursor only
            // changes how a shown cursor looks: from hidden, the normal one
            // shows it first.
            int before = curs_set(2);
            if (before == ERR) {
                curs_set(1);
            } else if (before == 0) {
                curs_set(1);
                curs_set(2);
            }
        } else {
            curs_set(1);
        }
    }
    refresh();
    if (!hidden) set_cursor_style(block);
}

}  // namespace

namespace {

// Keys have come that the machine has not taken yet.
bool keys_waiting() {
    Terminal& t = tty();
    if (!t.backlog.empty()) return true;
    if ((attached ? attached->keys_waiting() : pc_keys_waiting()) > 0) return true;
    return input_pending();
}

}  // namespace

void terminal_show() {
    Terminal& t = tty();
    if (!t.open) return;
    // Each screen would be replaced by the next at once while the machine
    // takes keys that wait; put off, it is drawn when the machine waits or
    // has taken no key for a moment.
    if (ms_since(t.last_key_taken) < busy_after.count() && keys_waiting()) {
        t.show_put_off = true;
        return;
    }
    draw();
}

void terminal_busy() {
    Terminal& t = tty();
    if (t.open && t.show_put_off && ms_since(t.last_key_taken) >= busy_after.count()) draw();
}

void terminal_pause(int milliseconds) {
    Terminal& t = tty();
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    HoldRedrawSignals hold;
    if (t.open) draw();
    for (;;) {
        if (t.open && resized) draw();
        auto now = std::chrono::steady_clock::now();
        if (now >= end) return;
        // Rounded up, so that the pause does not end early.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
        hold.wait(nullptr, 0, static_cast<int>(left.count()));
    }
}

void terminal_wait_input(int timeout_ms) {
    Terminal& t = tty();
    if (!t.open) return;
    HoldRedrawSignals hold;
    if (resized) draw();
    // Keys read before (those after a question's answer, which took keys
    // out of the machine's buffer) are input enough.
    if (drain(false)) return;
    // Every byte read may become a key: no more is read than the backlog
    // has room for. While it is full the keys it holds are input enough,
    // and what comes after them waits in the tty, holding back its writer.
    std::size_t held = t.decoder.held();
    if (t.backlog.room() <= held) return;
    std::size_t readable = t.backlog.room() - held;
    // Held bytes (a lone Esc, say) become keys only once the escape delay
    // has passed since they came, however often we are asked.
    int wait = timeout_ms;
    bool may_flush = false;
    if (t.decoder.holding()) {
        long left = t.escape_delay_ms - ms_since(t.last_input);
        if (left < 0) left = 0;
        if (wait < 0 || wait >= left) {
            wait = static_cast<int>(left);
            may_flush = true;
        }
    }
    // Whatever the machine took, the screen is shown before a wait; with
    // input already there the poll does not wait.
    if (wait != 0 && !input_pending()) draw();
    pollfd p{t.fd, POLLIN, 0};
    int n = hold.wait(&p, 1, wait);
    if (n < 0) {
        if (errno == EINTR && resized) draw();
        return;
    }
    if (n == 0) {
        if (may_flush) drain(true);
        return;
    }
    unsigned char buffer[256];
    ssize_t got = read(t.fd, buffer, readable < sizeof buffer ? readable : sizeof buffer);
    if (got <= 0) {
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
        // The terminal is gone: nobody can ever type again.
        terminal_close();
        std::fprintf(stderr, "terminal closed\n");
        std::exit(1);
    }
    t.last_input = std::chrono::steady_clock::now();
    t.decoder.feed(buffer, static_cast<std::size_t>(got));
    t.bytes_read += static_cast<std::uint64_t>(got);
    drain(false);
}

void terminal_keys_taken() {
    Terminal& t = tty();
    if (!t.open) return;
    t.last_key_taken = std::chrono::steady_clock::now();
    drain(false);
}

bool terminal_drop_break_key() { return tty().backlog.drop_first_interrupt(); }

void terminal_keep_break_keys() {
    Terminal& t = tty();
    if (!t.open) return;
    int unread = 0;
    if (ioctl(t.fd, FIONREAD, &unread) != 0 || unread < 0) unread = 0;
    t.typed_before_work = t.bytes_read + static_cast<std::uint64_t>(unread);
    t.backlog.keep_interrupts_as_keys();
}

void terminal_attach(const TerminalMachine* machine) {
    attached = machine;
    tty().last_shown.clear();
}

void terminal_beep() {
    if (tty().open) beep();
}

// A program in a real terminal: a tmux server of its own (so no user
// session is touched), keys sent by name and the screen read back.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

bool tmux_available();

// Single quotes for /bin/sh.
std::string shell_quoted(const std::string& text);

// How long a wait for the screen looks before it gives up: far longer than
// any step takes, on a loaded machine or one CPU too.
constexpr std::chrono::milliseconds screen_wait_limit{15000};

class TmuxSession {
public:
    // Runs command (through /bin/sh) in a detached session of that size.
    TmuxSession(const std::string& tag, int columns, int rows, const std::string& command);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // tmux key names ("Enter", "M-v", "F1"), each read apart as typed.
    void keys(const std::string& names);
    // Text typed literally.
    void type(const std::string& text);
    // Raw bytes as hex pairs ("1c"), for keys tmux has no name for.
    void hex_keys(const std::string& bytes);
    // Bytes pasted as they are, all at once, as a terminal pastes them.
    void paste(const std::string& bytes);
    void resize(int columns, int rows);
    // The rows without trailing blanks. A server that has ended shows
    // nothing, and fails the test saying so.
    std::vector<std::string> screen();
    std::string row(int r);
    // The rows with their colours as escape sequences.
    std::vector<std::string> coloured_screen();
    bool shows(const std::string& text);
    // Waits until row r (any row when -1) holds text; false, with the screen
    // written to standard error, when it never comes. Once it has come, waits
    // a moment more for the screen to stop changing, as the draw that brought
    // it may be caught half done.
    bool wait_for(const std::string& text, int r = -1);
    // Waits until row r is exactly text, as wait_for does.
    bool wait_for_row(int r, const std::string& text);
    // Looks again, after short pauses, until ready() holds or limit has
    // passed, and whether it held; false at once when the server has ended.
    bool wait_until(const std::function<bool()>& ready, std::chrono::milliseconds limit = screen_wait_limit);
    // Sends bytes (as hex_keys does) again, some seconds apart, until ready()
    // holds, and whether it came: for a break that a program drops as a stale
    // one when it lands before the program looks for it.
    bool hex_keys_until(const std::string& bytes, const std::function<bool()>& ready);
    // The screen once two looks a moment apart agree, as a draw may be
    // caught half done; the last look when it never settles within limit.
    std::vector<std::string> settled_screen(std::chrono::milliseconds limit = screen_wait_limit);
    // A tmux format of the pane ("#{cursor_flag}"), expanded.
    std::string pane_format(const std::string& format);
    // Whether the server still runs; when it does not, the test fails once,
    // saying so.
    bool alive();

private:
    std::string tmux() const;
    void run(const std::string& args);
    // What a tmux command writes, and whether it succeeded.
    bool query(const std::string& args, std::string* out);
    void dump_screen();
    std::vector<std::string> quiet_screen(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);
    std::string server_;
    bool ended_reported_ = false;
};

// A program in a real terminal: a tmux server of its own (so no user
// session is touched), keys sent by name and the screen read back.
#pragma once

#include <string>
#include <vector>

bool tmux_available();

// Single quotes for /bin/sh.
std::string shell_quoted(const std::string& text);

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
    // The rows without trailing blanks.
    std::vector<std::string> screen();
    std::string row(int r);
    // The rows with their colours as escape sequences.
    std::vector<std::string> coloured_screen();
    bool shows(const std::string& text);
    // Waits until row r (any row when -1) holds text; false, with the screen
    // written to standard error, when it never comes.
    bool wait_for(const std::string& text, int r = -1);
    // Waits until row r is exactly text.
    bool wait_for_row(int r, const std::string& text);
    // A tmux format of the pane ("#{cursor_flag}"), expanded.
    std::string pane_format(const std::string& format);

private:
    std::string tmux() const;
    void run(const std::string& args);
    std::string server_;
};

// A program in a real terminal under tmux, on a tmux server of its own so
// that no user session is touched: keys typed into it and its screen read
// back row by row.
#pragma once

#include <string>
#include <vector>

// Single-quoted for /bin/sh.
std::string shell_quote(const std::string& text);

class TmuxScreen {
public:
    // Runs command (a shell command line) in a terminal of that size.
    TmuxScreen(int columns, int rows, const std::string& command);
    ~TmuxScreen();
    TmuxScreen(const TmuxScreen&) = delete;
    TmuxScreen& operator=(const TmuxScreen&) = delete;

    static bool available();

    // tmux key names, e.g. "Down", "M-r", "Enter", or a quoted text.
    void keys(const std::string& names);
    // Each row without its trailing blanks.
    std::vector<std::string> screen();
    std::string row(int r);
    // Waits until row r (any row when -1) holds text; false when it never
    // comes, after printing the screen to standard error.
    bool wait_for(const std::string& text, int r = -1);

private:
    std::string tmux() const;
    void run(const std::string& args);
    std::string server;
};

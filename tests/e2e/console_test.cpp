// The DOS console in a real terminal: console_echo run under tmux at three
// sizes, its screen captured and the terminal checked after it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/console_echo_screen.h"
#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace {

// Gives each test a fresh scratch directory and a shell command that surrounds the echo program
// with terminal checks. Only the TEST_P body has a SizeCase to read; the TEST_F tests choose their
// sizes themselves.
class ConsoleEcho : public ::testing::TestWithParam<SizeCase> {
protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
    }
    // A shell that records the terminal settings around the program.
    std::string script(const std::string& program_args, const std::string& term = "") {
        std::string echo = std::string(ZJ_BIN_DIR) + "/console_echo";
        std::string set_term = term.empty() ? "" : " TERM=" + term;
        return "cd " + shell_quoted(dir_) + " && export LANG=C.UTF-8" + set_term + " && stty -a > before && " +
               "echo MARK-BEFORE && " +
               "sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' " + shell_quoted(echo) + " " + program_args + "; status=$?; stty -a > after; echo EXIT=$status; " +
               "sleep 60";
    }
    std::string dir_;
};

TEST_P(ConsoleEcho, ShowsEveryGlyphAndKeyCodeAndRestoresTheTerminal) {
    const SizeCase& c = GetParam();
    TmuxSession tmux("console", c.columns, c.rows, script("0 0"));
    ASSERT_TRUE(tmux.wait_for(c.size_text)) << "console_echo did not start";
    // The size may show before the grid below it is all drawn.
    std::vector<std::string> screen;
    const auto whole = [&] {
        if (screen.size() < static_cast<std::size_t>(c.rows) || trimmed(screen[1]) != c.size_text) return false;
        for (int r = 0; r < c.grid_rows_shown; ++r)
            if (trimmed(screen[2 + r]) != trimmed(grid_rows[r])) return false;
        return true;
    };
    tmux.wait_until([&] {
        screen = tmux.screen();
        return whole();
    });
    ASSERT_GE(screen.size(), static_cast<std::size_t>(c.rows));
    EXPECT_EQ(trimmed(screen[1]), c.size_text);
    for (int r = 0; r < c.grid_rows_shown; ++r) EXPECT_EQ(trimmed(screen[2 + r]), trimmed(grid_rows[r])) << r;

    for (const char* k : {"a", "F1", "Up", "C-Left", "M-x", "S-F5", "C-s", "Enter", "BSpace"}) tmux.keys(k);
    ASSERT_TRUE(tmux.wait_for("0008"));
    // The newest codes that fit the row.
    std::string codes = "0061 3B00 4800 7300 2D00 5800 0013 000D 0008 ";
    while (static_cast<int>(codes.size()) >= c.columns) codes.erase(0, 5);
    EXPECT_EQ(trimmed(tmux.screen()[0]), trimmed(codes));

    tmux.keys("Escape");
    tmux.keys("x");
    tmux.keys("Escape");
    tmux.keys("y");
    EXPECT_TRUE(tmux.wait_for("0079")) << "one Esc at a time must not end it";
    EXPECT_FALSE(tmux.shows("EXIT=")) << "one Esc at a time must not end it";
    tmux.keys("Escape");
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    // The screen the program found is back, and the terminal settings.
    EXPECT_TRUE(tmux.wait_for("MARK-BEFORE"));
    EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after"));
}

// 40x6 covers a terminal too short for the grid, the other two show all of it with room to spare.
INSTANTIATE_TEST_SUITE_P(Sizes, ConsoleEcho,
                         ::testing::Values(SizeCase{40, 6, "40x6", 4}, SizeCase{80, 25, "80x25", 16},
                                           SizeCase{132, 60, "132x60", 16}),
                         [](const auto& info) {
                             return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
                         });

// The terminal can show the size asked for; a resize to less shows its top
// left.
TEST_F(ConsoleEcho, ARequestedSizeIsSetAndAResizeRepaints) {
    TmuxSession tmux("console", 100, 60, script("80 50"));
    ASSERT_TRUE(tmux.wait_for("80x50"));
    // tmux tells the program its new size some time after it changes its
    // own, and on a shrink keeps the cursor's row in view by dropping rows
    // at the top: the repaint is what is waited for.
    tmux.resize(60, 20);
    tmux.keys("b");
    ASSERT_TRUE(tmux.wait_for("0062"));
    EXPECT_TRUE(tmux.wait_for_row(17, trimmed(grid_rows[15])));
    tmux.resize(100, 60);
    tmux.keys("c");
    ASSERT_TRUE(tmux.wait_for("0063"));
    EXPECT_TRUE(tmux.wait_for_row(24, ""));  // row 24 of 50, below the grid
    EXPECT_TRUE(tmux.wait_for_row(17, trimmed(grid_rows[15])));
    tmux.keys("Escape");
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after"));
}

TEST_F(ConsoleEcho, ASizeTheTerminalCannotShowFailsAndLeavesTheTerminalAsItWas) {
    // The width fits and the 50 rows do not, so the height alone makes the open fail.
    TmuxSession tmux("console", 80, 25, script("80 50 2>err"));
    ASSERT_TRUE(tmux.wait_for("EXIT=1"));
    EXPECT_EQ(read_file(dir_ + "/err"), "console_echo: cannot open the console\n");
    // The marker is still there after the failure, together with the error status, so the shell's
    // screen was not lost.
    EXPECT_TRUE(tmux.shows("MARK-BEFORE"));
    EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after"));
}

TEST_F(ConsoleEcho, AttributesBecomePcColours) {
    TmuxSession tmux("console", 80, 25, script("0 0"));
    ASSERT_TRUE(tmux.wait_for("80x25"));
    std::vector<std::string> rows = tmux.coloured_screen();
    // Guards the index 10 used below.
    ASSERT_GE(rows.size(), 11u);
    // Byte 41h in attribute 41h: blue on red; 49h: light blue on red.
    EXPECT_NE(rows[6].find("\x1b[41m@"), std::string::npos) << rows[6];
    // The low digit of attribute 41h is the foreground, 1 for blue, which the terminal calls 34.
    // The high digit 4 is red, sent as 41 when the row begins at the @.
    EXPECT_NE(rows[6].find("\x1b[34mA"), std::string::npos) << rows[6];
    // 49h adds the brightness bit 8 to blue, so the foreground goes from 34 to the bright range,
    // 94. The background does not change.
    EXPECT_NE(rows[6].find("\x1b[94mI"), std::string::npos) << rows[6];
    // The top bit gives a bright background.
    EXPECT_NE(rows[10].find("\x1b[100m"), std::string::npos) << rows[10];
    // Two Escapes in a row are the program's way out; the wait for EXIT=0 confirms a normal end.
    tmux.keys("Escape");
    tmux.keys("Escape");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

TEST_F(ConsoleEcho, AnEightColourTerminalShowsBrightForegroundsBold) {
    // The terminal type screen has eight colours, with no codes for the bright ones.
    TmuxSession tmux("console", 80, 25, script("0 0", "screen"));
    ASSERT_TRUE(tmux.wait_for("80x25"));
    std::vector<std::string> rows = tmux.coloured_screen();
    ASSERT_GE(rows.size(), 7u);
    EXPECT_NE(rows[6].find("\x1b[34mA"), std::string::npos) << rows[6];
    // Bold stands in for the brightness bit: plain blue is still 34, and the bright letters in the
    // row add 1 where a richer terminal would get 94.
    EXPECT_NE(rows[6].find("\x1b[1m"), std::string::npos) << rows[6];
    EXPECT_EQ(rows[6].find("\x1b[94m"), std::string::npos) << rows[6];
    tmux.keys("Escape");
    tmux.keys("Escape");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
    EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after"));
}

TEST_F(ConsoleEcho, CtrlCAndCtrlBackslashAreBreaksAndCtrlCAlsoAKey) {
    TmuxSession tmux("console", 80, 25, script("0 0"));
    ASSERT_TRUE(tmux.wait_for("80x25"));
    tmux.keys("C-c");
    // Ctrl-C does two things on this console: it raises the break count and also arrives as key
    // 0003. Both are awaited before the next break is sent, which keeps the counts in order.
    ASSERT_TRUE(tmux.wait_for("80x25 break 1"));
    ASSERT_TRUE(tmux.wait_for("0003"));
    // Sent as a raw byte; it raises the count to 2 and adds no code to the key row.
    tmux.hex_keys("1c");
    ASSERT_TRUE(tmux.wait_for("80x25 break 2"));
    tmux.keys("z");
    ASSERT_TRUE(tmux.wait_for("007A"));
    // Ctrl-Break's empty buffer entry is never a key.
    EXPECT_EQ(trimmed(tmux.screen()[0]), "0003 007A");
    tmux.keys("Escape");
    tmux.keys("Escape");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

TEST_F(ConsoleEcho, SuspendGivesTheTerminalBackAndResumeTakesItAgain) {
    if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash is not installed";
    // Job control needs an interactive shell.
    TmuxSession tmux("console", 80, 25, "bash --norc --noprofile -i");
    std::string echo = std::string(ZJ_BIN_DIR) + "/console_echo";
    std::string line = "cd " + shell_quoted(dir_) + "; export LANG=C.UTF-8; echo MARK-BEFORE; sh -c 'echo $$ > pid; exec " +
                       shell_quoted(echo) + "'";
    tmux.keys(shell_quoted(line) + " Enter");
    ASSERT_TRUE(tmux.wait_for("80x25"));
    std::string pid = read_file(dir_ + "/pid");
    ASSERT_FALSE(pid.empty());
    // kill returns before the program has stopped, so the test waits for the shell's notice before
    // it looks at the screen.
    ASSERT_EQ(std::system(("kill -TSTP " + pid).c_str()), 0);
    ASSERT_TRUE(tmux.wait_for("Stopped"));
    EXPECT_TRUE(tmux.shows("MARK-BEFORE"));
    tmux.keys("fg Enter");
    // Sent right after fg without a wait. Its code 0071 appears once the program runs again and
    // reads keys from the terminal.
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("0071"));
    // The size row was last drawn before the stop, so it has to be painted again to be seen here.
    EXPECT_TRUE(tmux.shows("80x25"));
    tmux.keys("Escape");
    tmux.keys("Escape");
    // The typed command prints no EXIT line, so the returning marker is the sign that the program
    // has ended.
    EXPECT_TRUE(tmux.wait_for("MARK-BEFORE"));
}

TEST_F(ConsoleEcho, ASignalThatEndsTheProgramGivesTheTerminalBack) {
    TmuxSession tmux("console", 80, 25, script("0 0"));
    ASSERT_TRUE(tmux.wait_for("80x25"));
    std::string pid = read_file(dir_ + "/pid");
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(std::system(("kill -TERM " + pid).c_str()), 0);
    // 143 is 128 plus 15, the number of SIGTERM: the terminal is given back and the program still
    // ends by the signal.
    ASSERT_TRUE(tmux.wait_for("EXIT=143"));
    EXPECT_TRUE(tmux.wait_for("MARK-BEFORE"));
    EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after"));
}

}  // namespace

namespace {

TEST(ConsoleWithoutTerminal, CannotOpen) {
    if (std::system("command -v setsid >/dev/null 2>&1") != 0) GTEST_SKIP() << "setsid is not installed";
    // A new session has no controlling terminal, so there is no screen.
    RunResult r = run_program({"/bin/sh", "-c", "exec setsid -w \"$0\" 80 25 </dev/null",
                               std::string(ZJ_BIN_DIR) + "/console_echo"});
    EXPECT_EQ(r.status, 1);
    // The same message as for a size that does not fit: the program reports one error for either
    // cause.
    EXPECT_EQ(r.err, "console_echo: cannot open the console\n");
}

}  // namespace

// Signals in a real terminal under tmux, in both programs: each signal that
// ends the process gives the terminal back first (and takes the temporary
// file of an outside edit along, as does a terminal gone meanwhile), and
// after a stop the program takes the terminal again and repaints at once.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/run_program.h"
#include "tests/support/terminal_script.h"
#include "tests/support/tmux_session.h"

namespace {

class TerminalSignals : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
    }
    std::string command_line() { return shell_quoted(program_path(GetParam())) + " " + sample_argument(); }
    std::string pid() { return read_file(dir_ + "/pid"); }
    bool signal(const std::string& name) { return std::system(("kill -" + name + " " + pid()).c_str()) == 0; }
    std::string tty_settings(TmuxSession& tmux)
    {
        RunResult r = run_program({"/bin/sh", "-c", "stty -a < \"$0\"", tmux.pane_format("#{pane_tty}")});
        return r.out;
    }
    std::string dir_;
};

TEST_P(TerminalSignals, EachEndingSignalGivesTheTerminalBackAndEndsTheProgram)
{
    const struct {
        const char* name;
        int number;
    } cases[] = {{"HUP", SIGHUP},   {"TERM", SIGTERM}, {"PIPE", SIGPIPE},     {"ALRM", SIGALRM},
                 {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"VTALRM", SIGVTALRM}, {"XFSZ", SIGXFSZ}};
    for (const auto& c : cases) {
        TmuxSession tmux("terminal_signals", 80, 25, terminal_script(dir_, command_line()));
        ASSERT_TRUE(tmux.wait_for("members of main", 0)) << c.name;
        ASSERT_TRUE(signal(c.name)) << c.name;
        ASSERT_TRUE(tmux.wait_for("EXIT=" + std::to_string(128 + c.number))) << c.name;
        // The user's own screen is back, and the terminal's modes.
        EXPECT_TRUE(tmux.wait_for("MARK-BEFORE")) << c.name;
        EXPECT_FALSE(tmux.shows("members of main")) << c.name;
        EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after")) << c.name;
    }
}

// The temporary file that holds a field's bytes while an outside editor runs
// goes with the program, whether a signal ends it or, the signal ignored,
// the terminal it would come back to is gone.
TEST_P(TerminalSignals, AnOutsideEditEndedLeavesNoTemporaryFile)
{
    int n = 0;
    const struct {
        const char* name;  // the signal sent, or null: the terminal closed
        int number;
        const char* setup;
    } cases[] = {{"TERM", SIGTERM, ""}, {"HUP", SIGHUP, ""}, {nullptr, 0, "trap '' HUP && "}};
    for (const auto& c : cases) {
        const std::string what = c.name ? c.name : "terminal closed";
        const std::string temp = dir_ + "/tmp" + std::to_string(n++);
        std::filesystem::create_directory(temp);
        {
            TmuxSession tmux("terminal_signals", 80, 25,
                             terminal_script(dir_, command_line(), "",
                                             std::string(c.setup) + "export TMPDIR=" + shell_quoted(temp)));
            ASSERT_TRUE(tmux.wait_for("members of main", 0)) << what;
            tmux.keys("E");
            ASSERT_TRUE(tmux.wait_for("command:", 2)) << what;
            tmux.type("sh -c 'echo EDITING; read answer'");
            tmux.keys("Enter");
            ASSERT_TRUE(tmux.wait_for("EDITING")) << what;
            EXPECT_FALSE(std::filesystem::is_empty(temp)) << what << ": the editor has its file";
            if (c.name) {
                ASSERT_TRUE(signal(c.name)) << what;
                ASSERT_TRUE(tmux.wait_for("EXIT=" + std::to_string(128 + c.number))) << what;
            }
        }
        // Ended with its server, the pane's program goes in its own time.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::is_empty(temp) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(std::filesystem::is_empty(temp)) << what;
    }
}

TEST_P(TerminalSignals, OnATerminalWithOneScreenAnEndingSignalClearsTheFrame)
{
    const int rows = 12;
    for (const char* term : {"linux", "vt100"}) {
        TmuxSession tmux("terminal_signals", 80, rows, terminal_script(dir_, command_line(), term));
        ASSERT_TRUE(tmux.wait_for("members of main", 0)) << term;
        ASSERT_TRUE(signal("TERM")) << term;
        ASSERT_TRUE(tmux.wait_for("EXIT=143")) << term;
        // The shell goes on from the bottom line; no padding shows as text.
        EXPECT_EQ(tmux.row(rows - 2), "EXIT=143") << term;
        EXPECT_FALSE(tmux.shows("members of main")) << term;
        EXPECT_FALSE(tmux.shows("magic")) << term;
        EXPECT_FALSE(tmux.shows("$<")) << term;
        EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after")) << term;
    }
}

TEST_P(TerminalSignals, AfterStopAndContinueTheTerminalIsTakenAgainAndRepainted)
{
    // No job control in the pane's shell: nobody but the program itself
    // puts its modes back. While it is stopped the pane is made cooked and
    // blank, as a shell and its commands would leave it.
    TmuxSession tmux("terminal_signals", 80, 25, terminal_script(dir_, command_line()));
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    const std::string raw = tty_settings(tmux);
    const std::string tty = tmux.pane_format("#{pane_tty}");
    ASSERT_TRUE(signal("STOP"));
    ASSERT_EQ(std::system(("stty sane < " + tty + " && printf '\\033[H\\033[2J' > " + tty).c_str()), 0);
    ASSERT_TRUE(tmux.wait_for_row(0, ""));
    EXPECT_NE(tty_settings(tmux), raw);
    ASSERT_TRUE(signal("CONT"));
    EXPECT_TRUE(tmux.wait_for("members of main", 0));
    EXPECT_EQ(tty_settings(tmux), raw);
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
    EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after"));
}

TEST_P(TerminalSignals, AfterSuspendAndForegroundTheTerminalIsTakenAgainAndRepainted)
{
    if (std::system("command -v bash >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "bash is not installed";
    // Job control needs an interactive shell.
    TmuxSession tmux("terminal_signals", 80, 25, "bash --norc --noprofile -i");
    const std::string line = "cd " + shell_quoted(dir_) + "; export LANG=C.UTF-8; " +
                             "sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' " + command_line();
    tmux.type(line);
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    const std::string raw = tty_settings(tmux);
    // Ctrl-Z is a browser key, so the stop comes from outside; twice, since
    // the second must work as the first.
    for (const char* suspend : {"first", "second"}) {
        ASSERT_TRUE(signal("TSTP")) << suspend;
        ASSERT_TRUE(tmux.wait_for("Stopped")) << suspend;
        // The shell's own screen, not the program's.
        EXPECT_FALSE(tmux.shows("members of main")) << suspend;
        EXPECT_NE(tty_settings(tmux), raw) << suspend;
        tmux.keys("clear");
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for_row(1, "")) << suspend;
        tmux.type("fg");
        tmux.keys("Enter");
        // Repainted without waiting for a key, in the program's own modes.
        EXPECT_TRUE(tmux.wait_for("members of main", 0)) << suspend;
        EXPECT_EQ(tty_settings(tmux), raw) << suspend;
    }
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    // The shell reads its commands again: the program has ended.
    tmux.type("echo DONE-$((1+1))");
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("DONE-2"));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, TerminalSignals, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

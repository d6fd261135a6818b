// Kinds of terminal under tmux, in both programs: a visible cursor at the
// prompts, what stays on a terminal with only one screen, a terminal that
// cannot place the cursor refused, and nothing written to standard output.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/terminal_script.h"
#include "tests/support/tmux_session.h"

namespace {

// Runs each program in a tmux pane under different values of TERM and judges it by what the pane
// shows and by files left in a scratch directory. A test builds its command with browser(), waits
// for the first frame or the exit line, types keys, and ends a normal run through quit(). The
// scratch directory is made once per test, so the loops over terminals reuse its files, and those
// read after an exit must come from the latest run.
class TerminalKinds : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
    }
    // The redirect is pasted unquoted behind the sample argument, so it has to bring its own
    // leading space, as " > out" does.
    std::string browser(const std::string& term, const std::string& redirect = "")
    {
        return terminal_script(dir_, shell_quoted(program_path(GetParam())) + " " + sample_argument() + redirect,
                               term);
    }
    // A failed ASSERT here returns from quit() only; the calling test still goes on to its next
    // checks.
    void quit(TmuxSession& tmux, const std::string& what)
    {
        tmux.keys("q");
        ASSERT_TRUE(tmux.wait_for("exit: yes no", 2)) << what;
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for("EXIT=0")) << what;
    }
    std::string dir_;
};

// The cursor comes to be shown or hidden, and at x,y, as "1 x,y" says: the
// program places it once it has drawn what the keys did.
::testing::AssertionResult cursor_comes_to(TmuxSession& tmux, const std::string& expected)
{
    std::string cursor;
    if (tmux.wait_until([&] {
            cursor = tmux.pane_format("#{cursor_flag} #{cursor_x},#{cursor_y}");
            return cursor == expected;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the cursor is " << cursor << ", not " << expected;
}

TEST_P(TerminalKinds, TheCursorShowsAtEveryPrompt)
{
    for (const char* term : {"xterm-256color", "tmux-256color", "screen", "screen-256color", "linux"}) {
        TmuxSession tmux("terminal_kinds", 80, 25, browser(term));
        ASSERT_TRUE(tmux.wait_for("members of main", 0)) << term;
        tmux.type("?");
        ASSERT_TRUE(tmux.wait_for("evaluate:", 2)) << term;
        tmux.type("12");
        EXPECT_TRUE(cursor_comes_to(tmux, "1 12,2")) << term;
        tmux.keys("Escape");
        // Between prompts the cursor hides, and comes back at the next.
        ASSERT_TRUE(tmux.wait_for("aborted", 2)) << term;
        tmux.type("$");
        ASSERT_TRUE(tmux.wait_for("variable:", 2)) << term;
        EXPECT_TRUE(cursor_comes_to(tmux, "1 10,2")) << term;
        tmux.keys("Escape");
        quit(tmux, term);
    }
}

TEST_P(TerminalKinds, AtExitTheUsersScreenOrAClearedOneWithTheCursorAtTheBottom)
{
    const int rows = 12;
    const struct {
        const char* term;
        bool alternate_screen;
    } cases[] = {{"xterm-256color", true}, {"linux", false}, {"vt100", false}};
    for (const auto& c : cases) {
        TmuxSession tmux("terminal_kinds", 80, rows, browser(c.term));
        ASSERT_TRUE(tmux.wait_for("members of main", 0)) << c.term;
        quit(tmux, c.term);
        EXPECT_FALSE(tmux.shows("members of main")) << c.term;
        EXPECT_FALSE(tmux.shows("magic")) << c.term;
        if (c.alternate_screen) {
            // Leaving the alternate screen brings back the line that stood there before the start,
            // and the exit line follows directly under it.
            EXPECT_EQ(tmux.row(0), "MARK-BEFORE") << c.term;
            EXPECT_EQ(tmux.row(1), "EXIT=0") << c.term;
        } else {
            // The shell's next line starts on the bottom line, and scrolls.
            EXPECT_EQ(tmux.row(rows - 2), "EXIT=0") << c.term;
            // With a single screen the frame has overwritten the earlier text, so there is nothing
            // to bring back.
            EXPECT_FALSE(tmux.shows("MARK-BEFORE")) << c.term;
        }
        EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after")) << c.term;
    }
}

TEST_P(TerminalKinds, ATerminalThatCannotPlaceTheCursorIsRefused)
{
    TmuxSession tmux("terminal_kinds", 80, 25, browser("dumb", " 2>&1"));
    ASSERT_TRUE(tmux.wait_for("EXIT=1"));
    EXPECT_TRUE(tmux.shows(": can't initialise screen")) << tmux.row(1);
    EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after"));
}

TEST_P(TerminalKinds, NothingGoesToStandardOutput)
{
    for (const char* term : {"xterm-256color", "tmux-256color", "linux"}) {
        // The shell empties out at each start, so the check below sees this terminal's run alone.
        // The frame must still appear in the pane, which means it is drawn by another way than
        // standard output.
        TmuxSession tmux("terminal_kinds", 80, 25, browser(term, " > out"));
        ASSERT_TRUE(tmux.wait_for("members of main", 0)) << term;
        // A prompt changes the cursor's shape.
        tmux.type("?");
        ASSERT_TRUE(tmux.wait_for("evaluate:", 2)) << term;
        tmux.keys("Escape");
        quit(tmux, term);
        EXPECT_EQ(read_file(dir_ + "/out"), "") << term;
    }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, TerminalKinds, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

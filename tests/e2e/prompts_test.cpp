// The message-line prompts and text panels of zj_dos32 in a real terminal.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace {

// Drives zj_dos32 in a tmux pane with real keystrokes and reads the screen back by row. Row 0 is
// the panel title, row 2 the message line that holds prompts and errors, and panel text starts at
// row 3. Each test starts a session with command(), waits for the main panel, and then waits for
// the effect of a key before relying on it. Most end through quit(), which also checks for exit
// status 0.
class Prompts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from here at once and the test body is not run, so no test sees an
        // empty dir_.
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
        // Four lines: one with a tab, one empty, one indented, and a last one with no newline.
        write_file(dir_ + "/notes.txt", "alpha\tbeta\n\n  gamma\nlast");
    }
    std::string command()
    {
        // The cd lets tests type bare file names at the prompt. The sleep keeps the pane open
        // after the program ends, so that the EXIT line can still be read.
        return "cd " + shell_quoted(dir_) + " && export LANG=C.UTF-8 && " +
               shell_quoted(program_path("zj_dos32")) + " " +
               shell_quoted(std::string(ZJ_SOURCE_DIR) + "/examples/sample.bin") +
               "@0; echo EXIT=$?; sleep 60";
    }
    // A failed ASSERT leaves only this function, not the test that called it, so call it last.
    void quit(TmuxSession& tmux)
    {
        tmux.keys("M-x");
        ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
        tmux.keys("Enter");
        EXPECT_TRUE(tmux.wait_for("EXIT=0"));
    }
    std::string dir_;
};

TEST_F(Prompts, AFileNamedAtThePromptOpensAsATextPanel)
{
    TmuxSession tmux("prompts", 80, 25, command());
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.keys("M-v");
    ASSERT_TRUE(tmux.wait_for_row(2, "filename:"));
    // A slip mended with Backspace, and Right bringing back what was erased.
    tmux.type("notes.txq");
    // The two erasures leave "notes.t", Right restores the "x", and the typed "t" completes
    // "notes.txt".
    tmux.keys("BSpace");
    tmux.keys("BSpace");
    tmux.keys("Right");
    tmux.type("t");
    ASSERT_TRUE(tmux.wait_for_row(2, "filename: notes.txt"));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("notes.txt", 0));
    EXPECT_EQ(tmux.row(2), "");
    // The tab after five letters runs to column 8, which makes three spaces.
    EXPECT_EQ(tmux.row(3), "alpha   beta");
    EXPECT_EQ(tmux.row(4), "");
    EXPECT_EQ(tmux.row(5), "  gamma");
    EXPECT_EQ(tmux.row(6), "last");
    EXPECT_EQ(tmux.row(7), "");
    EXPECT_NE(tmux.row(0).find("0/4 1   2"), std::string::npos) << tmux.row(0);
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    quit(tmux);
}

TEST_F(Prompts, EscLeavesNothingAndErrorsShowOnTheMessageLine)
{
    TmuxSession tmux("prompts_esc", 80, 25, command());
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.keys("M-v");
    ASSERT_TRUE(tmux.wait_for_row(2, "filename:"));
    tmux.type("notes.txt");
    tmux.keys("Escape");
    // Waiting for the empty row also keeps the next wait for "filename:" from matching the prompt
    // just left.
    ASSERT_TRUE(tmux.wait_for_row(2, ""));
    EXPECT_NE(tmux.row(0).find("members of main"), std::string::npos);
    tmux.keys("M-v");
    ASSERT_TRUE(tmux.wait_for_row(2, "filename:"));
    tmux.type("missing.txt");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "can't open file"));

    tmux.keys("'#'");
    ASSERT_TRUE(tmux.wait_for("delta:", 2));
    // An expression with its right side missing must be reported, and the program must still quit
    // normally afterwards.
    tmux.type("1 +");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Error", 2));
    quit(tmux);
}

TEST_F(Prompts, F1ShowsTheHelpFileAsATextPanel)
{
    TmuxSession tmux("prompts_help", 80, 25, command());
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.keys("F1");
    ASSERT_TRUE(tmux.wait_for("help ", 0));
    // rfind from position 0 tests for a prefix, so whatever follows the path in the title is
    // ignored.
    EXPECT_EQ(tmux.row(0).rfind("help " + std::string(ZJ_BIN_DIR) + "/zj_dos32.hlp", 0), 0u)
        << tmux.row(0);
    // The title names the help file beside the program, while the text comes from the examples
    // directory. Their first lines must agree.
    const std::string help = read_file(std::string(ZJ_SOURCE_DIR) + "/examples/zj.hlp");
    EXPECT_EQ(tmux.row(3), help.substr(0, help.find('\n')));
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    quit(tmux);
}

TEST_F(Prompts, TheExitQuestionFollowsLetters)
{
    TmuxSession tmux("prompts_yes_no", 80, 25, command());
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    // A letter only moves the choice and Enter confirms it, so "n" and Enter return to the panel.
    tmux.keys("n");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, ""));
    EXPECT_NE(tmux.row(0).find("members of main"), std::string::npos);
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("n");
    // The last letter counts: "y" after "n" exits.
    tmux.keys("y");
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

}  // namespace

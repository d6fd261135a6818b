// zj_dos32 browsing the bundled sample in a real terminal under tmux: the
// first panel, a few keys, the exit question and the terminal given back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace {

// Types keys at the program in an 80 by 25 terminal and checks the rows it draws. script saves the
// output of stty before and after the run, so a test can compare the two files to see that the
// terminal settings came back. The program draws some time after a key is sent, so the tests wait
// for expected text between steps before reading rows. Each test leaves through the exit question
// and expects status 0.
class Interactive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
    }
    // A shell that records the terminal settings around the program.
    std::string script(const std::string& args)
    {
        // The program's status is kept in a variable because the second stty would overwrite $?.
        // EXIT is printed after that stty, so a test that has seen it can read a finished after
        // file.
        return "cd " + shell_quoted(dir_) + " && export LANG=C.UTF-8 && stty -a > before && echo MARK-BEFORE && " +
               shell_quoted(program_path("zj_dos32")) + " " + args + "; status=$?; stty -a > after; echo EXIT=$status; sleep 60";
    }
    std::string sample() { return shell_quoted(std::string(ZJ_SOURCE_DIR) + "/examples/sample.bin") + "@0"; }
    std::string dir_;
};

TEST_F(Interactive, BrowsesTheSampleAndExitsOnConfirmation)
{
    TmuxSession tmux("interactive", 80, 25, script(sample()));
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    // The numbers are the current line over the line count, then the session, then the panel's
    // depth in that session.
    EXPECT_NE(tmux.row(0).find("0/5 1   1"), std::string::npos) << tmux.row(0);
    EXPECT_EQ(tmux.row(2), "zj binary data viewer (32 bit DOS)");
    EXPECT_EQ(tmux.row(3), "magic   : \"ZJSM\"");
    EXPECT_EQ(tmux.row(5), "count   : 3");

    tmux.keys("Down");
    tmux.keys("Down");
    ASSERT_TRUE(tmux.wait_for("2/5 1   1", 0));
    // The banner goes with the first key.
    EXPECT_EQ(tmux.row(2), "");

    tmux.keys("M-3");
    ASSERT_TRUE(tmux.wait_for("switching to session 3", 2));
    EXPECT_TRUE(tmux.wait_for("0/5 3   1", 0));
    // A key that neither the field line, the panel nor the global keys take.
    tmux.keys("J");
    EXPECT_TRUE(tmux.wait_for("keystroke not valid at this time", 2));
    tmux.keys("A");
    EXPECT_TRUE(tmux.wait_for("addresses shown", 2));
    EXPECT_TRUE(tmux.wait_for("0x00000000 : magic", 3));

    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    // Right moves the choice from yes to no, so this Enter must return to the panel. The second q
    // then accepts yes.
    tmux.keys("Right");
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("0/5 3   1", 0));
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    // The screen the program found is back, and the terminal settings.
    EXPECT_TRUE(tmux.wait_for("MARK-BEFORE"));
    EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after"));
}

TEST_F(Interactive, AltKListsTheSessionsAndEscGoesBack)
{
    TmuxSession tmux("interactive", 80, 25, script(sample()));
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.keys("M-k");
    ASSERT_TRUE(tmux.wait_for("sessions", 0));
    // The heading's 14 characters and 65 dashes fill 79 of the 80 columns.
    EXPECT_EQ(tmux.row(3), "--- session 0 " + std::string(65, '-'));
    EXPECT_EQ(tmux.row(4), "  members of main at 0x00000000");
    tmux.keys("Escape");
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.keys("M-x");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

TEST_F(Interactive, HelpFileAndAutoRefreshStoppedByBreak)
{
    TmuxSession tmux("interactive", 80, 25, script(sample()));
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.keys("F1");
    ASSERT_TRUE(tmux.wait_for("help ", 0));
    EXPECT_NE(tmux.row(0).find("zj_dos32.hlp"), std::string::npos) << tmux.row(0);
    // Help opens as a second panel on top of the sample in session 1.
    EXPECT_NE(tmux.row(0).find(" 1   2"), std::string::npos) << tmux.row(0);
    tmux.keys("Escape");
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("members of main", 0));

    tmux.keys("M-u");
    ASSERT_TRUE(tmux.wait_for("interval: ", 2));
    tmux.keys("Left");
    tmux.keys("Left");
    tmux.keys("Left");
    tmux.keys("Left");
    tmux.keys("Enter");
    // The break must not be sent until refreshing has begun, or it would reach the interval prompt
    // instead.
    ASSERT_TRUE(tmux.wait_for("auto-refreshing ", 2));
    tmux.keys("C-c");
    // Keys are read again once the break has stopped it.
    tmux.keys("A");
    EXPECT_TRUE(tmux.wait_for("addresses shown", 2));
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

TEST_F(Interactive, ShellCommandRunsOnTheUsersScreen)
{
    TmuxSession tmux("interactive", 80, 25, script(sample()));
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.keys("!");
    ASSERT_TRUE(tmux.wait_for("command:", 2));
    // The inner quotes keep the command and its space together as one argument; the second command
    // below sends its space as a named key.
    tmux.keys("'echo zj-ok'");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("press return to return to zj"));
    // The command's own output, on the screen zj gave back.
    bool echoed = false;
    for (const std::string& line : tmux.screen())
        echoed = echoed || line == "zj-ok";
    EXPECT_TRUE(echoed);
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("executed ok", 2));
    EXPECT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    EXPECT_EQ(tmux.row(3), "magic   : \"ZJSM\"");
    tmux.keys("!");
    // This command ends with status 3, which must be reported as an error, whereas the echo before
    // it gave "executed ok". The program's own exit status must still be 0.
    tmux.keys("exit");
    tmux.keys("Space");
    tmux.keys("3");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("press return to return to zj"));
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("error executing command", 2));
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
    // The settings must also survive handing the terminal to a shell command twice.
    EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after"));
}

}  // namespace

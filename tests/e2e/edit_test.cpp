// zj_dos32 changing a value of a copy of the bundled sample in a real
// terminal under tmux, and saving it on the way out.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace {

// Drives one edit through the screen and then checks the file: it copies the sample into a scratch
// directory, changes a field, leaves through the exit and save prompts, and compares the copy byte
// for byte. Waits between keys keep input from running ahead of the screen.
TEST(Edit, NewValueIsWrittenToTheFileWhenSavedAtExit)
{
    if (!tmux_available())
        GTEST_SKIP() << "tmux is not installed";
    const std::string dir = make_scratch_dir();
    const std::string original = read_file(std::string(ZJ_SOURCE_DIR) + "/examples/sample.bin");
    write_file(dir + "/copy.bin", original);
    // The sleep keeps the pane alive after the program ends, so its exit status can still be read.
    const std::string command = "cd " + shell_quoted(dir) + " && export LANG=C.UTF-8 && " +
                                shell_quoted(program_path("zj_dos32")) +
                                " copy.bin@0; echo EXIT=$?; sleep 60";
    TmuxSession tmux("edit", 80, 25, command);
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    EXPECT_EQ(tmux.row(4), "version : 1");
    tmux.keys("Down");
    tmux.keys("=");
    ASSERT_TRUE(tmux.wait_for("new value:", 2));
    tmux.type(". + 0x201");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("applied changes", 2));
    EXPECT_TRUE(tmux.wait_for_row(4, "version : 514"));

    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("save changes to", 2));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));

    // 1 + 0x201 is 0x202, shown as 514, so both bytes become 0x02.
    std::string expected = original;
    expected[4] = 0x02;
    expected[5] = 0x02;
    EXPECT_EQ(read_file(dir + "/copy.bin"), expected);
}

}  // namespace

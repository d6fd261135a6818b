// A prompt longer than a narrow terminal, in both programs under tmux: it
// is cut on the message row, the line rows below stay as they were, and
// what is typed shows.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/terminal_test.h"
#include "tests/support/tmux_session.h"

namespace {

using LongPrompts = SampleInTerminal;

TEST_P(LongPrompts, ACutPromptLeavesTheLineRowsAndShowsTheAnswer)
{
    TmuxSession t("long_prompts", 40, 8, command());
    ASSERT_TRUE(t.wait_for("members of main", 0));
    t.keys("S-F1");
    ASSERT_TRUE(t.wait_for("pattern (or blank)", 2));
    t.type("hell");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("pattern set", 2));
    const std::string first_line = t.row(3);
    ASSERT_NE(first_line, "");

    t.keys("]");
    ASSERT_TRUE(t.wait_for("slide forwards until match: ", 2));
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("refreshing: ", 2));
    t.keys("Enter");
    // "scan forwards until address (~0 is the default): " is 50 long.
    ASSERT_TRUE(t.wait_for_row(2, "scan forwards until addr"));
    t.type("0x30");
    EXPECT_TRUE(t.wait_for_row(2, "scan forwards until addr0x30"));
    EXPECT_EQ(t.row(3), first_line);
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("found a match", 2));

    t.keys("M-x");
    ASSERT_TRUE(t.wait_for("exit: yes no", 2));
    t.keys("Enter");
    EXPECT_TRUE(t.wait_for("EXIT=0"));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, LongPrompts, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

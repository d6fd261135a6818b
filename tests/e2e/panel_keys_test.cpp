// The panel's prompting keys in a real terminal: going to a line, giving one
// key to a run of lines and printing the panel to a named file.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/terminal_test.h"
#include "tests/support/tmux_session.h"

namespace {

using PanelKeysTerminal = SampleInTerminal;

TEST_P(PanelKeysTerminal, GotoRepeatAndPrint)
{
    TmuxSession t("panelkeys", 80, 25, command());
    ASSERT_TRUE(t.wait_for("members of main at 0x00000000", 0));

    t.keys("M-g");
    ASSERT_TRUE(t.wait_for("goto line:", 2));
    t.type("1 + 2");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("3/5 1   1", 0));

    // Alt-T on every line from here to the end.
    t.keys("C-l");
    ASSERT_TRUE(t.wait_for("count:", 2));
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("keypress ...", 2));
    t.keys("M-t");
    ASSERT_TRUE(t.wait_for("stopped at last line", 2));
    EXPECT_NE(t.row(0).find("4/5 1   1"), std::string::npos) << t.row(0);
    for (int r : {6, 7})
        EXPECT_EQ(t.row(r).substr(77), " T") << r;
    EXPECT_FALSE(t.row(5).size() >= 79 && t.row(5).substr(77) == " T") << t.row(5);

    t.keys("p");
    ASSERT_TRUE(t.wait_for("print to filename:", 2));
    t.type("out.log");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("append: yes no", 2));
    t.keys("Right Enter");
    ASSERT_TRUE(t.wait_for("wrote ok", 2));
    t.keys("C-p");
    ASSERT_TRUE(t.wait_for("appended ok", 2));
    const std::string printed = read_file(dir + "/out.log");
    const std::string head = "\n=== members of main at 0x00000000 ";
    ASSERT_EQ(printed.substr(0, head.size()), head);
    EXPECT_NE(printed.find(head, head.size()), std::string::npos);

    t.keys("M-x");
    ASSERT_TRUE(t.wait_for("exit: yes no", 2));
    t.keys("Enter");
    EXPECT_TRUE(t.wait_for("EXIT=0"));
}

INSTANTIATE_TEST_SUITE_P(Programs, PanelKeysTerminal, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

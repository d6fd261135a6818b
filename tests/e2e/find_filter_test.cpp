// Finding, filtering, sorting and snapshotting the lines of the bundled
// sample in both programs under tmux.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/terminal_test.h"
#include "tests/support/tmux_session.h"

namespace {

using FindFilter = SampleInTerminal;

TEST_P(FindFilter, FilteredSortedAndFrozenPanelsStackUp)
{
    TmuxSession t("find", 80, 25, command());
    ASSERT_TRUE(t.wait_for("members of main at 0x00000000", 0));

    // Lines without an 'o': magic and length.
    t.keys("x");
    ASSERT_TRUE(t.wait_for("exclude lines matching:", 2));
    t.keys("o Enter");
    ASSERT_TRUE(t.wait_for("members of main at 0x00000000, exclude o", 0));
    EXPECT_NE(t.row(0).find("0/2 1   2"), std::string::npos) << t.row(0);
    EXPECT_EQ(t.row(3), "magic   : \"ZJSM\"");
    EXPECT_EQ(t.row(4), "length  : 0x00000018");
    EXPECT_EQ(t.row(5), "");

    // Back to the sample, then sorted by the text after the colon.
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("0/5 1   1", 0));
    t.keys("S");
    ASSERT_TRUE(t.wait_for("sort after:", 2));
    t.keys(": Enter");
    ASSERT_TRUE(t.wait_for("ascending: yes no", 2));
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("comparison type: textual unsigned-numeric signed-numeric", 2));
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for(", textual sort : asc", 0));
    EXPECT_EQ(t.row(3).substr(0, 5), "magic");
    EXPECT_EQ(t.row(4).substr(0, 6), "length");
    EXPECT_EQ(t.row(5).substr(0, 7), "version");
    EXPECT_EQ(t.row(6).substr(0, 5), "count");
    EXPECT_EQ(t.row(7).substr(0, 7), "records");

    // A case-insensitive find, then a snapshot of the sorted panel.
    t.keys("M-i");
    ASSERT_TRUE(t.wait_for("case sensitivity disabled", 2));
    t.keys("/");
    ASSERT_TRUE(t.wait_for("find I:", 2));
    t.keys("COUNT Enter");
    ASSERT_TRUE(t.wait_for("forwards: yes no", 2));
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("found pattern ok", 2));
    EXPECT_NE(t.row(0).find("3/5 1   2"), std::string::npos) << t.row(0);
    EXPECT_NE(t.row(1).find(", p, f,n, i,x"), std::string::npos) << t.row(1);
    t.keys("N");
    ASSERT_TRUE(t.wait_for(", textual sort : asc, snapshotted", 0));
    EXPECT_NE(t.row(0).find("0/5 1   3"), std::string::npos) << t.row(0);

    t.keys("M-x");
    ASSERT_TRUE(t.wait_for("exit: yes no", 2));
    t.keys("Enter");
    EXPECT_TRUE(t.wait_for("EXIT=0"));
}

INSTANTIATE_TEST_SUITE_P(Programs, FindFilter, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

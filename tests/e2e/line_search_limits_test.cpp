// Searches that once ended the program or ran for hours, in a real terminal
// under tmux: a back-reference find over a field line of 125,000 characters,
// and Ctrl-Break stopping a find that is hopeless within one line.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace {

class LineSearchLimits : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir = make_scratch_dir();
    }
    // The program on dir/data.bin with dir/defs.ini and the extra arguments;
    // the shell stays after it ends, so the screen can still be read.
    std::string command(const std::string& arguments)
    {
        return "cd " + shell_quoted(dir) + " && export LANG=C.UTF-8 && " + shell_quoted(program_path(GetParam())) +
               " -i defs.ini " + arguments + " data.bin@0; echo EXIT=$?; sleep 60";
    }
    // An ERE find forwards from the current line.
    static void find_ere(TmuxSession& t, const std::string& pattern)
    {
        t.keys("M-r");
        ASSERT_TRUE(t.wait_for("ERE searching enabled", 2));
        t.keys("/");
        ASSERT_TRUE(t.wait_for("find ERE:", 2));
        t.type(pattern);
        t.keys("Enter");
        ASSERT_TRUE(t.wait_for("forwards: yes no", 2));
        t.keys("Enter");
    }
    static void leave(TmuxSession& t)
    {
        t.keys("M-x");
        ASSERT_TRUE(t.wait_for("exit: yes no", 2));
        t.keys("Enter");
        EXPECT_TRUE(t.wait_for("EXIT=0"));
    }
    std::string dir;
};

TEST_P(LineSearchLimits, BackReferenceFindOverAWideFieldLine)
{
    // Each element line shows 250 bufs of 500 characters: 125,000 and more.
    std::string defs = "def wide {\n";
    for (int i = 0; i < 250; ++i)
        defs += "    buf 500 asc \"b" + std::to_string(i) + "\"\n";
    defs += "}\n\ndef main {\n    2 wide \"rows\"\n}\n";
    write_file(dir + "/defs.ini", defs);
    write_file(dir + "/data.bin", std::string(2 * 250 * 500, 'x'));
    TmuxSession t("widefind", 100, 25, command("-f rows -v++++"));
    ASSERT_TRUE(t.wait_for("elements of rows at 0x00000000", 0));
    EXPECT_NE(t.row(0).find("0/2 1   1"), std::string::npos) << t.row(0);
    // The first alternative walks the whole line before the second matches.
    find_ere(t, ".*z|(x)\\1");
    ASSERT_TRUE(t.wait_for("found pattern ok", 2));
    EXPECT_NE(t.row(0).find("1/2 1   1"), std::string::npos) << t.row(0);
    leave(t);
}

TEST_P(LineSearchLimits, BreakStopsAFindHopelessWithinOneLine)
{
    // The xy at the end gets the line past the quick test for a y after
    // some x; no split of the x's before the w is followed by its first
    // part and a y.
    const std::string xs = std::string(34, 'x') + "wxy";
    write_file(dir + "/defs.ini", "def main {\n    n8 \"first\"\n    buf 37 asc \"xs\"\n}\n");
    write_file(dir + "/data.bin", "\x01" + xs);
    TmuxSession t("hopeless", 80, 25, command(""));
    ASSERT_TRUE(t.wait_for("members of main at 0x00000000", 0));
    ASSERT_TRUE(t.wait_for_row(4, "xs    : \"" + xs + "\""));
    // Every x doubles the walk: this one would take most of an hour.
    find_ere(t, "(x+)*\\1y");
    ASSERT_TRUE(t.wait_for("searching for pattern ...", 2));
    // A break that lands before the search's own start is dropped as a
    // stale one, so it is sent again until one stops the search.
    bool interrupted = false;
    for (int tries = 0; tries < 3 && !interrupted; ++tries) {
        t.hex_keys("1c");
        interrupted = t.wait_for("interrupted", 2);
    }
    ASSERT_TRUE(interrupted);
    EXPECT_NE(t.row(0).find("0/2 1   1"), std::string::npos) << t.row(0);
    leave(t);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, LineSearchLimits, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

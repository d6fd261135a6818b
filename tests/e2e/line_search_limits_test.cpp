// Searches that once ended the program, ran for hours or missed, in a real
// terminal under tmux: a back-reference find over a field line of 125,000
// characters, a find for the last value of a line of a million characters,
// a find over lines that runaway nesting makes too long to keep, and
// Ctrl-Break (and in zj_dos32 Ctrl-C) stopping a find that is hopeless
// within one line.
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
    // A members panel whose second line, xs, a find of (x+)*\1y cannot
    // finish in a lifetime: the xy at the end gets the line past the quick
    // test for a y after some x, and no split of the x's before the w is
    // followed by its first part and a y. Gives the line's text.
    std::string write_hopeless_line()
    {
        const std::string xs = std::string(34, 'x') + "wxy";
        write_file(dir + "/defs.ini", "def main {\n    n8 \"first\"\n    buf 37 asc \"xs\"\n}\n");
        write_file(dir + "/data.bin", "\x01" + xs);
        return xs;
    }
    // A find forwards from the current line, at the prompt the search kind
    // shows.
    static void find_forwards(TmuxSession& t, const std::string& pattern, const std::string& prompt = "find:")
    {
        t.keys("/");
        ASSERT_TRUE(t.wait_for(prompt, 2));
        t.type(pattern);
        t.keys("Enter");
        ASSERT_TRUE(t.wait_for("forwards: yes no", 2));
        t.keys("Enter");
    }
    static void find_ere(TmuxSession& t, const std::string& pattern)
    {
        t.keys("M-r");
        ASSERT_TRUE(t.wait_for("ERE searching enabled", 2));
        find_forwards(t, pattern, "find ERE:");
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

TEST_P(LineSearchLimits, FindSeesTheLastValueOfAMillionCharacterLine)
{
    // In zj_dos32 each element line holds 62,500 numbers, 1.2 million
    // characters; ZJ_OS2 has no n64 and shows and searches 500 characters.
    const bool wide = std::string(GetParam()) == "zj_dos32";
    const int size = wide ? 8 : 4;
    write_file(dir + "/defs.ini", std::string("def big { 250 ") + (wide ? "n64" : "n32") +
                                      " \"v\" }\ndef rec { 250 big \"b\" }\ndef main { 3 rec \"r\" }\n");
    std::string data(std::size_t(3) * 250 * 250 * size, '\0');
    // The last value of element 1.
    const std::size_t last = (std::size_t(2) * 250 * 250 - 1) * size;
    for (int i = 0; i < size; ++i)
        data[last + i] = static_cast<char>(i % 2 ? 0xA5 : 0x5A);
    write_file(dir + "/data.bin", data);
    TmuxSession t("millionfind", 100, 25, command("-f r -v++++"));
    ASSERT_TRUE(t.wait_for("elements of r at 0x00000000", 0));
    find_forwards(t, wide ? "0xa55aa55aa55aa55a" : "0xa55aa55a");
    if (wide) {
        ASSERT_TRUE(t.wait_for("found pattern ok", 2));
        EXPECT_NE(t.row(0).find("1/3 1   1"), std::string::npos) << t.row(0);
    } else {
        ASSERT_TRUE(t.wait_for("not found pattern", 2));
        EXPECT_NE(t.row(0).find("0/3 1   1"), std::string::npos) << t.row(0);
    }
    leave(t);
}

TEST_P(LineSearchLimits, FindStopsOnALineTooLongToKeep)
{
    // 250 pointers to the record itself, opened seven levels more: each
    // element line would be 15 million values long in zj_dos32.
    write_file(dir + "/defs.ini", "def t { 250 n32 null ptr t \"l\" }\ndef main { 3 t \"rows\" }\n");
    write_file(dir + "/data.bin", std::string(3 * 250 * 4, '\0'));
    TmuxSession t("runaway", 100, 25, command("-f rows -v+++++++"));
    ASSERT_TRUE(t.wait_for("elements of rows at 0x00000000", 0));
    find_forwards(t, "zzz");
    if (std::string(GetParam()) == "zj_dos32") {
        ASSERT_TRUE(t.wait_for("not found pattern in this line's first 33554432 characters", 2));
        EXPECT_NE(t.row(0).find("1/3 1   1"), std::string::npos) << t.row(0);
        // The next find goes on from there.
        t.keys("n");
        ASSERT_TRUE(t.wait_for("2/3 1   1", 0));
        EXPECT_TRUE(t.wait_for("not found pattern in this line's first 33554432 characters", 2));
    } else {
        ASSERT_TRUE(t.wait_for("not found pattern", 2));
        EXPECT_NE(t.row(0).find("0/3 1   1"), std::string::npos) << t.row(0);
    }
    leave(t);
}

TEST_P(LineSearchLimits, BreakStopsAFindHopelessWithinOneLine)
{
    const std::string xs = write_hopeless_line();
    TmuxSession t("hopeless", 80, 25, command(""));
    ASSERT_TRUE(t.wait_for("members of main at 0x00000000", 0));
    ASSERT_TRUE(t.wait_for_row(4, "xs    : \"" + xs + "\""));
    // Every x doubles the walk: this one would take most of an hour.
    find_ere(t, "(x+)*\\1y");
    ASSERT_TRUE(t.wait_for("searching for pattern ...", 2));
    // A break that lands before the search's own start is dropped as a
    // stale one, so it is sent again until one stops the search.
    ASSERT_TRUE(t.hex_keys_until("1c", [&] { return t.row(2).find("interrupted") != std::string::npos; }));
    EXPECT_NE(t.row(0).find("0/2 1   1"), std::string::npos) << t.row(0);
    leave(t);
}

TEST_P(LineSearchLimits, InTheDosProgramACtrlCTypedDuringAFindStopsItAndIsNoKey)
{
    if (std::string(GetParam()) != "zj_dos32")
        GTEST_SKIP() << "only zj_dos32 takes Ctrl-C as a break";
    write_hopeless_line();
    TmuxSession t("hopeless", 80, 25, command(""));
    ASSERT_TRUE(t.wait_for("members of main at 0x00000000", 0));
    find_ere(t, "(x+)*\\1y");
    ASSERT_TRUE(t.wait_for("searching for pattern ...", 2));
    t.keys("C-c");
    ASSERT_TRUE(t.wait_for("interrupted", 2));
    // Read again as a key it would page down.
    t.keys("A");
    ASSERT_TRUE(t.wait_for("addresses shown", 2));
    EXPECT_NE(t.row(0).find("0/2 1   1"), std::string::npos) << t.row(0);
    leave(t);
}

TEST_P(LineSearchLimits, ACtrlCPastedBehindAFindIsAKeyForAfterIt)
{
    write_hopeless_line();
    TmuxSession t("hopeless", 80, 25, command(""));
    ASSERT_TRUE(t.wait_for("members of main at 0x00000000", 0));
    t.keys("M-r");
    ASSERT_TRUE(t.wait_for("ERE searching enabled", 2));
    // Typed before the hopeless find began, the Ctrl-C does not stop it
    // (in zj_dos32, where it is also a break key); Ctrl-Break does, and
    // then the Ctrl-C pages down.
    t.paste("/(x+)*\\1y\r\r\003");
    ASSERT_TRUE(t.wait_for("searching for pattern ...", 2));
    // The page down wipes the search's "interrupted" at once.
    bool paged = false;
    for (int tries = 0; tries < 3 && !paged; ++tries) {
        t.hex_keys("1c");
        paged = t.wait_for("1/2 1   1", 0);
    }
    EXPECT_TRUE(paged);
    leave(t);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, LineSearchLimits, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

// Print mode through the real programs: fixtures are written by the tests,
// the decoding is read from standard output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

// Runs print mode in both programs on small definitions and data, and compares standard output,
// standard error and exit status with fixed text. The names here feed the suite at the end, so
// each test runs once per program. A test builds its bytes, often with le(), hands them with ini
// text to PrintMode::print(), and checks the result whole or cut up by split_lines(). Files go to
// a scratch directory made before each test, which print() and the symbol test share.
const char* const programs[] = {"zj_dos32", "ZJ_OS2"};

// The programs beside this test's build.
std::string program(const char* name) { return std::string(ZJ_BIN_DIR) + "/" + name; }

// Newlines are dropped and a final one adds no empty entry, so the size of the result is the
// number of lines printed.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Gives the low n bytes of value, lowest first: le(513, 2) is 0x01 0x02, as 513 is 0x0201. n must
// not pass 8, or the shift would reach the width of the type.
std::string le(std::uint64_t value, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

class PrintMode : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { dir = make_scratch_dir(); }

    // Runs the program under test on ini text and a file loaded at 0.
    RunResult print(const std::string& ini, const std::string& data, std::vector<std::string> options,
                    const RunOptions& run = {})
    {
        // Both files are overwritten on each call, so a test can print several times with
        // different input. Results that must be compared have to be kept by the caller.
        write_file(dir + "/t.ini", ini);
        write_file(dir + "/t.bin", data);
        // The caller's options come after -p and before the data file, so they can select other
        // sessions and give -p again for those.
        std::vector<std::string> argv = {program(GetParam()), "-i", dir + "/t.ini", "-p"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(dir + "/t.bin@0");
        return run_program(argv, run);
    }

    std::string dir;
};

// A node takes 8 bytes, the value at offset 0 and the link at offset 4. The list tests lay out
// their data to match.
const char* const node_ini =
    "def node { n32 \"value\" n32 ptr node \"next\" }\n"
    "def main { n8 \"x\" }\n";

TEST_P(PrintMode, MembersOfTheStartingDef)
{
    RunResult r = print("def main { n32 \"a\" n16 dec \"size\" buf 4 asc \"tag\" n8 \"gone\" }\n",
                        le(0x04030201, 4) + le(513, 2) + "ab\tc" + "", {});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "a    : 0x04030201\n"
              "size : 513\n"
              "tag  : \"ab.c\"\n"
              "gone : ???\n");
}

TEST_P(PrintMode, ColumnsAndIndexForms)
{
    const std::string ini = "def main { 3 n8 \"arr\" }\n";
    const std::string data = "ABC";
    struct Case {
        std::vector<std::string> options;
        const char* first_line;
    } cases[] = {
        {{"-f", "arr"}, "[0x000] : 0x41"},
        {{"-vAOL", "-f", "arr"}, "0x00000000 : +0x00000000 : L 0x00000001 : [0x000] : 0x41"},
        {{"-vAOLI", "-f", "arr"}, "0x00000000 : +0x00000000 : L 0x00000001 : 0x41"},
        {{"-va", "-a", "1", "-f", "arr"}, "['.'] : 0x42"},
        {{"-vb", "-f", "arr"}, "[0b000000000000] : 0x41"},
        {{"-vo", "-f", "arr"}, "[0o0000] : 0x41"},
        {{"-vd", "-f", "arr"}, "[   0] : 0x41"},
        {{"-vh", "-f", "arr"}, "[0x000] : 0x41"},
        {{"-vA"}, "0x00000000 : arr : 3 n8 hex"},
    };
    // Only the first line is compared. With -a 1 that line shows the second data byte, 'B' or
    // 0x42. The last case has no -f, so it lists the member itself instead of its elements.
    for (const Case& c : cases) {
        RunResult r = print(ini, data, c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines = split_lines(r.out);
        ASSERT_FALSE(lines.empty()) << c.first_line;
        EXPECT_EQ(lines[0], c.first_line);
    }
}

TEST_P(PrintMode, SymbolicAddressColumn)
{
    // The symbols sit at 0 and 2, so addresses 1 and 3 have none of their own and must show as the
    // symbol below plus 1.
    write_file(dir + "/t.syms", "00000000 start\n00000002 middle\n");
    RunResult r = print("def main { 4 n8 \"arr\" }\n", "ABCD",
                        {"-Y", "ksyms", "-y", dir + "/t.syms", "-vAY", "-f", "arr"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Symbol names take a column of 20 characters.
    auto row = [](std::string name, const char* rest) { return name + std::string(20 - name.size(), ' ') + rest; };
    EXPECT_EQ(r.out, row("start", "+0x00000000 : [0x000] : 0x41\n") + row("start", "+0x00000001 : [0x001] : 0x42\n") +
                         row("middle", "+0x00000000 : [0x002] : 0x43\n") +
                         row("middle", "+0x00000001 : [0x003] : 0x44\n"));
}

TEST_P(PrintMode, ElementsStopAtMaxLines)
{
    // 4096 elements fit exactly, the last index being 0xfff. One more element gives 4096 element
    // lines and the note, 4097 in all.
    struct Case {
        int count;
        std::size_t lines;
        const char* last;
    } cases[] = {{4096, 4096, "[0xfff] : 0x07"}, {4097, 4097, "... more"}};
    for (const Case& c : cases) {
        const std::string ini = "def main { " + std::to_string(c.count) + " n8 \"e\" }\n";
        // 5000 bytes cover both counts, so running out of data cannot be what ends the output.
        RunResult r = print(ini, std::string(5000, '\x07'), {"-f", "e"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines = split_lines(r.out);
        ASSERT_EQ(lines.size(), c.lines) << c.count;
        EXPECT_EQ(lines.back(), c.last);
    }
}

TEST_P(PrintMode, LinkedListsEndWithTheirNotes)
{
    // Three nodes at 0, 8 and 16.
    struct Case {
        // Stored at 16 + 4 = 20, or 0x14, the address the null pointer note gives. A link of 8
        // returns to the second node. A link of 0x1000 leads outside the 24 bytes of data, and the
        // fetch that fails is of the link there, at 0x1004.
        std::uint32_t third_link;
        const char* note;
    } cases[] = {
        {8, "... looped back to 0x00000008"},
        {0, "... can't follow null pointer at 0x00000014"},
        {0x1000, "... can't fetch value at 0x00001004"},
    };
    for (const Case& c : cases) {
        const std::string data = le(1, 4) + le(8, 4) + le(2, 4) + le(16, 4) + le(3, 4) + le(c.third_link, 4);
        RunResult r = print(node_ini, data, {"-d", "node", "-f", "next", "-v+"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines = split_lines(r.out);
        // Three nodes and a note are the least expected, and the indexing below relies on it.
        ASSERT_GE(lines.size(), 4u) << r.out;
        EXPECT_EQ(lines[0], "[0x000] : {0x00000001,0x00000008->node}");
        // The 23 characters stop just after the "0" that opens the link, because the rest differs
        // from case to case.
        EXPECT_EQ(lines[2].substr(0, 23), "[0x002] : {0x00000003,0");
        EXPECT_EQ(lines.back(), c.note);
    }
}

TEST_P(PrintMode, SessionsPrintBackToBack)
{
    const std::string ini = "def empty { }\n"
                            "def first { n8 \"one\" }\n"
                            "def second { n8 \"two\" }\n";
    // Sessions 0 and 3 get definitions of their own, and the closing range 0-3 turns on printing
    // for 1 and 2 as well. Those two must add nothing, not even a blank line. With -a 1 the second
    // definition reads 0x22.
    RunResult r = print(ini, "\x11\x22", {"-d", "empty", "-s", "0", "-d", "first", "-s", "3", "-d",
                                          "second", "-a", "1", "-s", "0-3", "-p"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "one : 0x11\ntwo : 0x22\n");
}

TEST_P(PrintMode, LongLinesAreCutAt500)
{
    // With "w : " in front, a value 500 wide would need 504 characters, so the limit has to cut
    // the line.
    RunResult r = print("def main { n8 width 500 \"w\" }\n", "\x01", {});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 500u);
    EXPECT_EQ(lines[0].substr(0, 8), "w : 0x01");
}

TEST_P(PrintMode, BytesAbove126PrintAsDots)
{
    // 0xe9 is 233 and 0x7f is 127, the first value over the limit.
    RunResult r = print("def main { buf 3 asc \"b\" }\n", "a\xe9\x7f", {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "b : \"a..\"\n");
}

TEST_P(PrintMode, FullOutputDeviceIsAFailure)
{
    RunOptions full;
    // On Linux this device opens normally but refuses every write for lack of space, so the
    // failure comes from the output and not from the definition or data.
    full.stdout_path = "/dev/full";
    RunResult r = print(node_ini, std::string(16, '\0'), {}, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zj: can't print definition\n");
}

TEST_P(PrintMode, DetailIncrementRaisesASharedFieldOnce)
{
    // Both printed sessions start on the same list link: each prints the
    // nodes one level deeper than the definition gives, not two.
    const std::string data = le(1, 4) + le(0, 4);
    RunResult once = print(node_ini, data, {"-d", "node", "-f", "next", "-v+"});
    // The options before -s 0-1 reach both sessions, so -v+ meets the same link field twice.
    RunResult twice = print(node_ini, data, {"-d", "node", "-f", "next", "-v+", "-s", "0-1", "-p"});
    ASSERT_EQ(once.status, 0) << once.err;
    ASSERT_EQ(twice.status, 0) << twice.err;
    // Comparing with the single run doubled catches a second raise in either session, whatever the
    // exact text of a node is.
    EXPECT_EQ(twice.out, once.out + once.out);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, PrintMode, ::testing::ValuesIn(programs));

}  // namespace

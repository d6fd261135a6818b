// Hostile initialisation files through the real programs in print mode: each
// ends in a message at its place and "error in initialisation file", or in
// the output an ordinary file would give, never in a crash, an endless wait
// or exhausted memory.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace {

// Runs both programs on generated definitions that are very deep, very long or awkward to find.
// Most of the work goes through print, which writes the definitions beside a small data file in
// the scratch directory and runs the program named by the test parameter. Input past a nesting or
// size limit must give status 1 and no output, while long input within the limits must be read
// whole and give an exact first line. The on-screen test needs a terminal, so it writes the same
// two files itself and drives the program through tmux.
const char* const programs[] = {"zj_dos32", "ZJ_OS2"};

std::string repeated(const std::string& piece, std::size_t n)
{
    std::string s;
    s.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        s += piece;
    return s;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

class HostileInput : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { dir = make_scratch_dir(); }

    RunResult print(const std::string& ini, std::vector<std::string> options = {})
    {
        write_file(dir + "/h.ini", ini);
        // With zeros throughout, a pointer field reads 0 and leads back to address 0, where the
        // record itself starts. That makes the self-pointing defs below endless.
        write_file(dir + "/h.bin", std::string(64, '\0'));
        std::vector<std::string> argv = {program_path(GetParam()), "-i", dir + "/h.ini", "-p"};
        // The extra options go in front of the data file, which stays the last argument.
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(dir + "/h.bin@0");
        return run_program(argv);
    }

    std::string dir;
};

TEST_P(HostileInput, DeepNestingEndsInAMessage)
{
    std::string macros;
    for (int i = 0; i < 12000; ++i)
        macros += "defm M" + std::to_string(i) + "(a) a endm\n";
    macros += "set v\n";
    // Each call is opened inside the argument of the one before, so all 12000 are still open when
    // the 1 is reached.
    for (int i = 0; i < 12000; ++i)
        macros += "M" + std::to_string(i) + "(\n";
    macros += "1\n" + repeated(")\n", 12000);
    std::string fourfold = "defm A0 x endm\n";
    for (int i = 1; i <= 12; ++i) {
        const std::string p = "A" + std::to_string(i - 1);
        fourfold += "defm A" + std::to_string(i) + " " + p + " " + p + " " + p + " " + p + " endm\n";
    }
    struct Case {
        const char* what;
        std::string ini;
        const char* message;
        const char* line;  // where the first message is placed
    };
    const Case cases[] = {
        {"blocks", "def main\n" + repeated("{\n", 100000) + "n8 \"x\"\n" + repeated("}\n", 100000),
         "Error: blocks nested too deeply", nullptr},
        {"macro calls", macros, "Error: macro calls nested too deeply", nullptr},
        {"parentheses", "set v\n" + repeated("(\n", 1000000) + "1\n" + repeated(")\n", 1000000),
         "Error: expression nested too deeply", nullptr},
        {"fourfold macros", fourfold, "Error: macro too large", "(12:"},
    };
    for (const Case& c : cases) {
        // A valid main follows every input, so an empty output shows that the error stopped the
        // run before anything was printed.
        RunResult r = print(c.ini + "def main { n8 \"x\" }\n");
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.err.substr(0, 300);
        const std::string first = first_line(r.err);
        // The message must begin with the file's path and an opening bracket, which holds the
        // place. rfind with position 0 matches only at the start of the line.
        EXPECT_EQ(first.rfind(dir + "/h.ini(", 0), 0u) << c.what << ": " << first;
        EXPECT_NE(first.find(c.message), std::string::npos) << c.what << ": " << first;
        if (c.line) {
            EXPECT_NE(first.find(c.line), std::string::npos) << c.what << ": " << first;
        }
        EXPECT_NE(r.err.find("error in initialisation file"), std::string::npos) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
    }
}

// The value text of a pointer that leads to a def with two self-pointers
// doubles with every level; the line shows its start as it always did.
TEST_P(HostileInput, DeepValueTextsShowTheirStart)
{
    // The text of one element at a depth, built only as far as needed.
    std::function<void(std::string&, int)> element;
    // instance and element call each other, one level down each time. Text is compared only up to
    // 500 characters, so stopping once it passes 600 cannot change the result; it keeps depth 30
    // from building 2^30 branches. Closing commas and braces added while unwinding land beyond the
    // part compared.
    std::function<void(std::string&, int)> instance = [&](std::string& out, int depth) {
        if (out.size() > 600)
            return;
        if (depth == 0) {
            out += "t";
            return;
        }
        out += "{";
        element(out, depth - 1);
        out += ",";
        element(out, depth - 1);
        out += "}";
    };
    element = [&](std::string& out, int depth) {
        if (out.size() > 600)
            return;
        out += "0x00000000->";
        if (depth == 0)
            out += "t";
        else
            instance(out, depth);
    };
    // At 3 levels the line is 207 characters and must appear whole: 10 for the prefix and 197 for
    // the value. At 8 and 30 levels it is longer than 500 and must be cut there.
    for (int plus : {3, 8, 30}) {
        RunResult r = print("def t { n32 null ptr t \"l\" n32 null ptr t \"r\" }\n",
                            {"-d", "t", "-f", "l", "-v" + repeated("+", std::size_t(plus))});
        ASSERT_EQ(r.status, 0) << r.err;
        // A list element line shows the def the link leads through.
        std::string expected = "[0x000] : ";
        instance(expected, plus);
        expected.resize(std::min<std::size_t>(expected.size(), 500));
        EXPECT_EQ(first_line(r.out), expected) << plus << " levels";
    }
}

TEST_P(HostileInput, LongInputIsReadWhole)
{
    // The pieces join to 262144 times 8 characters, a name of 2097152.
    std::string concat = "set " + repeated("abcdefgh\nconcat ", 262143) + "abcdefgh 5\n";
    std::string defines = "";
    for (int i = 0; i < 100000; ++i)
        defines += "$define N" + std::to_string(i) + "\n";
    // The names tested are the last and the first defined. Unless the condition holds, found is
    // not set and main has no value of 1 to show.
    defines += "$ifdef N99999 N0\nset found 1\n$endif\n";
    std::string exprs = "def main {\n";
    // Every field adds the next one three times, and f14 is 1, so f0 is 3^14 = 4782969, or
    // 0x48fb79. The names run to f14, which is why f0 is padded to three characters in the
    // expected line.
    for (int i = 0; i < 14; ++i) {
        const std::string next = "f" + std::to_string(i + 1);
        exprs += "  expr \"" + next + " + " + next + " + " + next + "\" \"f" + std::to_string(i) + "\"\n";
    }
    exprs += "  expr \"1\" \"f14\"\n}\n";
    // Ten fields, each holding 26 parentheses around the next.
    std::string parens = "def main {\n";
    // No single expression holds more than 26 parentheses, but following the names from f0 to f9
    // puts 260 around the final 1.
    for (int i = 0; i < 10; ++i) {
        const std::string inner = i == 9 ? "1" : "f" + std::to_string(i + 1);
        parens += "  expr \"" + repeated("(", 26) + inner + repeated(")", 26) + "\" \"f" +
                  std::to_string(i) + "\"\n";
    }
    parens += "}\n";
    struct Case {
        const char* what;
        std::string ini;
        const char* wide_first;    // the first line zj_dos32 prints
        const char* narrow_first;  // and ZJ_OS2
    };
    const Case cases[] = {
        {"2 MB name", concat + "def main { n8 \"x\" }\n", "x : 0x00", "x : 0x00"},
        {"100000 defines", defines + "def main { expr \"found\" \"x\" }\n",
         "x : 0x0000000000000001", "x : 0x00000001"},
        {"fields naming each other", exprs, "f0  : 0x000000000048fb79", "f0  : 0x0048fb79"},
        {"parentheses in nested fields", parens, "f0 : 0x0000000000000001", "f0 : 0x00000001"},
    };
    // zj_dos32 prints expression values with 16 hex digits and ZJ_OS2 with 8, so the expected
    // lines differ only in width.
    const bool wide = std::string(GetParam()) == "zj_dos32";
    for (const Case& c : cases) {
        RunResult r = print(c.ini);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err.substr(0, 300);
        EXPECT_EQ(first_line(r.out), wide ? c.wide_first : c.narrow_first) << c.what;
    }
}

TEST_P(HostileInput, IncludeSearchGoesPastADirectory)
{
    const std::string first = dir + "/first", second = dir + "/second";
    ASSERT_EQ(mkdir(first.c_str(), 0700), 0);
    // A directory bears the name of the wanted file in the first search path. A search that
    // stopped at the first existing name would never reach the real file in second.
    ASSERT_EQ(mkdir((first + "/defs.ini").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(second.c_str(), 0700), 0);
    write_file(second + "/defs.ini", "def main { n8 \"found\" }\n");
    RunResult r = print("include \"defs.ini\"\n", {"-I", first, "-I", second});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "found : 0x00\n");
}

// On screen, the lines of a value whose whole text no memory could hold come
// at once, and the program still answers its keys.
TEST_P(HostileInput, DeepValuesOnScreenAnswerAtOnce)
{
    if (!tmux_available())
        GTEST_SKIP() << "tmux is not installed";
    write_file(dir + "/h.ini", "def t { n32 null ptr t \"l\" n32 null ptr t \"r\" }\n");
    write_file(dir + "/h.bin", std::string(64, '\0'));
    // With 60 levels the full text would have about 2^60 branches, so the line can appear only if
    // its start is built without the rest.
    const std::string command = "cd " + shell_quoted(dir) + " && " + shell_quoted(program_path(GetParam())) +
                                " -i h.ini -d t -f l -v" + repeated("+", 60) +
                                " h.bin@0; echo EXIT=$?; sleep 60";
    TmuxSession t("hostile", 100, 25, command);
    ASSERT_TRUE(t.wait_for("[0x000] : {0x00000000->{0x00000000->{0x00000000->"));
    // Deeper still, and back.
    t.keys("+ + +");
    ASSERT_TRUE(t.wait_for("more detail", 2));
    t.keys("- -");
    ASSERT_TRUE(t.wait_for("less detail", 2));
    t.keys("M-x");
    ASSERT_TRUE(t.wait_for("exit: yes no", 2));
    t.keys("Enter");
    EXPECT_TRUE(t.wait_for("EXIT=0"));
}

// Every HostileInput test runs once for each name in programs.
INSTANTIATE_TEST_SUITE_P(BothPrograms, HostileInput, ::testing::ValuesIn(programs));

}  // namespace

// Start-up through the real programs: the initialisation file's messages,
// its failure, and the starting definition and field of every session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

class StartupSessions : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        dir = make_scratch_dir();
        write_file(dir + "/data.bin", "ABCDEFGH");
    }
    // Replaces t.ini on each call, so one test can run several files in turn. The data file goes
    // last on the command line, after args, so args must not end with an option that still wants a
    // value.
    RunResult run(const std::string& ini, std::vector<std::string> args)
    {
        write_file(dir + "/t.ini", ini);
        std::vector<std::string> argv = {std::string(ZJ_BIN_DIR) + "/" + GetParam(), "-i", dir + "/t.ini"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(dir + "/data.bin");
        return run_program(argv);
    }
    std::string dir;
};

// A null out leaves standard output unchecked. The status and err are compared in every case, and
// an empty err demands that nothing was written there.
struct Case {
    const char* ini;
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;  // "t.ini" in it stands for the file's path
};

// The path put in ends with "t.ini" itself, so the search goes on behind the whole replacement.
// Restarting at the same place would find the new text again and never end.
std::string with_path(std::string text, const std::string& path)
{
    for (std::size_t at = text.find("t.ini"); at != std::string::npos; at = text.find("t.ini", at + path.size()))
        text.replace(at, 5, path);
    return text;
}

TEST_P(StartupSessions, ReportsTheFileAndTheSessionsInTheirOwnWords)
{
    const Case cases[] = {
        {"def main { n8 \"a\" }\nbogus\n", {"-p"}, 1, "",
         "t.ini(2:5) Error: Expected map, def, include, set, unset, align, attribute or defm, found bogus\n"
         "zj: error in initialisation file\n"},
        // Warnings of a file that reads are not shown.
        {"def main { 2 expr \"1\" \"a\" n8 code lj glue \"b\" }\n", {"-p"}, 0, nullptr, ""},
        {"def other { n8 \"x\" }\n", {"-s", "1", "-d", "other", "-p"}, 1, "",
         "zj: can't find starting definition: main\n"},
        {"def main { n8 \"x\" }\n", {"-d", "nope", "-p"}, 1, "", "zj: can't find starting definition: nope\n"},
        {"def main { n8 \"x\" }\n", {"-f", "y", "-p"}, 1, "", "zj: can't find field y in defn main\n"},
        {"def main { n8 \"x\" }\n", {"-a", "1 +", "-p"}, 1, "", "zj: bad address expression\n"},
        {"$ifdef SHOW\ndef main { n8 \"x\" }\n$endif\n", {"-D", "SHOW", "-p"}, 0, "x : 0x41\n", ""},
        {"$ifdef SHOW\ndef main { n8 \"x\" }\n$endif\n", {"-p"}, 1, "", "zj: can't find starting definition: main\n"},
        {"def main { n8 \"x\" n8 \"yy\" }\n", {"-s", "3", "-a", "2", "-p", "-f", "x"}, 0, "[0x000] : 0x43\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        RunResult r = run(c.ini, c.args);
        EXPECT_EQ(r.status, c.status);
        if (c.out != nullptr) {
            EXPECT_EQ(r.out, c.out);
        }
        EXPECT_EQ(r.err, with_path(c.err, dir + "/t.ini"));
    }
}

TEST_P(StartupSessions, ADirectoryIsNoInitialisationFile)
{
    // Called directly, since run() would pass t.ini and not the folder itself.
    RunResult r = run_program({std::string(ZJ_BIN_DIR) + "/" + GetParam(), "-i", dir, "-p", dir + "/data.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zj: can't open " + dir + "\n");
}

TEST_P(StartupSessions, IncludeDirectoriesComeFromTheCommandLine)
{
    // The folder that does not exist must not end the search, as part.ini is only in the second
    // one. The number is read low byte first: 'A' 0x41 and 'B' 0x42 make 0x4241.
    write_file(dir + "/part.ini", "def main { n16 \"w\" }\n");
    RunResult r = run("include \"part.ini\"\n", {"-I", "/nonexistent", "-I", dir, "-p"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "w : 0x4241\n");
}

// Relative lists from a working folder beside the one with the file; either
// separator parts them.
TEST_P(StartupSessions, IncludeListsTakeEitherSeparator)
{
    // d1 stays empty, so a row passes only if its list is split and the search goes on to d2. An
    // unsplit "../d1;../d2" would name one folder that is not there.
    run_program({"/bin/mkdir", dir + "/work", dir + "/d1", dir + "/d2"});
    write_file(dir + "/d2/part.ini", "def main { n16 \"w\" }\n");
    write_file(dir + "/t.ini", "include \"part.ini\"\n");
    struct Row {
        std::vector<std::string> args;
        std::string zjinclude;
    } rows[] = {
        {{}, "../d1;../d2"},
        {{}, "../d1:../d2"},
        {{"-I", "../d1;../d2"}, ""},
        {{"-I", "../d1:../d2"}, ""},
    };
    for (const Row& row : rows) {
        std::vector<std::string> argv = {std::string(ZJ_BIN_DIR) + "/" + GetParam(), "-i", dir + "/t.ini", "-p"};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        argv.push_back(dir + "/data.bin");
        RunOptions opts;
        opts.cwd = dir + "/work";
        // The -I rows set the variable to an empty value, so the option alone has to lead to d2.
        opts.env = {{"ZJINCLUDE", row.zjinclude}};
        RunResult r = run_program(argv, opts);
        EXPECT_EQ(r.status, 0) << row.zjinclude << " " << r.err;
        EXPECT_EQ(r.out, "w : 0x4241\n") << row.zjinclude;
    }
}

// With base at 0, each byte's value is its own offset from the symbol. Both show as base plus an
// offset at first; with the limit at 0x10, 3 is still within it but 0x41 is beyond and appears as
// a plain number.
TEST_P(StartupSessions, DispLimitBoundsTheSymbolOffset)
{
    write_file(dir + "/s.sym", "base 0\n");
    write_file(dir + "/data.bin", std::string("\x03\x41", 2));
    const char* def = "def main { n8 sym \"a\" n8 sym \"b\" }\n";
    RunResult r = run(def, {"-y", dir + "/s.sym", "-p"});
    EXPECT_EQ(r.out, "a : base+0x00000003\nb : base+0x00000041\n") << r.err;
    r = run(std::string("set disp_limit 0x10\n") + def, {"-y", dir + "/s.sym", "-p"});
    EXPECT_EQ(r.out, "a : base+0x00000003\nb : 0x00000041\n") << r.err;
}

TEST_P(StartupSessions, NarrowProgramKeepsTheFirst100000CharactersOfMessages)
{
    std::string ini;
    // Each definition draws a warning, and the bogus line makes the file fail so that they are
    // shown. To pass 100000 characters, the 3000 definitions need about 34 each.
    for (int i = 0; i < 3000; ++i)
        ini += "def d" + std::to_string(i) + " { 2 expr \"1\" \"a\" }\n";
    ini += "bogus\n";
    RunResult r = run(ini, {"-p"});
    EXPECT_EQ(r.status, 1);
    const std::string fatal = "zj: error in initialisation file\n";
    // Guards the subtractions below: with less text than the closing line, the unsigned difference
    // would wrap and substr would throw.
    ASSERT_GT(r.err.size(), fatal.size());
    EXPECT_EQ(r.err.substr(r.err.size() - fatal.size()), fatal);
    std::string messages = r.err.substr(0, r.err.size() - fatal.size());
    // The closing line is taken off first, as it comes on top of the limit. The narrow program
    // fills the limit exactly and drops what follows, so the error about bogus, the last message,
    // is lost there.
    if (std::string(GetParam()) == "zj_dos32") {
        EXPECT_GT(messages.size(), 100000u);
        EXPECT_NE(messages.find("found bogus\n"), std::string::npos);
    } else {
        EXPECT_EQ(messages.size(), 100000u);
        EXPECT_EQ(messages.find("bogus"), std::string::npos);
    }
}

TEST_P(StartupSessions, WideNumbersOnlyInTheWideProgram)
{
    // All eight bytes of data.bin count, the first being the lowest: 'H' 0x48 leads and 'A' 0x41
    // ends the number. The narrow program refuses the file at column 14, the last character of
    // n64.
    RunResult r = run("def main { n64 \"q\" }\n", {"-p"});
    if (std::string(GetParam()) == "zj_dos32") {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "q : 0x4847464544434241\n");
    } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, dir + "/t.ini(1:14) Error: this version of ZJ does not support >32 bit numbers\n"
                               "zj: error in initialisation file\n");
    }
}

// The names are both the files run from ZJ_BIN_DIR and what the tests compare to pick the wide
// program's results, so a renamed program needs both changed.
INSTANTIATE_TEST_SUITE_P(BothPrograms, StartupSessions, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

// The command line of both programs: the usage text, every fatal message
// and how the options combine, through the real binaries.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

// Starts the real binaries with many option lists and checks standard error, standard output and
// exit status against exact text. The Entry fixture gives each test a scratch directory holding a
// good initialisation file, a faulty one and eight data bytes; Sessions swaps the good file for
// one with two definitions. The session tests first print single sessions, then expect a run over
// several sessions to equal those pieces joined in ascending session order. The last test uses the
// bundled sample and the programs' own initialisation files instead.
const char* const programs[] = {"zj_dos32", "ZJ_OS2"};

// The programs of this build, whatever the support library was built with.
std::string bin(const std::string& program) { return std::string(ZJ_BIN_DIR) + "/" + program; }

std::string usage_text(const std::string& program)
{
    // The usage text is the same for both programs except for this limit, which agrees with the
    // refused sizes below: 65 for zj_dos32 and 33 for ZJ_OS2.
    std::string widest = program == "zj_dos32" ? "64" : "32";
    return "usage: zj [-i inifile] {-I incpath} {-D symbol} {-S name=val}\n"
           "          { [-s s1[-s2]] [-d defn] [-a addr] [-f field] }\n"
           "          {-Y symfmt} {-y symfile[@bias]} [-C dx]\n"
           "          [-w width] [-h height] [-c colscheme] [-p] [-r] [-v viewflags]\n"
           "          [-g] [-A size] [--] { binfile[@addr] | mx![args[@addr]] }\n"
           "flags: -i inifile       override default initialisation file\n"
           "       -I incpath       append include path(s) for use by inifile\n"
           "       -D symbol        pre-$define symbol(s) for use by inifile\n"
           "       -S name=val      set constant name to be value\n"
           "       -s s1-s2         set sessions following -d, -a, -f and -p apply to\n"
           "       -d defn          initial definition to use (default: main)\n"
           "       -a addr          initial address to use (default: 0)\n"
           "       -f field         field name within defn (list link, or array to expand)\n"
           "       -Y symfmt        symbol table format\n"
           "       -y symfile@bias  input symbol table file(s) (with optional biases)\n"
           "       -C dx            code disassembler extension\n"
           "       -w width         screen width\n"
           "       -h height        screen height\n"
           "       -c colscheme     set colour scheme (0 to 3, default: 0)\n"
           "       -p               print data to stdout, non-interactive\n"
           "       -r               restricted mode, no shelling out allowed\n"
           "       -v viewflags     combinations of A,O,L,I,Y,a,e,b,o,d,h,J,+,-\n"
           "       -g               perform seg:off->physical mapping on all addresses\n"
           "       -A size          address space size (8 to " +
           widest +
           ", default: 32)\n"
           "       binfile@addr     binary file(s) (with optional address, default: 0)\n"
           "       mx!args@addr     memory extension with arguments (and optional address)\n";
}

struct Entry : ::testing::Test {
    // Members are initialised in the order they are declared, so the directory has to stay ahead
    // of the paths built from it. GoogleTest makes a new fixture object for each test, so no test
    // sees files left by another.
    std::string dir = make_scratch_dir();
    std::string ini = dir + "/test.ini";
    std::string data = dir + "/data.bin";
    std::string bad_ini = dir + "/bad.ini";
    void SetUp() override
    {
        // The field has no quoted name, which makes the file fail to load.
        write_file(bad_ini, "def main {\n    n8\n}\n");
        write_file(ini, "def main {\n    n8 \"first\"\n    n8 \"second\"\n}\n");
        // All eight bytes differ, so output from addresses 0, 1 and 2 can be told apart.
        write_file(data, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    // Without a controlling terminal, so that no case can take over the
    // terminal the tests run in.
    RunResult run(const std::string& program, std::vector<std::string> args, const RunOptions& opts = {})
    {
        // The argument list is a copy, so putting the launcher and the program in front leaves the
        // caller's list as it was.
        args.insert(args.begin(), {"/usr/bin/setsid", bin(program)});
        return run_program(args, opts);
    }
};

std::vector<std::string> repeated(const std::string& option, int times)
{
    std::vector<std::string> v;
    // The number is attached to the option: repeated("-D", 21) gives "-D0" to "-D20", one more
    // than the programs take.
    for (int i = 0; i < times; ++i)
        v.push_back(option + std::to_string(i));
    return v;
}

// Every way the command line can be refused, in both programs. "USAGE"
// stands for the usage text; "INI" for a readable initialisation file, "BAD"
// for one with an error, "DATA" for a section of a small file.
TEST_F(Entry, RefusedCommandLines)
{
    // An empty "only" runs the case in both programs, and an empty stdout_path leaves the run's
    // default output in place.
    struct Case {
        std::vector<std::string> args;
        std::string err;        // without the "zj: " prefix and end of line
        const char* only = "";  // one program only
        const char* stdout_path = "";
    } cases[] = {
        {{}, "USAGE"},
        {{"-x"}, "USAGE"},
        {{"-"}, "USAGE"},
        {{"-i"}, "USAGE"},
        {{"-p", "-d"}, "USAGE"},
        {{"-Cone", "-C", "two"}, "USAGE"},
        {{"-v", "AOZ"}, "USAGE"},
        {{"-v"}, "USAGE"},
        {{"-S", "novalue"}, "USAGE"},
        {{"-S", "x="}, "USAGE"},
        {{"-S", "=5"}, "USAGE"},
        {{"-A", "1+"}, "bad address space size expression"},
        {{"-A", "7"}, "bad address space size"},
        {{"-A", "65"}, "bad address space size"},
        {{"-A", "33"}, "bad address space size", "ZJ_OS2"},
        {{"-A", "0x100000040"}, "bad address space size", "zj_dos32"},
        {{"-c", "1+"}, "bad colour scheme expression"},
        {{"-c", "4"}, "colour scheme must be from 0 to 3"},
        {{"-h", "1+"}, "bad height expression"},
        {{"-w", "1+"}, "bad width expression"},
        {{"-s", "x"}, "bad session selection(s)"},
        {{"-s", "10"}, "session numbers must be in the range 0 to 9"},
        {{"-s", "3-12"}, "session numbers must be in the range 0 to 9"},
        {{"-S", "x=1+"}, "bad set expression"},
        {{"-y", "syms@1+"}, "bad symbol table bias"},
        {{"-y", "/nonexistent/syms@0x10"}, "can't process arm symbol file: /nonexistent/syms"},
        {{"-Y", "nosuchformat", "-y", "INI"}, "can't process nosuchformat symbol file: INI"},
        {repeated("-D", 21), "too many -D's"},
        {repeated("-I", 21), "too many -I's"},
        {{"-i", "/nonexistent/zj.ini"}, "can't open /nonexistent/zj.ini"},
        {{"-i/nonexistent/zj.ini", "-p"}, "can't open /nonexistent/zj.ini"},
        {{"-i", "INI", "-a", "1+", "-p"}, "bad address expression"},
        {{"-i", "INI", "-s", "9", "-a", "(1", "-p"}, "bad address expression"},
        {{"-i", "INI", "-p", "/nonexistent/data.bin@0"}, "can't open file: /nonexistent/data.bin@0"},
        {{"-i", "INI", "-p", "--", "-x@0"}, "can't open file: -x@0"},
        {{"-i", "BAD", "-p"}, "...error in initialisation file"},
        {{"-i", "INI", "-d", "nosuch", "-p"}, "can't find starting definition: nosuch"},
        {{"-i", "INI", "-s", "4", "-f", "nosuch", "-p"}, "can't find field nosuch in defn main"},
        {{"-i", "INI", "-p", "DATA"}, "can't print definition", "", "/dev/full"},
        {{"-i", "INI"}, "can't initialise screen"},
        {{"-i", "INI", "-w", "200"}, "can't initialise screen"},
        {{"-i", "INI", "-h", "151"}, "can't initialise screen"},
    };
    for (const char* program : programs) {
        for (auto& c : cases) {
            // The std::string makes this a comparison of text; two plain char pointers would be
            // compared by address.
            if (*c.only && c.only != std::string(program))
                continue;
            // Placeholders are replaced in a copy, because the same case is used again for the
            // second program.
            std::vector<std::string> args = c.args;
            std::string shown;
            for (auto& a : args) {
                // Just a whole argument counts as a placeholder. The data file gets "@0" here, so
                // it is given with an explicit address.
                if (a == "INI")
                    a = ini;
                else if (a == "BAD")
                    a = bad_ini;
                else if (a == "DATA")
                    a = data + "@0";
                shown += " " + a;
            }
            RunOptions opts;
            // The case with /dev/full relies on this: every write to that device fails as if the
            // disk were full, which provokes the print error.
            opts.stdout_path = c.stdout_path;
            RunResult r = run(program, args, opts);
            std::string err = c.err;
            // A message that quotes the initialisation file ends in the placeholder too, and its
            // real path is known only at run time.
            if (err.ends_with("INI"))
                err.replace(err.size() - 3, 3, ini);
            // "..." stands for the messages that come before the last line.
            bool tail_only = err.starts_with("...");
            if (tail_only)
                err.erase(0, 3);
            std::string expected = err == "USAGE" ? usage_text(program) : "zj: " + err + "\n";
            if (tail_only) {
                // The output must be longer than the expected last line, so the test also fails
                // when the messages before it are missing.
                EXPECT_TRUE(r.err.size() > expected.size() && r.err.ends_with(expected)) << program << shown << "\n" << r.err;
            } else {
                EXPECT_EQ(r.err, expected) << program << shown;
            }
            EXPECT_EQ(r.status, 1) << program << shown;
            EXPECT_EQ(r.out, "") << program << shown;
        }
    }
}

TEST_F(Entry, AcceptedCommandLines)
{
    // These also pin down lenient parsing: "-px" is accepted although "-x" alone is a usage error,
    // values may be attached or separate, "8-1" is a valid range, and "--" may end the line with
    // no file after it.
    std::vector<std::vector<std::string>> cases = {
        {"-i", ini, "-p"},
        {"-i" + ini, "-px"},
        {"-p", "-i", ini},
        {"-i", ini, "-p", "-s", "8-1", "-d", "main", "-a", "0x10"},
        {"-i", ini, "-p", "-A", "12", "-c", "3", "-w", "80", "-h", "25", "-vAOLIYJaebodh+-", "-g", "-r"},
        {"-i", ini, "-p", "-S", "x=5", "-D", "SYM", "-I", dir, "-Y", "map"},
        {"-i", ini, "-p", "-s", "0-9", "--"},
    };
    for (const char* program : programs) {
        for (auto& args : cases) {
            RunResult r = run(program, args);
            EXPECT_EQ(r.err, "") << program << " " << args[1];
            EXPECT_EQ(r.status, 0) << program << " " << args[1];
        }
    }
    // Kept out of the loop because ZJ_OS2 refuses sizes above 32.
    RunResult wide = run("zj_dos32", {"-i", ini, "-p", "-A", "64"});
    EXPECT_EQ(wide.err, "");
    EXPECT_EQ(wide.status, 0);
}

// The initialisation file named after the program, beside it.
TEST_F(Entry, FindsItsInitialisationFileBesideItself)
{
    for (const char* program : programs) {
        // The copy keeps the program's name but has no initialisation file next to it yet, so the
        // first run has to fail and name the path it tried. Writing the file before that run would
        // defeat the check.
        std::string copy = dir + "/" + program;
        ASSERT_EQ(std::system(("cp '" + bin(program) + "' '" + copy + "'").c_str()), 0);
        RunResult missing = run_program({copy, "-p"});
        EXPECT_EQ(missing.err, "zj: can't open " + copy + ".ini\n");
        EXPECT_EQ(missing.status, 1);

        write_file(copy + ".ini", read_file(ini));
        RunResult found = run_program({copy, "-p"});
        EXPECT_EQ(found.err, "") << program;
        EXPECT_EQ(found.status, 0) << program;

        // Started through PATH, from another directory.
        RunOptions opts;
        // The directory comes second, so the search has to get past an entry that does not exist.
        // With "/" as the working directory, the file can't be found by a relative name either.
        // The shell itself is given by its full path and needs no PATH.
        opts.env = {{"PATH", "/nonexistent:" + dir}};
        opts.cwd = "/";
        RunResult via_path = run_program({"/bin/sh", "-c", std::string(program) + " -p"}, opts);
        EXPECT_EQ(via_path.err, "") << program;
        EXPECT_EQ(via_path.status, 0) << program;
    }
}


// Which sessions the options reach, seen through print mode: each selected
// session prints exactly what a run of that session alone prints.
struct Sessions : Entry {
    std::string print(std::vector<std::string> args, const char* program = "zj_dos32")
    {
        // Callers pass just the options under test; the initialisation file goes in front and the
        // data file at the end, so the order of the tested options is kept.
        args.insert(args.begin(), {"-i", ini});
        args.push_back(data + "@0");
        RunResult r = run(program, args);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        return r.out;
    }
    void SetUp() override
    {
        // The base class writes its own version of the same file, so it has to run first or it
        // would overwrite the one with both definitions.
        Entry::SetUp();
        write_file(ini, "def main {\n    n8 \"first\"\n    n8 \"second\"\n}\n"
                        "def list {\n    n16 \"word\"\n}\n");
    }
};

TEST_F(Sessions, SelectionDecidesWhichSessionsDefnReaches)
{
    for (const char* program : programs) {
        // Without -s one session is printed, which gives the building block for each definition.
        // If the two blocks were equal, the comparisons below would prove nothing, hence the fatal
        // checks.
        std::string main_lines = print({"-p"}, program);
        std::string list_lines = print({"-d", "list", "-p"}, program);
        ASSERT_FALSE(main_lines.empty());
        ASSERT_NE(main_lines, list_lines);
        // Builds the expected output of all ten sessions in ascending order, with the "list" block
        // for the sessions named and the "main" block for the others. For {8, 9, 0, 1} that is two
        // list blocks, six main blocks and two list blocks.
        auto sessions = [&](std::initializer_list<int> listed) {
            std::string out;
            for (int s = 0; s < 10; ++s)
                out += std::find(listed.begin(), listed.end(), s) != listed.end() ? list_lines : main_lines;
            return out;
        };
        // A range that runs downwards wraps past 9, so "8-1" means 8, 9, 0 and 1. The later "0-9"
        // selects every session for -p without changing their definitions.
        EXPECT_EQ(print({"-s", "8-1", "-d", "list", "-s", "0-9", "-p"}, program), sessions({8, 9, 0, 1}));
        EXPECT_EQ(print({"-s", "5", "-d", "list", "-s", "0-9", "-p"}, program), sessions({5}));
        // Before any -s, an option reaches all ten sessions, and the later selection of session 3
        // takes nothing back.
        EXPECT_EQ(print({"-d", "list", "-s", "3", "-s", "0-9", "-p"}, program), sessions({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
}

TEST_F(Sessions, PrintSetIsFixedWhenPIsGiven)
{
    std::string at1 = print({"-a", "1", "-p"});
    std::string at2 = print({"-a", "2", "-p"});
    std::string at0 = print({"-p"});
    ASSERT_NE(at1, at2);
    // Session 2 is set to address 1 and session 3 to address 2, and both are selected again when
    // -p is given.
    EXPECT_EQ(print({"-s", "2", "-a", "1", "-s", "3", "-a", "2", "-s", "2-3", "-p"}), at1 + at2);
    // Here -p comes first and fixes the default selection, so the address given to sessions 2 and
    // 3 afterwards never shows in the output.
    EXPECT_EQ(print({"-p", "-s", "2-3", "-a", "1"}), at0);
    // Printed in ascending order, whatever the order of the range.
    std::string rest;
    // "3-0" selects 3 to 9 and then 0. Sessions 4 to 9 keep address 0 and add six equal blocks
    // after those of sessions 0 and 3.
    for (int s = 4; s <= 9; ++s)
        rest += at0;
    EXPECT_EQ(print({"-s", "0", "-a", "1", "-s", "3", "-a", "2", "-s", "3-0", "-p"}), at1 + at2 + rest);
}

TEST_F(Sessions, EverySessionMustResolve)
{
    // Without "main", any session that keeps the default definition can't start. The first case
    // gives session 1 a valid definition and prints that session alone, yet the run must fail
    // because of the other sessions.
    write_file(ini, "def list {\n    n16 \"word\"\n}\n");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-s", "1", "-d", "list", "-p"}, "can't find starting definition: main"},
        {{"-d", "list", "-s", "7", "-f", "nosuch", "-p"}, "can't find field nosuch in defn list"},
        {{"-d", "list", "-s", "9", "-a", "(1", "-p"}, "bad address expression"},
    };
    for (auto& c : cases) {
        // Changing the case itself is fine here, since each one runs once and in one program.
        c.args.insert(c.args.begin(), {"-i", ini});
        RunResult r = run("zj_dos32", c.args);
        EXPECT_EQ(r.err, "zj: " + c.err + "\n");
        EXPECT_EQ(r.status, 1);
    }
}

// The bundled example, as the set-up command runs it.
TEST(Example, TheBundledDefinitionsDecodeTheSample)
{
    for (const char* program : programs) {
        // No -i is given, so each program loads the initialisation file that is named after it and
        // lies beside the binary.
        RunResult r = run_program({bin(program), "-p", "-s", "0", std::string(ZJ_SOURCE_DIR) + "/examples/sample.bin@0"});
        EXPECT_EQ(r.err, "") << program;
        EXPECT_EQ(r.status, 0) << program;
        // Just two pieces of the output are looked for, so other fields of the sample can change
        // without breaking the test.
        EXPECT_NE(r.out.find("magic   : \"ZJSM\"\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("{text,4,0x6c6c6568}"), std::string::npos) << r.out;
    }
}

}  // namespace

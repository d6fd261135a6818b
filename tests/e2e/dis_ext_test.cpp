// The disassembler named by -C through the real programs: loaded after the
// initialisation file, the start-up messages of a plug-in that can't be
// used, and its terminate call at the end. The runs print a tiny definition,
// so they stay independent of the browser.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

bool is_dos(const std::string& program) { return program == "zj_dos32"; }

// The test framework builds a new fixture for each test, so each has its own directory and log.
// log_path is made from dir, which must therefore be declared first.
class Disassembler : public ::testing::TestWithParam<const char*> {
protected:
    std::string dir = make_scratch_dir();
    std::string log_path = dir + "/plugin.log";

    // Writes the definition and a one-byte file, then runs the program with the given options
    // between -p and the file name. The environment variable tells the test plug-ins where to log
    // their calls.
    RunResult run(std::vector<std::string> options, const std::string& ini = "def main { n8 \"x\" }\n")
    {
        write_file(dir + "/t.ini", ini);
        write_file(dir + "/t.bin", "\x01");
        std::vector<std::string> argv = {std::string(ZJ_BIN_DIR) + "/" + GetParam(), "-i", dir + "/t.ini", "-p"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(dir + "/t.bin@0");
        RunOptions opts;
        opts.env.emplace_back("ZJTEST_PLUGIN_LOG", log_path);
        return run_program(argv, opts);
    }
    std::string plugin_log()
    {
        // A missing log makes cat fail and reads as empty, so an empty result means that no call
        // was logged.
        const RunResult r = run_program({"/bin/cat", log_path});
        return r.status == 0 ? r.out : "";
    }
};

TEST_P(Disassembler, IsLoadedStartedAndTerminatedOnce)
{
    const RunResult r = run({"-C", "dis_test"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("x"), std::string::npos) << r.out;
    // The wider start where the program has 64-bit addresses.
    EXPECT_EQ(plugin_log(), is_dos(GetParam()) ? "dis_test: init64\ndis_test: term\n"
                                               : "dis_test: init\ndis_test: term\n");
}

TEST_P(Disassembler, APlugInThatCantBeUsedEndsTheStart)
{
    const bool dos = is_dos(GetParam());
    struct Case {
        std::string name;
        std::string message;  // empty: loads
        std::string log;
    };
    // dis_refuse shows that a plug-in whose start fails is still terminated. dis_wide can be
    // started by zj_dos32 alone, through init64; the other program does not find the entry points
    // it needs.
    const std::vector<Case> cases = {
        {"", "missing disassembler extension name", ""},
        {"nosuch", "can't load DLL", ""},
        {"dis_noinit", "can't find ZJ disassembler extension entrypoints", ""},
        {"dis_refuse", "test disassembler refuses to start", "dis_refuse: init\ndis_refuse: term\n"},
        {"dis_wide", dos ? "" : "can't find ZJ disassembler extension entrypoints",
         dos ? "dis_wide: init64\ndis_wide: term\n" : ""},
    };
    for (const auto& c : cases) {
        // All cases share one log path, so the log of the case before must go first.
        std::remove(log_path.c_str());
        const RunResult r = run({"-C", c.name});
        if (c.message.empty()) {
            EXPECT_EQ(r.err, "") << c.name;
            EXPECT_EQ(r.status, 0) << c.name;
        } else {
            // A plug-in error names the plug-in after the message, and the program ends with
            // status 1.
            EXPECT_EQ(r.err, "zj: " + c.message + ": " + c.name + "\n") << c.name;
            EXPECT_EQ(r.status, 1) << c.name;
        }
        EXPECT_EQ(plugin_log(), c.log) << c.name;
    }
}

TEST_P(Disassembler, IsTerminatedBeforeALaterFatalError)
{
    // The expression is bad but stands before -C, and the log still shows a terminate call. So the
    // plug-in was loaded before the expression was rejected, and the error exit has to end it too.
    const RunResult r = run({"-a", "(", "-C", "dis_test"});
    EXPECT_EQ(r.err, "zj: bad address expression\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(plugin_log().find("dis_test: term\n"), std::string::npos) << plugin_log();
}

TEST_P(Disassembler, IsLoadedOnlyAfterTheInitialisationFile)
{
    // The open brace makes the definition fail. The empty log shows that the program stopped
    // before it started the plug-in.
    const RunResult r = run({"-C", "dis_test"}, "def main {\n");
    EXPECT_NE(r.err.find("zj: error in initialisation file\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(plugin_log(), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, Disassembler, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

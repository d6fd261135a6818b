// Memory sections, plug-ins and symbol files through the real programs: the
// start-up messages, and what the test plug-ins log of the calls they get.
// A missing initialisation file ends each run right after the sections and
// symbol files are loaded, so the runs stay independent of the browser.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

const char* const programs[] = {"zj_dos32", "ZJ_OS2"};

bool is_dos(const std::string& program) { return program == "zj_dos32"; }

// The sanitizers' checks open descriptors of their own, and find none
// where the program has run out.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

std::string bin_path(const std::string& program) { return std::string(ZJ_BIN_DIR) + "/" + program; }

class Sources : public ::testing::TestWithParam<const char*> {
protected:
    std::string dir = make_scratch_dir();
    std::string log_path = dir + "/plugin.log";

    std::string file(const std::string& name, const std::string& contents)
    {
        write_file(dir + "/" + name, contents);
        return dir + "/" + name;
    }
    // Runs the program with -i naming no file, then the arguments.
    RunResult run(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {})
    {
        std::vector<std::string> argv = {bin_path(GetParam()), "-i", dir + "/none.ini"};
        argv.insert(argv.end(), args.begin(), args.end());
        RunOptions opts;
        opts.env = env;
        opts.env.emplace_back("ZJTEST_PLUGIN_LOG", log_path);
        return run_program(argv, opts);
    }
    std::string plugin_log()
    {
        const RunResult r = run_program({"/bin/cat", log_path});
        return r.status == 0 ? r.out : "";
    }
    // The run got through every section and symbol file.
    void expect_loaded(const RunResult& r)
    {
        EXPECT_EQ(r.err, "zj: can't open " + dir + "/none.ini\n");
        EXPECT_EQ(r.status, 1);
    }
};

TEST_P(Sources, RefusedSectionArgumentsEndTheProgramWithTheirMessage)
{
    const std::string f = file("f", "abc");
    const bool dos = is_dos(GetParam());
    struct Case {
        std::string argument;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"!buf", "missing memory extension name"},
        {f + "@zz", "bad section address"},
        {dir + "/missing@0x10", "can't open file"},
        {"nosuch!x", "can't load DLL"},
        {"badentry!x", "can't load DLL"},
        {"nodelete!x", "can't find ZJ memory extension entrypoints"},
        {"refuse!x", "test plug-in refuses to start"},
        {"buf!refuse", "buffer refused to be created"},
        {"wide!x", dos ? "" : "can't find ZJ memory extension entrypoints"},
    };
    for (const auto& c : cases) {
        const RunResult r = run({f, c.argument});
        if (c.message.empty()) {
            expect_loaded(r);
            continue;
        }
        EXPECT_EQ(r.err, "zj: " + c.message + ": " + c.argument + "\n") << c.argument;
        EXPECT_EQ(r.status, 1) << c.argument;
    }
}

TEST_P(Sources, APlugInIsLoadedOnceAndTornDownAfterItsSections)
{
    const std::string f = file("f", "abc");
    expect_loaded(run({"--", "buf!one@0x10", f, "buf!two", "only32!x@0x20"}));
    const bool dos = is_dos(GetParam());
    const std::string width = dos ? "64" : "32";
    const std::string expected = std::string(dos ? "buf: entry 0\n" : "buf: initterm 0\n") +
                                 "buf: init\n"
                                 "buf: memacc\n" +
                                 (dos ? "buf: memacc_64\n" : "") +
                                 "buf: create" + width + " one at 0x10\n"
                                 "buf: create" + width + " two at 0x0\n"
                                 "only32: create x at 0x20\n"
                                 "buf: delete one\n"
                                 "buf: delete two\n"
                                 "only32: delete\n"
                                 "buf: term\n" +
                                 (dos ? "buf: entry 1\n" : "buf: initterm 1\n");
    EXPECT_EQ(plugin_log(), expected);
}

TEST_P(Sources, ARefusingPlugInIsStillTerminatedButOneNeverStartedIsNot)
{
    run({"refuse!x"});
    EXPECT_EQ(plugin_log(), "refuse: init\nrefuse: term\n");
    run_program({"/bin/rm", "-f", log_path});
    run({"nodelete!x"});
    EXPECT_EQ(plugin_log(), "");
    run_program({"/bin/rm", "-f", log_path});
    // Refusing quietly leaves the plug-in usable, without callbacks.
    expect_loaded(run({"refuse!x"}, {{"ZJTEST_REFUSE_QUIETLY", "1"}}));
    EXPECT_EQ(plugin_log(), "refuse: init\nrefuse: delete\nrefuse: term\n");
}

TEST_P(Sources, CallbacksReachTheSectionsAndNestUpToTheirLimit)
{
    // The mirror shows the file sixteen bytes ahead and stands first, so
    // each of its reads comes back to itself until the limit of nested
    // callbacks; then the file answers. The probe reads through callbacks
    // while it is created.
    const std::string f = file("f", "0123456789abcdefWXYZ");
    expect_loaded(run({"mirror!16", f + "@0", "mirror!probe:0:5"}));
    const std::string log = plugin_log();
    EXPECT_NE(log.find("mirror: probe 57 58 59 5a 34\n"), std::string::npos) << log;
    EXPECT_NE(log.find("mirror: deepest 20, read after the sections 0\n"), std::string::npos) << log;
}

TEST_P(Sources, TeardownCallbacksSeeOnlyLiveSections)
{
    // The mirrors are destroyed first, each while the file still stands
    // behind it; the extension is terminated after the file is gone too.
    // While mirror!1 is deleted, reading 0 goes to mirror!2, which comes
    // back to itself at 2, 4, ... until the limit; the file answers the
    // last of those it holds, 18.
    const std::string f = file("f", "0123456789abcdefWXYZ");
    expect_loaded(run({"mirror!1", "mirror!2", f}));
    EXPECT_EQ(plugin_log(), "mirror: delete sees 59\n"
                            "mirror: delete sees 30\n"  // only the file is left
                            "mirror: deepest 20, read after the sections 0\n");
}

TEST_P(Sources, CallbacksIgnoreTheAddressMask)
{
    const std::string f = file("f", "abc");
    expect_loaded(run({"-A", "8", f + "@0x1000", "mirror!probe:1000:3"}));
    EXPECT_NE(plugin_log().find("mirror: probe 61 62 63\n"), std::string::npos) << plugin_log();
}

TEST_P(Sources, SymbolFileFailuresNameTheFormatAndTheFile)
{
    const std::string syms = file("syms", "start 1000\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"-y", syms}, ""},
        {{"-Y", "ksyms", "-y", syms + "@0x100", "-Y", "map", "-y", syms}, ""},
        {{"-y", dir + "/missing"}, "can't process arm symbol file: " + dir + "/missing"},
        {{"-Y", "bogus", "-y", syms}, "can't process bogus symbol file: " + syms},
        {{"-Y", "ksyms", "-y", dir}, "can't process ksyms symbol file: " + dir},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(file("f", "x"));
        const RunResult r = run(args);
        if (c.message.empty()) {
            expect_loaded(r);
        } else {
            EXPECT_EQ(r.err, "zj: " + c.message + "\n");
            EXPECT_EQ(r.status, 1);
        }
    }
}

// Target memory as print mode shows it: eight bytes from the start address
// and the byte after them.
TEST_P(Sources, PrintModeReadsTargetMemoryThroughTheSections)
{
    const std::string ini = file("bytes.ini", "def main {\n    buf 8 asc \"bytes\"\n    n8 \"first\"\n}\n");
    const std::string f = file("f", "0123456789abcdefWXYZWXYZ");
    const std::string a = file("a", "AAAA");
    const std::string syms = file("syms", "start 10\n");
    std::string mb(0x100000, '\0');
    mb.replace(0x12350, 8, "physical");
    const std::string physical = file("mb", mb);
    const bool dos = is_dos(GetParam());
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{f}, "bytes : \"01234567\"\nfirst : 0x38\n"},
        // The first section named answers where sections overlap.
        {{a + "@4", f}, "bytes : \"0123AAAA\"\nfirst : 0x38\n"},
        // The upper half of addresses is cut off by default.
        {{"-a", dos ? "0x100000000" : "0", f}, "bytes : \"01234567\"\nfirst : 0x38\n"},
        // A 33-bit address space: nothing at its top, and the next byte wraps to 2.
        {{"-A", "33", "-a", "0x1fffffffa", f}, dos ? "bytes : \"???\nfirst : 0x32\n" : ""},
        {{"-y", syms, "-a", "start", f}, "bytes : \"WXYZWXYZ\"\nfirst : ???\n"},
        {{"-g", "-a", "0x12340010", physical}, "bytes : \"physical\"\nfirst : 0x00\n"},
        {{"-a", "0x102", "buf!ABCDEFGHIJ@0x100"}, "bytes : \"CDEFGHIJ\"\nfirst : ???\n"},
        // Each mirror read comes back to the mirror until the limit, then
        // the file answers sixteen bytes on; the byte after them is the
        // file's own.
        {{"mirror!16", f}, "bytes : \"WXYZWXYZ\"\nfirst : 0x38\n"},
    };
    for (const auto& c : cases) {
        if (c.out.empty())
            continue;
        std::vector<std::string> argv = {bin_path(GetParam()), "-i", ini, "-p"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult r = run_program(argv);
        EXPECT_EQ(r.out, c.out) << c.args.front() << " " << c.args.back() << "\n" << r.err;
        EXPECT_EQ(r.status, 0);
    }
    if (dos) {
        // Wide entries only, at a base above 4 GiB: each byte is the sum of
        // its address's bytes. The 32-bit smallest plug-in has nothing there.
        RunResult r = run_program({bin_path(GetParam()), "-i", ini, "-p", "-A", "64", "-a", "0x100000000",
                                   "wide!x@0x100000000"});
        EXPECT_EQ(r.out, "bytes : \"........\"\nfirst : 0x09\n") << r.err;
        r = run_program({bin_path(GetParam()), "-i", ini, "-p", "-A", "64", "-a", "0xfffffffc", "only32!x"});
        EXPECT_EQ(r.out, "bytes : \"....???\nfirst : ???\n") << r.err;
    }
}

TEST_P(Sources, LibrariesAreFoundBesideTheProgramThenAlongTheLibraryPath)
{
    // A copy of a test plug-in under another name, in a folder of its own.
    const std::string libs = make_scratch_dir();
    run_program({"/bin/cp", std::string(ZJ_BIN_DIR) + "/zjonly32.dll", libs + "/zjelsewhere.dll"});
    const std::string variable = is_dos(GetParam()) ? "PATH" : "LIBPATH";
    // This host's separator, the DOS and OS/2 one, or both.
    for (const char* head : {"/usr/bin:/bin:", "/usr/bin;/bin;", "/usr/bin;/bin:"}) {
        SCOPED_TRACE(head);
        expect_loaded(run({"elsewhere!x"}, {{variable, head + libs}}));
    }
    // The current folder is searched only when the list names it.
    std::vector<std::string> argv = {bin_path(GetParam()), "-i", dir + "/none.ini", "elsewhere!x"};
    RunOptions opts;
    opts.cwd = libs;
    opts.env = {{"PATH", "/usr/bin:/bin"}, {"LIBPATH", ""}};
    RunResult r = run_program(argv, opts);
    EXPECT_EQ(r.err, "zj: can't load DLL: elsewhere!x\n");
    opts.env = {{variable, "/usr/bin:/bin::."}};
    r = run_program(argv, opts);
    EXPECT_EQ(r.err, "zj: can't open " + dir + "/none.ini\n");
}

// Each file section holds a descriptor while zj runs: a low soft limit of
// open files is raised to the hard limit, and when even that is too low
// the message says what ran out.
TEST_P(Sources, FilesOpenUpToTheHardLimitOfOpenFiles)
{
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < 256)
        GTEST_SKIP() << "the hard limit of open files is too low for 100 files";
    const std::string ini = file("test.ini", "def main {\n    n8 \"first\"\n}\n");
    std::vector<std::string> sections;
    for (int i = 0; i < 100; ++i)
        sections.push_back(file("f" + std::to_string(i), std::string(1, char('a' + i % 26))));
    auto print = [&](const std::string& nofile) {
        std::vector<std::string> argv = {"/usr/bin/prlimit", "--nofile=" + nofile, bin_path(GetParam()), "-i", ini,
                                         "-p"};
        argv.insert(argv.end(), sections.begin(), sections.end());
        return run_program(argv);
    };
    const std::string hard = std::to_string(limit.rlim_max);
    const RunResult plain = print(hard + ":" + hard);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_NE(plain.out.find("0x61"), std::string::npos) << plain.out;
    struct Case {
        std::string nofile;  // soft:hard
        bool opens;
    };
    const Case cases[] = {{"64:" + hard, true}, {"20:20", false}};
    for (const Case& c : cases) {
        const RunResult r = print(c.nofile);
        if (c.opens) {
            EXPECT_EQ(r.status, 0) << c.nofile << ": " << r.err;
            EXPECT_EQ(r.out, plain.out) << c.nofile;
            continue;
        }
        if (sanitized)
            continue;
        EXPECT_EQ(r.status, 1) << c.nofile;
        EXPECT_TRUE(r.err.starts_with("zj: can't open file: " + dir + "/f")) << c.nofile << ": " << r.err;
        EXPECT_TRUE(r.err.ends_with(": Too many open files\n")) << c.nofile << ": " << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Sources, ::testing::ValuesIn(programs));

}  // namespace

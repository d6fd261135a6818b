#include "foundation/startup.h"

#include "foundation/shell.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/run_program.h"
#include "tests/support/scoped_env.h"

namespace {

struct StartupFiles : ::testing::Test {
    std::string dir = make_scratch_dir();
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    // Creates a small file below the scratch directory, with any missing parent directories, and
    // returns its full path. The quotes keep a path with blanks in one piece for the shell.
    std::string make(const std::string& rel)
    {
        std::string p = dir + "/" + rel;
        std::system(("mkdir -p \"$(dirname '" + p + "')\"").c_str());
        write_file(p, "x\n");
        return p;
    }
};

TEST(FindExtension, IsTheLastDotOfTheFinalComponent)
{
    // A null ext means that no extension is expected: the dots in "dir.d/zj" and "./zj_dos32"
    // stand before the last slash and do not count.
    struct Case {
        const char* path;
        const char* ext;
    } cases[] = {
        {"zj.exe", ".exe"},
        {"a.b.c", ".c"},
        {"dir.d/zj", nullptr},
        {"dir.d/zj.ini", ".ini"},
        {"zj", nullptr},
        {"./zj_dos32", nullptr},
    };
    for (auto& c : cases) {
        const char* got = find_extension(c.path);
        if (c.ext)
            EXPECT_STREQ(got, c.ext) << c.path;
        else
            EXPECT_EQ(got, nullptr) << c.path;
    }
}

TEST(BaseName, DropsDirectoryAndExtension)
{
    // "a/b.c/d.e" is first cut after the last slash to "d.e", then at its dot to "d". The case of
    // the letters is kept.
    struct Case {
        const char* path;
        const char* base;
    } cases[] = {
        {"/usr/local/bin/zj_dos32", "zj_dos32"},
        {"zj.exe", "zj"},
        {"tools.d/ZJ_OS2", "ZJ_OS2"},
        {"a/b.c/d.e", "d"},
        {"", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(base_name(c.path), c.base) << c.path;
}

TEST_F(StartupFiles, SearchPathTakesTheFirstEntryThatHasTheFile)
{
    // "one" lacks the file and both "two" and "three" have it, so a hit in "two" shows that misses
    // are skipped and that order decides.
    make("one/other");
    make("two/prog");
    make("three/prog");
    // A list in this host's form, in the DOS form, and mixed.
    for (const std::string& list : {":" + dir + "/one:" + dir + "/two/:" + dir + "/three",
                                    ";" + dir + "/one;" + dir + "/two/;" + dir + "/three",
                                    ";:" + dir + "/one;" + dir + "/two/:" + dir + "/three"}) {
        ScopedEnv path("ZJ_TEST_PATH", list.c_str());
        const char* found = search_path("prog", "ZJ_TEST_PATH");
        ASSERT_NE(found, nullptr) << list;
        // An entry ending in the separator gets no second one.
        EXPECT_EQ(std::string(found), dir + "/two/prog") << list;
        EXPECT_EQ(search_path("absent", "ZJ_TEST_PATH"), nullptr) << list;
    }
}

TEST_F(StartupFiles, SearchPathReturnsAnExistingNameUnchangedAndNeedsTheVariable)
{
    std::string p = make("here");
    ScopedEnv unset("ZJ_TEST_PATH", nullptr);
    // Compares the pointers, not the texts: the argument itself must come back.
    EXPECT_EQ(search_path(p.c_str(), "ZJ_TEST_PATH"), p.c_str());
    EXPECT_EQ(search_path("here", "ZJ_TEST_PATH"), nullptr);
}

TEST_F(StartupFiles, ADirectoryIsNoFile)
{
    std::string p = make("b/prog");
    // Makes a/prog a directory. As "a" precedes "b" in the list, a search that only asked whether
    // the name exists would stop there.
    make("a/prog/inside");
    EXPECT_EQ(file_exists(p.c_str()), 1);
    EXPECT_EQ(file_exists((dir + "/a/prog").c_str()), 0);
    EXPECT_EQ(file_exists((dir + "/absent").c_str()), 0);
    // A directory of the program's name on PATH is passed over.
    std::string list = dir + "/a:" + dir + "/b";
    ScopedEnv path("ZJ_TEST_PATH", list.c_str());
    const char* found = search_path("prog", "ZJ_TEST_PATH");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), p);
}

TEST_F(StartupFiles, SearchPathLooksPastALongList)
{
    make("far/prog");
    std::string list;
    // Even without the length of dir, the entries add 10 * 10 + 50 * 11 = 650 characters, so the
    // hit lies far into the list.
    for (int i = 0; i < 60; ++i)
        list += dir + "/missing" + std::to_string(i) + ":";
    list += dir + "/far";
    ASSERT_GT(list.size(), 600u);
    ScopedEnv path("ZJ_TEST_PATH", list.c_str());
    const char* found = search_path("prog", "ZJ_TEST_PATH");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), dir + "/far/prog");
}

TEST_F(StartupFiles, IniAndHelpFilesLieBesideTheProgram)
{
    make("bin/zjprog");
    std::string bin = dir + "/bin";
    ScopedEnv path("PATH", ("/nonexistent:" + bin).c_str());
    // A program name with a directory keeps it; a bare name is looked up on PATH and, if not found
    // there, stays bare. The extension is replaced, so "zj.v2" gives "zj.ini".
    struct Case {
        std::string program;
        std::string ini;
    } cases[] = {
        {"/opt/zj/zj_dos32", "/opt/zj/zj_dos32.ini"},
        {"./ZJ_OS2", "./ZJ_OS2.ini"},
        {"build/bin/zj.v2", "build/bin/zj.ini"},
        {"zjprog", bin + "/zjprog.ini"},            // found on PATH
        {"zj_not_anywhere", "zj_not_anywhere.ini"},  // current directory
    };
    for (auto& c : cases) {
        EXPECT_EQ(std::string(locate_ini_file(c.program.c_str())), c.ini) << c.program;
        // Swaps the last four characters, ".ini", for ".hlp": both files share directory and base
        // name.
        std::string hlp = c.ini.substr(0, c.ini.size() - 4) + ".hlp";
        EXPECT_EQ(std::string(locate_help_file(c.program.c_str())), hlp) << c.program;
    }
}

TEST_F(StartupFiles, LocatedPathsSurviveTheOtherLocator)
{
    // Both pointers are fetched before either is read, so a result buffer shared by the two
    // locators would make the first check fail.
    const char* ini = locate_ini_file("/a/zj");
    const char* hlp = locate_help_file("/b/zj");
    EXPECT_STREQ(ini, "/a/zj.ini");
    EXPECT_STREQ(hlp, "/b/zj.hlp");
}

TEST_F(StartupFiles, OpenInDirsTriesEachEntryInOrder)
{
    make("lib/defs.ini");
    make("late/defs.ini");
    // "inc" does not exist, an empty entry follows it, and both "lib" and "late" hold the file, so
    // the first real match must win.
    for (const std::string& list : {dir + "/inc::" + dir + "/lib:" + dir + "/late:",
                                    dir + "/inc;;" + dir + "/lib;" + dir + "/late;",
                                    dir + "/inc;:" + dir + "/lib:" + dir + "/late;"}) {
        std::string found;
        std::ifstream in;
        ASSERT_EQ(open_in_dirs("defs.ini", list.c_str(), found, in), 1) << list;
        EXPECT_EQ(found, dir + "/lib/defs.ini") << list;
        std::string line;
        // The "x" that make() wrote shows that the caller's stream was opened on the file named in
        // found.
        std::getline(in, line);
        EXPECT_EQ(line, "x") << list;

        std::ifstream none;
        EXPECT_EQ(open_in_dirs("missing.ini", list.c_str(), found, none), 0) << list;
        EXPECT_EQ(open_in_dirs("defs.ini", nullptr, found, none), 0) << list;
    }
}

TEST(OpenInDirs, EmptyEntriesNeverNameTheRootDirectory)
{
    std::string found;
    std::ifstream in;
    // An empty entry joined to the name with a slash would give /etc/passwd. That file must exist,
    // or the checks below would pass without proving anything.
    ASSERT_TRUE(std::ifstream("/etc/passwd").good());
    for (const char* list : {"::", ";;", ";:", ""})
        EXPECT_EQ(open_in_dirs("etc/passwd", list, found, in), 0) << list;
}

TEST_F(StartupFiles, TempFileNamesAreFreshPrivateFiles)
{
    ScopedEnv tmp("TMPDIR", dir.c_str());
    std::string a = temp_file_name();
    std::string b = temp_file_name();
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    // rfind limited to position 0 matches only at the start, so this tests for the directory
    // prefix.
    EXPECT_EQ(a.rfind(dir + "/", 0), 0u);
    struct stat st;
    // The name comes with the file already created: empty, and with no permission bits for group
    // or others.
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    std::remove(a.c_str());
    std::remove(b.c_str());
}

TEST_F(StartupFiles, TempFileNameIsEmptyWhenNoFileCanBeMade)
{
    ScopedEnv tmp("TMPDIR", (dir + "/no/such/dir").c_str());
    // Failure is an empty string and not null, which EXPECT_STREQ keeps apart.
    EXPECT_STREQ(temp_file_name(), "");
}

// The soft limit of open files goes up to the hard one for zj itself, and a
// command run from zj gets the limit zj was started with; a shortage of
// descriptors is told by its reason.
TEST_F(StartupFiles, TheOpenFileLimitRisesForZjAndNotForItsCommands)
{
    struct rlimit started {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &started), 0);
    if (started.rlim_max < 256)
        GTEST_SKIP() << "the hard limit of open files is too low to raise anything";
    const std::string marker = dir + "/limit";
    const RunResult r = run_in_child([&](int report) {
        const struct rlimit low = {64, started.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &low) != 0)
            return 2;
        raise_open_file_limit();
        struct rlimit now {};
        getrlimit(RLIMIT_NOFILE, &now);
        shell_out(("ulimit -S -n > '" + marker + "'").c_str(), 0);
        std::string text = now.rlim_cur == started.rlim_max ? "raised" : "kept";
        text += " " + std::to_string(descriptors_short(4));
        // Room for the two lowest free descriptors and no more.
        const int lowest = open("/dev/null", O_RDONLY);
        const int second = open("/dev/null", O_RDONLY);
        close(lowest);
        close(second);
        const struct rlimit tight = {rlim_t(second + 1), now.rlim_max};
        setrlimit(RLIMIT_NOFILE, &tight);
        text += " " + std::to_string(descriptors_short(2)) + " " + std::to_string(descriptors_short(3));
        (void)!write(report, text.data(), text.size());
        return 0;
    });
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "raised 0 0 " + std::to_string(EMFILE));
    EXPECT_EQ(read_file(marker), "64\n");
}

}  // namespace

// What the tests make in the temporary folder goes when they end: scratch
// directories with their process, tmux's sockets with their session.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/run_program.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tmux_session.h"

namespace {

bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

int entries_in(const std::string& dir)
{
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
        closedir(d);
    }
    return n;
}

// A child that fills a scratch directory of its own as a test would, with a
// link to outside, and then ends with status; the directory's path.
std::string scratch_of_child(int status, const std::string& outside)
{
    const RunResult r = run_in_child([&](int report) -> int {
        const std::string dir = make_scratch_dir();
        mkdir((dir + "/sub").c_str(), 0700);
        write_file(dir + "/sub/file", "bytes");
        symlink(outside.c_str(), (dir + "/outside").c_str());
        chmod((dir + "/sub").c_str(), 0500);  // read-only, as save tests leave theirs
        (void)!write(report, dir.data(), dir.size());
        close(report);
        // The way a test ends, so the removal at exit runs.
        std::exit(status);
    });
    EXPECT_EQ(r.status, status);
    return r.out;
}

// The parent's own scratch, which the child links to, outlives the child's.
TEST(Scratch, ADirectoryGoesWithTheProcessThatMadeIt)
{
    const std::string mine = make_scratch_dir();
    write_file(mine + "/kept", "kept");
    for (int status : {0, 1}) {
        SCOPED_TRACE("child's exit status " + std::to_string(status));
        const std::string dir = scratch_of_child(status, mine);
        ASSERT_FALSE(dir.empty());
        EXPECT_EQ(dir.rfind(temporary_folder() + "/zjtest.", 0), 0u) << dir;
        EXPECT_FALSE(exists(dir)) << dir;
        EXPECT_EQ(read_file(mine + "/kept"), "kept");
    }
}

TEST(Scratch, ASessionsSocketGoesWithIt)
{
    if (!tmux_available())
        GTEST_SKIP() << "tmux is not installed";
    const std::string dir = make_scratch_dir();
    const ScopedEnv tmux_tmpdir("TMUX_TMPDIR", dir);
    const std::string sockets = dir + "/tmux-" + std::to_string(getuid());
    {
        TmuxSession tmux("scratch", 40, 5, "echo READY; sleep 60");
        EXPECT_TRUE(tmux.wait_for("READY"));
        EXPECT_EQ(entries_in(sockets), 1);
    }
    {
        TmuxSession ended("scratch-ended", 40, 5, "true");
    }
    EXPECT_EQ(entries_in(sockets), 0);
}

}  // namespace

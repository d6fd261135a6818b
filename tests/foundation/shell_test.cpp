#include "foundation/shell.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/run_program.h"
#include "tests/support/scoped_env.h"

namespace {

struct Shell : ::testing::Test {
    std::string dir = make_scratch_dir();
    const ScopedEnv comspec{"COMSPEC", nullptr};
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
};

TEST_F(Shell, InterpreterIsComspecElseTheSystemShell)
{
    EXPECT_STREQ(shell_command_name(), "/bin/sh");
    setenv("COMSPEC", "/usr/bin/env", 1);
    EXPECT_STREQ(shell_command_name(), "/usr/bin/env");
}

TEST_F(Shell, SuccessMeansTheCommandExitedWithZero)
{
    struct Case {
        const char* command;
        int result;
    } cases[] = {
        {"true", 1},
        {"exit 0", 1},
        {"exit 3", 0},
        {"false", 0},
        {"no_such_command_zj_test 2>/dev/null", 0},
        {"kill -9 $$", 0},
    };
    for (auto& c : cases) {
        // Starts as neither 0 nor 1, so the check below passes only if shell_out stored a value.
        int started = -1;
        EXPECT_EQ(shell_out(c.command, 0, &started), c.result) << c.command;
        EXPECT_EQ(started, 1) << c.command << ": the interpreter itself ran";
    }
}

TEST_F(Shell, CommandRunsThroughComspec)
{
    std::string script = dir + "/interp";
    std::string marker = dir + "/marker";
    // An interpreter that records how it was called.
    write_file(script, "#!/bin/sh\necho \"[$*]\" > '" + marker + "'\n");
    chmod(script.c_str(), 0755);
    setenv("COMSPEC", script.c_str(), 1);
    EXPECT_EQ(shell_out("", 0), 1);
    EXPECT_EQ(read_file(marker), "[]\n");
    EXPECT_EQ(shell_out("do this", 0), 1);
    EXPECT_EQ(read_file(marker), "[-c do this]\n");

    // An interpreter that cannot be started also gives 0; only started tells this from a command
    // that ran and failed.
    setenv("COMSPEC", (dir + "/missing").c_str(), 1);
    int started = -1;
    EXPECT_EQ(shell_out("true", 0, &started), 0);
    EXPECT_EQ(started, 0);
    write_file(dir + "/not_runnable", "plain text\n");
    setenv("COMSPEC", (dir + "/not_runnable").c_str(), 1);
    EXPECT_EQ(shell_out("true", 0, &started), 0);
    EXPECT_EQ(started, 0);
}

TEST_F(Shell, StandardHandlesComeBack)
{
    struct stat before[3], after[3];
    for (int fd = 0; fd < 3; ++fd)
        ASSERT_EQ(fstat(fd, &before[fd]), 0);
    std::string out = dir + "/out";
    EXPECT_EQ(shell_out(("echo done > '" + out + "'").c_str(), 0), 1);
    EXPECT_EQ(read_file(out), "done\n");
    for (int fd = 0; fd < 3; ++fd) {
        ASSERT_EQ(fstat(fd, &after[fd]), 0);
        // Device and inode together identify a file, so equal pairs mean the descriptor refers to
        // the same file again.
        EXPECT_EQ(before[fd].st_ino, after[fd].st_ino) << fd;
        EXPECT_EQ(before[fd].st_dev, after[fd].st_dev) << fd;
    }
    // No descriptor is left behind by the saving.
    int probe = open("/dev/null", O_RDONLY);
    // open returns the lowest free descriptor. With probe still open, say as 3, the next open
    // gives 4 unless the call kept one.
    shell_out("true", 0);
    int probe2 = open("/dev/null", O_RDONLY);
    EXPECT_EQ(probe2, probe + 1);
    close(probe);
    close(probe2);
}

}  // namespace

#include "foundation/removed_at_end.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/shell.h"
#include "tests/support/run_program.h"

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

struct RemovedAtEndTest : ::testing::Test {
    std::string dir = make_scratch_dir();
    std::string held = dir + "/held";
    void SetUp() override { write_file(held, "the user's bytes"); }
};

// A signal that ends the program while a command has the terminal takes
// the held file with it; one the user ignores stays ignored and ends
// nothing.
TEST_F(RemovedAtEndTest, ASignalThatEndsTheProgramDuringACommandRemovesTheHeldFile)
{
    struct Case {
        const char* name;
        int number;
        bool ignored;
        int status;
        bool kept;
    } cases[] = {
        {"TERM", SIGTERM, false, 128 + SIGTERM, false},
        {"HUP", SIGHUP, false, 128 + SIGHUP, false},
        {"USR1", SIGUSR1, false, 128 + SIGUSR1, false},
        {"HUP", SIGHUP, true, 0, true},
    };
    for (const Case& c : cases) {
        write_file(held, "the user's bytes");
        const RunResult r = run_in_child([&](int) {
            signal(c.number, c.ignored ? SIG_IGN : SIG_DFL);
            const RemovedAtEnd hold(held);
            shell_out((std::string("kill -") + c.name + " $PPID").c_str(), 0);
            return 0;
        });
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(exists(held), c.kept) << c.name;
    }
}

// After the command the signals act as before it, and a file let go is no
// longer the program's to remove.
TEST_F(RemovedAtEndTest, ACommandGivesTheSignalsBackAndALetGoFileStays)
{
    const RunResult r = run_in_child([&](int report) {
        signal(SIGTERM, SIG_DFL);
        {
            const RemovedAtEnd hold(held);
            shell_out("true", 0);
        }
        struct sigaction after {};
        sigaction(SIGTERM, nullptr, &after);
        const char* text = after.sa_handler == SIG_DFL ? "default" : "changed";
        (void)!write(report, text, std::strlen(text));
        raise(SIGTERM);
        return 0;
    });
    EXPECT_EQ(r.status, 128 + SIGTERM);
    EXPECT_EQ(r.out, "default");
    EXPECT_TRUE(exists(held));
}

// The exit of a program that can no longer show its screen removes it too;
// a child that ends never removes its parent's file.
TEST_F(RemovedAtEndTest, AnExitRemovesTheHeldFileButAChildsDoesNot)
{
    RunResult r = run_in_child([&](int) {
        const RemovedAtEnd hold(held);
        const RunResult child = run_in_child([](int) -> int { std::exit(0); });
        if (child.status != 0 || !exists(held))
            return 2;
        std::exit(1);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(exists(held));
}

}  // namespace

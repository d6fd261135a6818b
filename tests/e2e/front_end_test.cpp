// The interactive start in a real terminal under tmux: the screen size
// decides whether the browser starts, and -r refuses shell commands.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace {

class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
    }
    // limit: shell commands run before the program, such as a ulimit.
    std::string script(const std::string& args, const char* program = "zj_dos32", const std::string& limit = "")
    {
        const std::string sample = shell_quoted(std::string(ZJ_SOURCE_DIR) + "/examples/sample.bin") + "@0";
        return "cd " + shell_quoted(dir_) + " && export LANG=C.UTF-8 && " + (limit.empty() ? "" : limit + " && ") +
               shell_quoted(program_path(program)) + " " + args + " " + sample + " 2>&1; echo EXIT=$?; sleep 60";
    }
    std::string dir_;
};

// The screen, asked for or kept from the terminal, must fit the layout:
// 40 to 132 columns and 6 to 150 rows. It needs a few descriptors beside
// the ones the files hold: a low soft limit of open files is raised, and a
// hard limit too low for them says so.
TEST_F(FrontEnd, RefusesScreensOutsideTheLayout)
{
    write_file(dir_ + "/a.bin", "a");
    write_file(dir_ + "/b.bin", "b");
    const struct {
        int columns, rows;
        const char* args;
        bool starts;
        const char* limit = "";
        const char* refusal = "can't initialise screen";
    } cases[] = {
        {80, 25, "-w 133", false}, {80, 25, "-h 151", false}, {80, 25, "-w 39", false},
        {80, 25, "-h 5", false},   {39, 25, "", false},        {80, 5, "", false},
        {40, 6, "", true},
        {80, 25, "a.bin b.bin", true, "ulimit -S -n 9"},
        {80, 25, "a.bin b.bin", false, "ulimit -n 9", "can't initialise screen: Too many open files"},
    };
    for (const char* program : {"zj_dos32", "ZJ_OS2"}) {
        for (const auto& c : cases) {
            const std::string what = std::string(program) + " " + std::to_string(c.columns) + "x" +
                                     std::to_string(c.rows) + " " + c.args + " " + c.limit;
            TmuxSession tmux("front_end", c.columns, c.rows, script(c.args, program, c.limit));
            if (c.starts) {
                ASSERT_TRUE(tmux.wait_for("members of main", 0)) << what;
                tmux.keys("q");
                ASSERT_TRUE(tmux.wait_for("exit: yes no", 2)) << what;
                tmux.keys("Enter");
                EXPECT_TRUE(tmux.wait_for("EXIT=0")) << what;
            } else {
                EXPECT_TRUE(tmux.wait_for(std::string("zj: ") + c.refusal, 0)) << what;
                EXPECT_EQ(tmux.row(0), std::string("zj: ") + c.refusal) << what;
                EXPECT_TRUE(tmux.wait_for("EXIT=1")) << what;
            }
        }
    }
}

TEST_F(FrontEnd, RestrictedModeRefusesShellCommands)
{
    TmuxSession tmux("front_end", 80, 25, script("-r"));
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    tmux.keys("!");
    EXPECT_TRUE(tmux.wait_for("restricted mode, shelling out disabled", 2));
    // Leaving in the usual way shows that the refusal did not end the program or leave a prompt
    // open.
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

}  // namespace

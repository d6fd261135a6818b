// A shell command or an external edit in a terminal shrunk below the
// browser's screen, before the command or while it runs: both programs come
// back at the screen's size, the terminal showing its top left, with every
// edit kept and no temporary file left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"
#include "tests/support/waiting_command.h"

namespace {

// What runs, and whether the terminal shrinks while it does or before.
struct ShrinkCase {
    const char* name;
    bool external_edit;
    bool during;
};

class ShellCommandSizes : public ::testing::TestWithParam<std::tuple<const char*, ShrinkCase>> {
protected:
    void SetUp() override
    {
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
        original_ = read_file(std::string(ZJ_SOURCE_DIR) + "/examples/sample.bin");
        write_file(dir_ + "/sample.bin", original_);
        ASSERT_EQ(mkdir((dir_ + "/tmp").c_str(), 0700), 0);
        ASSERT_EQ(mkfifo((dir_ + "/go").c_str(), 0600), 0);
        // Sets the count field (bytes 6 and 7) to 7; the waiting one first
        // waits for the test to let it go on.
        const std::string edit = "printf '\\007\\000' | dd of=\"$1\" conv=notrunc 2>/dev/null\n";
        write_file(dir_ + "/editor", "#!/bin/sh\n" + edit);
        write_file(dir_ + "/waiting-editor", "#!/bin/sh\nread x < go\n" + edit);
        chmod((dir_ + "/editor").c_str(), 0755);
        chmod((dir_ + "/waiting-editor").c_str(), 0755);
    }
    std::string script()
    {
        return "cd " + shell_quoted(dir_) + " && export LANG=C.UTF-8 TMPDIR=" + shell_quoted(dir_ + "/tmp") + " && " +
               shell_quoted(program_path(std::get<0>(GetParam()))) + " sample.bin@0; echo EXIT=$?; sleep 60";
    }
    // The size the program sees: tmux passes a new one on a while after
    // changing its own.
    static bool wait_for_tty_size(TmuxSession& tmux, int columns, int rows)
    {
        const std::string tty = tmux.pane_format("#{pane_tty}");
        const std::string wanted = std::to_string(rows) + " " + std::to_string(columns) + "\n";
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < give_up) {
            if (run_program({"/bin/sh", "-c", "stty size < \"$0\"", tty}).out == wanted)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::vector<std::string> temporary_files()
    {
        std::vector<std::string> names;
        if (DIR* d = opendir((dir_ + "/tmp").c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
    std::string dir_;
    std::string original_;
};

TEST_P(ShellCommandSizes, TheScreenComesBackAtItsSizeWithTheEditsKept)
{
    const ShrinkCase& c = std::get<1>(GetParam());
    // A 132 by 50 screen in 200 by 50, then a terminal of 100 by 30.
    TmuxSession tmux(std::string("shrunk_") + c.name, 200, 50, script());
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    tmux.keys("Down");
    tmux.keys("=");
    ASSERT_TRUE(tmux.wait_for("new value:", 2));
    tmux.type(". + 0x201");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(4, "version : 514"));
    if (!c.during) {
        tmux.resize(100, 30);
        ASSERT_TRUE(wait_for_tty_size(tmux, 100, 30));
    }
    if (c.external_edit) {
        tmux.keys("Down");
        tmux.keys("E");
        ASSERT_TRUE(tmux.wait_for("command:", 2));
        tmux.type(c.during ? "./waiting-editor" : "./editor");
    } else {
        tmux.keys("!");
        ASSERT_TRUE(tmux.wait_for("command:", 2));
        tmux.type(c.during ? "read x < go" : "true");
    }
    tmux.keys("Enter");
    if (c.during) {
        tmux.resize(100, 30);
        ASSERT_TRUE(wait_for_tty_size(tmux, 100, 30));
        ASSERT_TRUE(let_go_on(dir_ + "/go"));
    }
    if (!c.external_edit) {
        ASSERT_TRUE(tmux.wait_for("press return to return to zj"));
        tmux.keys("Enter");
    }
    ASSERT_TRUE(tmux.wait_for_row(2, c.external_edit ? "edited 0x00000006 length 0x00000002" : "executed ok"));
    EXPECT_FALSE(tmux.shows("EXIT="));
    EXPECT_EQ(tmux.row(4), "version : 514");
    if (c.external_edit) {
        EXPECT_EQ(tmux.row(5), "count   : 7");
    }
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("save changes to", 2));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    std::string saved = original_;
    saved[4] = saved[5] = 0x02;
    if (c.external_edit)
        saved[6] = 0x07;
    EXPECT_EQ(read_file(dir_ + "/sample.bin"), saved);
    EXPECT_EQ(temporary_files(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ShellCommandSizes,
                         ::testing::Combine(::testing::Values("zj_dos32", "ZJ_OS2"),
                                            ::testing::Values(ShrinkCase{"command_after", false, false},
                                                              ShrinkCase{"command_during", false, true},
                                                              ShrinkCase{"edit_after", true, false},
                                                              ShrinkCase{"edit_during", true, true})),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace

// Names beyond ASCII in both programs, in a real terminal under tmux: what
// is typed at a prompt (code page 437 on the console) names files and runs
// commands in the locale's encoding, and names from the system show on the
// screen as they are.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace {

class FileNames : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
        write_file(dir_ + "/dåta.bin", read_file(std::string(ZJ_SOURCE_DIR) + "/examples/sample.bin"));
        write_file(dir_ + "/ïni.ini", read_file(program_path(GetParam()) + ".ini"));
    }
    std::string script()
    {
        return "cd " + shell_quoted(dir_) + " && export LANG=C.UTF-8 && " + shell_quoted(program_path(GetParam())) +
               " -i ïni.ini dåta.bin@0; echo EXIT=$?; sleep 60";
    }
    void back_to_main(TmuxSession& tmux)
    {
        tmux.keys("Escape");
        ASSERT_TRUE(tmux.wait_for("members of main", 0));
    }
    std::string dir_;
};

TEST_P(FileNames, TypedNamesReachTheSystemAndSystemNamesShowAsTheyAre)
{
    TmuxSession tmux(std::string("names-") + GetParam(), 80, 25, script());
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));

    // Names from the system: the initialisation file and the data file.
    tmux.keys("F2");
    EXPECT_TRUE(tmux.wait_for("inifile ïni.ini", 0));
    back_to_main(tmux);
    tmux.keys("M-f");
    EXPECT_TRUE(tmux.wait_for_row(3, "dåta.bin"));
    back_to_main(tmux);

    // Typed names and commands, for files the program makes, reads and
    // has the shell make.
    tmux.keys("DC");
    ASSERT_TRUE(tmux.wait_for("copy to:", 2));
    tmux.type("é.bin");
    ASSERT_TRUE(tmux.wait_for_row(2, "copy to: é.bin"));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "copied 0x00000000 length 0x00000004 to é.bin"));
    EXPECT_EQ(read_file(dir_ + "/é.bin"), "ZJSM");

    tmux.keys("M-v");
    ASSERT_TRUE(tmux.wait_for("filename:", 2));
    tmux.type("é.bin");
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("é.bin", 0));
    EXPECT_EQ(tmux.row(3), "ZJSM");
    back_to_main(tmux);

    tmux.keys("!");
    ASSERT_TRUE(tmux.wait_for("command:", 2));
    // In pieces, as the emulated PC's keyboard buffer is small.
    for (const char* piece : {"printf ", "Ünï > ", "ü.txt"})
        tmux.type(piece);
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("press return to return to zj"));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("executed ok", 2));
    EXPECT_EQ(read_file(dir_ + "/ü.txt"), "Ünï");

    tmux.keys("M-x");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, FileNames, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

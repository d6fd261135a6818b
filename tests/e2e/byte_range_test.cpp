// The byte-range keys on a field of a copy of the sample in a real terminal,
// in both programs:
// copy to a file, paste it back, an outside edit and zeroing, each seen in
// the field's line and on the message row; a FIFO at each of them refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace {

class ByteRangeKeys : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
        write_file(dir_ + "/sample.bin", read_file(std::string(ZJ_SOURCE_DIR) + "/examples/sample.bin"));
    }
    std::string script(const std::string& prefix = "")
    {
        return "cd " + shell_quoted(dir_) + " && export LANG=C.UTF-8 && " + prefix +
               shell_quoted(program_path(GetParam())) + " sample.bin@0; echo EXIT=$?; sleep 60";
    }
    std::string dir_;
};

TEST_P(ByteRangeKeys, CopyEditPasteAndZeroAField)
{
    TmuxSession tmux(std::string("bytes-") + GetParam(), 80, 25, script());
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    ASSERT_EQ(tmux.row(3), "magic   : \"ZJSM\"");

    tmux.keys("DC");
    ASSERT_TRUE(tmux.wait_for("copy to:", 2));
    tmux.type("magic.bin");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "copied 0x00000000 length 0x00000004 to magic.bin"));
    EXPECT_EQ(read_file(dir_ + "/magic.bin"), "ZJSM");

    tmux.keys("E");
    ASSERT_TRUE(tmux.wait_for("command:", 2));
    tmux.type("sed -i s/ZJ/ab/");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "edited 0x00000000 length 0x00000004"));
    EXPECT_TRUE(tmux.wait_for_row(3, "magic   : \"abSM\""));

    tmux.keys("IC");
    ASSERT_TRUE(tmux.wait_for("paste from:", 2));
    tmux.type("magic.bin");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "pasted 0x00000000 length 0x00000004 from magic.bin"));
    EXPECT_TRUE(tmux.wait_for_row(3, "magic   : \"ZJSM\""));

    tmux.keys("Z");
    ASSERT_TRUE(tmux.wait_for_row(2, "zero of 0x00000000 length 0x00000004, 0x00000004 bytes zeroed"));
    EXPECT_NE(tmux.row(3), "magic   : \"ZJSM\"");
}

// A FIFO named at "copy to:" or "paste from:", or put by the editor in the
// temporary file's place, would keep the program waiting for a partner: it
// is refused at once, and the program goes on.
TEST_P(ByteRangeKeys, AFifoAtAPromptIsRefusedAndTheProgramGoesOn)
{
    ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
    const std::string temp = dir_ + "/tmp";
    std::filesystem::create_directory(temp);
    TmuxSession tmux(std::string("bytes-fifo-") + GetParam(), 80, 25,
                     script("export TMPDIR=" + shell_quoted(temp) + " && "));
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    const struct {
        const char* key;
        const char* prompt;
        const char* answer;
        const char* refusal;
    } cases[] = {
        {"DC", "copy to:", "fifo", "can't create file"},
        {"IC", "paste from:", "fifo", "can't open file"},
        {"E", "command:", "sh -c 'rm \"$0\" && mkfifo \"$0\"'", "can't reopen temporary file"},
    };
    for (const auto& c : cases) {
        tmux.keys(c.key);
        ASSERT_TRUE(tmux.wait_for(c.prompt, 2)) << c.key;
        tmux.type(c.answer);
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for_row(2, c.refusal)) << c.key;
        EXPECT_EQ(tmux.row(3), "magic   : \"ZJSM\"") << c.key;
        EXPECT_TRUE(std::filesystem::is_empty(temp)) << c.key;
    }
    tmux.keys("DC");
    ASSERT_TRUE(tmux.wait_for("copy to:", 2));
    tmux.type("magic.bin");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "copied 0x00000000 length 0x00000004 to magic.bin"));
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ByteRangeKeys, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

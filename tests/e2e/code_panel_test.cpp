// Code panels in a real terminal under tmux, with the test disassembler of
// plugins/dis_fake.h loaded by -C: the code command, following a jump from a
// code line and a code-address field, for both programs.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace {

// Runs one program on a small definition, a pointer file and a code file, all in a scratch
// directory. In the tests row 0 holds the panel title, row 2 prompts and messages, and row 3 the
// first line of the panel.
class CodePanels : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
        // main's field go holds 0x1005, the address of the ret.
        write_file(dir_ + "/t.ini", "def main { n16 code \"go\" }\n");
        // At 0x1000: nop; jmp 0x1005; ld 0x1015; ret; halt.
        write_file(dir_ + "/code.bin", std::string("\x00\x01\x02\x02\x10\x03\x04", 7));
        // Low byte first, so the n16 field reads 0x1005.
        write_file(dir_ + "/ptr.bin", std::string("\x05\x10", 2));
    }
    // The suffix @0x1000 puts the code file at the addresses the tests type. PATH and LIBPATH both
    // start with the build directory so that the plug-in named by -C can be found. The final sleep
    // keeps the pane open while EXIT is read.
    std::string script(const std::string& options)
    {
        const std::string bin = shell_quoted(ZJ_BIN_DIR);
        return "cd " + shell_quoted(dir_) + " && export LANG=C.UTF-8 PATH=" + bin + ":$PATH LIBPATH=" + bin +
               " && " + shell_quoted(program_path(GetParam())) + " -i t.ini " + options +
               " ptr.bin@0 code.bin@0x1000; echo EXIT=$?; sleep 60";
    }
    // Enter accepts the answer already selected in the prompt. A failed ASSERT here leaves this
    // helper, not the test that called it.
    void quit(TmuxSession& tmux)
    {
        tmux.keys("q");
        ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
        tmux.keys("Enter");
        EXPECT_TRUE(tmux.wait_for("EXIT=0"));
    }
    std::string dir_;
};

TEST_P(CodePanels, OpenFromTheCommandALineAndAField)
{
    TmuxSession tmux("code", 80, 25, script("-C dis_test"));
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    tmux.keys("C");
    ASSERT_TRUE(tmux.wait_for("address:", 2));
    tmux.type("0x1000");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("code at 0x00001000", 0));
    EXPECT_TRUE(tmux.wait_for_row(3, "nop"));
    // The operand counts from the next instruction: 0x1003 plus 2 is 0x1005. For the ld at 0x1003
    // it is 0x1005 plus 0x10.
    EXPECT_EQ(tmux.row(4), "jmp 0x1005");
    EXPECT_EQ(tmux.row(5), "ld 0x1015");
    EXPECT_EQ(tmux.row(6), "ret");
    // Disassembly ends at the ret, although another byte follows it at 0x1006.
    EXPECT_EQ(tmux.row(7), "... disassembly stops");

    // Moves from the nop to the jmp, whose target the c key then follows.
    tmux.keys("Down");
    tmux.keys("c");
    ASSERT_TRUE(tmux.wait_for("code at 0x00001005", 0));
    EXPECT_TRUE(tmux.wait_for_row(3, "ret"));
    EXPECT_EQ(tmux.row(4), "... disassembly stops");

    // Two code panels were opened above the members, and two Escapes lead back to them.
    tmux.keys("Escape");
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    // The field go is current again and holds 0x1005, so the same key opens the address stored in
    // data.
    tmux.keys("c");
    ASSERT_TRUE(tmux.wait_for("code at 0x00001005", 0));
    quit(tmux);
}

TEST_P(CodePanels, OptionsRedrawTheLinesAndALeanPlugInOffersNoReferences)
{
    {
        // Both sessions in this test have the same name, so this block destroys the first before
        // the second is created.
        TmuxSession tmux("code", 80, 25, script("-C dis_test"));
        ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
        tmux.keys("C");
        ASSERT_TRUE(tmux.wait_for("address:", 2));
        tmux.type("0x1001");
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for("code at 0x00001001", 0));
        EXPECT_TRUE(tmux.wait_for_row(3, "jmp 0x1005"));
        // Row 1 ends with the keys offered for the current line: c on the jmp, and * once the
        // cursor is on the ld.
        EXPECT_EQ(tmux.row(1).substr(tmux.row(1).size() - 3), ", c");
        tmux.keys("Down");
        EXPECT_TRUE(tmux.wait_for(", *", 1));
        tmux.keys("D");
        ASSERT_TRUE(tmux.wait_for("options:", 2));
        tmux.type("upper");
        tmux.keys("Enter");
        // The open panel changes in place, on the current line and the others alike.
        EXPECT_TRUE(tmux.wait_for_row(3, "JMP 0x1005"));
        EXPECT_EQ(tmux.row(4), "LD 0x1015");
        tmux.keys("D");
        ASSERT_TRUE(tmux.wait_for("options:", 2));
        tmux.type("sideways");
        tmux.keys("Enter");
        // An option the plug-in refuses puts the plug-in's own message on the message row.
        EXPECT_TRUE(tmux.wait_for("dis_test knows only upper and lower", 2));
        quit(tmux);
    }
    TmuxSession tmux("code", 80, 25, script("-C dis_only32"));
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    tmux.keys("C");
    ASSERT_TRUE(tmux.wait_for("address:", 2));
    tmux.type("0x1001");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("code at 0x00001001", 0));
    EXPECT_TRUE(tmux.wait_for_row(3, "jmp 0x1005"));
    // With this plug-in the same jmp offers no c, and pressing the key leaves the panel at 0x1001.
    EXPECT_EQ(tmux.row(1).find(", c"), std::string::npos) << tmux.row(1);
    tmux.keys("c");
    EXPECT_TRUE(tmux.wait_for("code at 0x00001001", 0));
    tmux.keys("D");
    ASSERT_TRUE(tmux.wait_for("options:", 2));
    tmux.type("upper");
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("disassembler does not support options", 2));
    quit(tmux);
}

TEST_P(CodePanels, NeedADisassembler)
{
    TmuxSession tmux("code", 80, 25, script(""));
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    tmux.keys("C");
    // Without -C the command answers with a message where it would otherwise ask for an address.
    EXPECT_TRUE(tmux.wait_for("no disassembler installed", 2));
    quit(tmux);
}

INSTANTIATE_TEST_SUITE_P(Programs, CodePanels, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

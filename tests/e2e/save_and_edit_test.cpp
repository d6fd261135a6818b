// Edits that must survive: an outside editor that exits with an error (and
// one that fails having changed nothing, which writes nothing back), a copy
// or a print refused onto the edited file, a break or a long answer at the
// question after a shell command, a save refused by the file's own protection
// or by the file-size limit, a copy, outside edit or print past that limit,
// two sections of one file, and a file deleted, replaced or shortened while
// the program holds it, each in a real terminal under tmux.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace {

// The first row that is exactly text, once one is; -1 when none comes.
int wait_for_whole_row(TmuxSession& tmux, const std::string& text)
{
    int found = -1;
    tmux.wait_until([&] {
        const std::vector<std::string> rows = tmux.screen();
        const auto at = std::find(rows.begin(), rows.end(), text);
        found = at != rows.end() ? int(at - rows.begin()) : -1;
        return found >= 0;
    });
    return found;
}

class KeptEdits : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
        original_ = read_file(std::string(ZJ_SOURCE_DIR) + "/examples/sample.bin");
        write_file(dir_ + "/sample.bin", original_);
    }
    // The shell around the program survives the breaks sent to the pane, so
    // that the program's own end is seen; the program gets the default
    // actions, as a trap is not inherited.
    std::string script(const std::string& prefix = "", const std::string& sections = "sample.bin@0")
    {
        return "cd " + shell_quoted(dir_) + " && export LANG=C.UTF-8 && trap 'echo BREAK' INT QUIT; " + prefix +
               shell_quoted(program_path(GetParam())) + " " + sections + "; echo EXIT=$?; sleep 60";
    }
    // Changes the version field (bytes 4 and 5) from 1 to 514 in memory.
    static void edit_version(TmuxSession& tmux) { set_member(tmux, 1, ". + 0x201", "version : 514"); }
    // Sets the member that many rows down from the title to the value of
    // expression, and waits until its row shows it.
    static void set_member(TmuxSession& tmux, int down, const std::string& expression, const std::string& shown)
    {
        for (int i = 0; i < down; ++i)
            tmux.keys("Down");
        tmux.keys("=");
        ASSERT_TRUE(tmux.wait_for("new value:", 2));
        tmux.type(expression);
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for("applied changes", 2));
        ASSERT_TRUE(tmux.wait_for_row(3 + down, shown));
    }
    // Opens main at the address typed, and waits for its title.
    static void open_main_at(TmuxSession& tmux, const std::string& address, const std::string& title)
    {
        tmux.keys("@");
        ASSERT_TRUE(tmux.wait_for("def:", 2));
        tmux.type("main");
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for("address:", 2));
        tmux.type(address);
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for(title, 0));
    }
    // Runs a shell command from the browser.
    static void run_command(TmuxSession& tmux, const std::string& command)
    {
        tmux.keys("!");
        ASSERT_TRUE(tmux.wait_for("command:", 2));
        tmux.type(command);
        tmux.keys("Enter");
    }
    // Gives E the command to edit the line's bytes with.
    static void external_edit(TmuxSession& tmux, const std::string& command)
    {
        tmux.keys("E");
        ASSERT_TRUE(tmux.wait_for("command:", 2));
        tmux.type(command);
        tmux.keys("Enter");
    }
    // Quits, says yes to the exit, and waits for the question that offers to
    // save an edited section.
    static void quit_to_save_question(TmuxSession& tmux, const std::string& question = "save changes to")
    {
        tmux.keys("q");
        ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for(question, 2));
    }
    std::string edited() const
    {
        std::string bytes = original_;
        bytes[4] = 0x02;
        bytes[5] = 0x02;
        return bytes;
    }
    std::string dir_;
    std::string original_;
};

TEST_P(KeptEdits, AnEditorThatExitsWithAnErrorStillHasItsChangesWrittenBack)
{
    write_file(dir_ + "/editor", "#!/bin/sh\nprintf ab | dd of=\"$1\" conv=notrunc 2>/dev/null\nexit 1\n");
    chmod((dir_ + "/editor").c_str(), 0755);
    TmuxSession tmux(std::string("kept-edit-") + GetParam(), 80, 25, script());
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    ASSERT_NO_FATAL_FAILURE(external_edit(tmux, "./editor"));
    ASSERT_TRUE(tmux.wait_for_row(2, "edited 0x00000000 length 0x00000004"));
    EXPECT_TRUE(tmux.wait_for_row(3, "magic   : \"abSM\""));
    ASSERT_NO_FATAL_FAILURE(quit_to_save_question(tmux));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    EXPECT_EQ(read_file(dir_ + "/sample.bin"), "abSM" + original_.substr(4));
}

// An editor that cannot be run, or that a break ends, edited nothing: the
// program says so and has nothing to save.
TEST_P(KeptEdits, AnEditorThatFailsWithoutAChangeWritesNothingBack)
{
    TmuxSession tmux(std::string("kept-failed-edit-") + GetParam(), 80, 25, script());
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    ASSERT_NO_FATAL_FAILURE(external_edit(tmux, "no_such_editor_zj"));
    ASSERT_TRUE(tmux.wait_for_row(2, "error executing command"));
    EXPECT_EQ(tmux.row(3), "magic   : \"ZJSM\"");
    ASSERT_NO_FATAL_FAILURE(external_edit(tmux, "sh -c 'echo EDITING; sleep 30'"));
    ASSERT_TRUE(tmux.wait_for("EDITING"));
    tmux.hex_keys("03");
    ASSERT_TRUE(tmux.wait_for_row(2, "error executing command"));
    EXPECT_EQ(tmux.row(3), "magic   : \"ZJSM\"");
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    EXPECT_FALSE(tmux.shows("save changes to"));
    EXPECT_EQ(read_file(dir_ + "/sample.bin"), original_);
}

// A copy onto the file being edited, by any of its names, is refused and
// leaves it whole, so that the save afterwards still has all of it to
// write into.
TEST_P(KeptEdits, ACopyOntoTheEditedFileIsRefused)
{
    const std::string path = dir_ + "/sample.bin";
    ASSERT_EQ(link(path.c_str(), (dir_ + "/other-name.bin").c_str()), 0);
    TmuxSession tmux(std::string("kept-copy-") + GetParam(), 80, 25, script());
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    edit_version(tmux);
    for (const char* name : {"sample.bin", "other-name.bin"}) {
        tmux.keys("DC");
        ASSERT_TRUE(tmux.wait_for("copy to:", 2));
        tmux.type(name);
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for_row(2, std::string("can't copy to ") + name + ": an open file section holds it"));
        EXPECT_EQ(read_file(path), original_);
    }
    ASSERT_NO_FATAL_FAILURE(quit_to_save_question(tmux));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    EXPECT_EQ(read_file(path), edited());
}

// A print onto the file being edited, by any of its names and as Ctrl-P
// after it, is refused as a copy is.
TEST_P(KeptEdits, APrintOntoTheEditedFileIsRefused)
{
    const std::string path = dir_ + "/sample.bin";
    ASSERT_EQ(link(path.c_str(), (dir_ + "/other-name.bin").c_str()), 0);
    TmuxSession tmux(std::string("kept-print-") + GetParam(), 80, 25, script());
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    edit_version(tmux);
    for (const char* name : {"sample.bin", "other-name.bin"}) {
        const std::string refusal = std::string("can't print to ") + name + ": an open file section holds it";
        tmux.keys("p");
        ASSERT_TRUE(tmux.wait_for("print to filename:", 2));
        tmux.type(name);
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for("append:", 2));
        tmux.keys("Right");
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for_row(2, refusal));
        EXPECT_EQ(read_file(path), original_);
        tmux.keys("C-p");
        ASSERT_TRUE(tmux.wait_for_row(2, refusal));
        EXPECT_EQ(read_file(path), original_);
    }
    ASSERT_NO_FATAL_FAILURE(quit_to_save_question(tmux));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    EXPECT_EQ(read_file(path), edited());
}

TEST_P(KeptEdits, ABreakAtTheReturnQuestionComesBackToTheScreen)
{
    TmuxSession tmux(std::string("kept-break-") + GetParam(), 80, 25, script());
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    edit_version(tmux);
    // Ctrl-C, then Ctrl-\, each at the question after a command.
    for (const char* brk : {"03", "1c"}) {
        const std::string ran = std::string("ran-") + brk;
        ASSERT_NO_FATAL_FAILURE(run_command(tmux, "echo " + ran));
        // This command's question, two rows below its output, not an earlier
        // one answered.
        const int output = wait_for_whole_row(tmux, ran);
        ASSERT_GE(output, 0) << brk;
        ASSERT_TRUE(tmux.wait_for_row(output + 2, "press return to return to zj ...")) << brk;
        tmux.hex_keys(brk);
        ASSERT_TRUE(tmux.wait_for("executed ok", 2)) << brk;
        EXPECT_TRUE(tmux.wait_for_row(4, "version : 514")) << brk;
        EXPECT_FALSE(tmux.shows("EXIT=")) << brk;
    }
    ASSERT_NO_FATAL_FAILURE(quit_to_save_question(tmux));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    EXPECT_EQ(read_file(dir_ + "/sample.bin"), edited());
    // Each echoed break ends its line: what the next command or the shell
    // writes starts on the line below and leaves the question whole.
    const std::vector<std::string> rows = tmux.screen();
    struct Answered {
        const char* question;
        const char* next;
    } answered[] = {
        {"press return to return to zj ... ^C", "ran-1c"},
        {"press return to return to zj ... ^\\", nullptr},
    };
    for (const Answered& a : answered) {
        auto at = std::find(rows.begin(), rows.end(), a.question);
        ASSERT_NE(at, rows.end()) << a.question;
        ASSERT_NE(at + 1, rows.end()) << a.question;
        if (a.next)
            EXPECT_EQ(at[1], a.next);
        else
            EXPECT_TRUE(at[1] == "BREAK" || at[1] == "EXIT=0") << at[1];
    }
}

// A long answer to the question is dropped whole: none of it reaches the
// browser as keys (here a 'q' that would ask to exit).
TEST_P(KeptEdits, ALongAnswerToTheReturnQuestionIsNoKeys)
{
    TmuxSession tmux(std::string("kept-answer-") + GetParam(), 80, 25, script());
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    edit_version(tmux);
    ASSERT_NO_FATAL_FAILURE(run_command(tmux, "true"));
    ASSERT_TRUE(tmux.wait_for("press return to return to zj"));
    tmux.type(std::string(60, 'a') + "qq");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("executed ok", 2));
    EXPECT_TRUE(tmux.wait_for_row(4, "version : 514"));
    EXPECT_FALSE(tmux.shows("exit: yes no"));
    tmux.keys("A");
    ASSERT_TRUE(tmux.wait_for("addresses shown", 2));
    EXPECT_FALSE(tmux.shows("exit: yes no"));
    ASSERT_NO_FATAL_FAILURE(quit_to_save_question(tmux));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    EXPECT_EQ(read_file(dir_ + "/sample.bin"), edited());
}

// A file the user may not write is not saved, whatever its directory
// allows; the program says so and goes on with the edit kept.
TEST_P(KeptEdits, AReadOnlyFileInAWritableDirectoryIsNotSavedByAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "running as another user needs root";
    chmod(dir_.c_str(), 0777);
    chmod((dir_ + "/sample.bin").c_str(), 0444);
    TmuxSession tmux(std::string("kept-ro-") + GetParam(), 80, 25,
                     script("setpriv --reuid=65534 --regid=65534 --clear-groups "));
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    edit_version(tmux);
    ASSERT_NO_FATAL_FAILURE(quit_to_save_question(tmux));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "can't save sample.bin: Permission denied"));
    EXPECT_TRUE(tmux.wait_for_row(4, "version : 514")) << "the program goes on with the edit";
    EXPECT_EQ(read_file(dir_ + "/sample.bin"), original_);
    struct stat st {};
    ASSERT_EQ(stat((dir_ + "/sample.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    ASSERT_NO_FATAL_FAILURE(quit_to_save_question(tmux));
    tmux.keys("Right");
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

// Each section of one file writes its own edit, and neither undoes the
// other's.
TEST_P(KeptEdits, TwoSectionsOfOneFileBothKeepTheirEdits)
{
    TmuxSession tmux(std::string("kept-two-") + GetParam(), 80, 25, script("", "sample.bin@0 sample.bin@0x100"));
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    // The count, from 3 to 259, in the first section.
    ASSERT_NO_FATAL_FAILURE(set_member(tmux, 2, ". + 0x100", "count   : 259"));
    // The version in the second.
    ASSERT_NO_FATAL_FAILURE(open_main_at(tmux, "0x100", "members of main at 0x00000100"));
    edit_version(tmux);
    EXPECT_EQ(tmux.row(5), "count   : 3");
    ASSERT_NO_FATAL_FAILURE(quit_to_save_question(tmux, "save changes to sample.bin"));
    tmux.keys("Enter");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    std::string both = edited();
    both[6] = 0x03;
    both[7] = 0x01;
    EXPECT_EQ(read_file(dir_ + "/sample.bin"), both);
}

// A file deleted while the program holds it is made again at the save,
// with every byte and the mode it had.
TEST_P(KeptEdits, ADeletedFileIsMadeAgain)
{
    const std::string path = dir_ + "/sample.bin";
    chmod(path.c_str(), 0606);
    TmuxSession tmux(std::string("kept-deleted-") + GetParam(), 80, 25, script());
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    edit_version(tmux);
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(quit_to_save_question(tmux, "save changes to sample.bin"));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    EXPECT_EQ(read_file(path), edited());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0606u);
    EXPECT_EQ(st.st_nlink, 1u);
}

// A file replaced after it was read is left alone: the program says why and
// goes on with the edit kept.
TEST_P(KeptEdits, AReplacedFileIsNotWritten)
{
    const std::string path = dir_ + "/sample.bin";
    TmuxSession tmux(std::string("kept-replaced-") + GetParam(), 80, 25, script());
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    edit_version(tmux);
    write_file(dir_ + "/new.bin", "replacement");
    ASSERT_EQ(rename((dir_ + "/new.bin").c_str(), path.c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(quit_to_save_question(tmux, "save changes to sample.bin"));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "sample.bin is not the file that was read"));
    EXPECT_TRUE(tmux.wait_for_row(4, "version : 514")) << "the program goes on with the edit";
    EXPECT_EQ(read_file(path), "replacement");
    ASSERT_NO_FATAL_FAILURE(quit_to_save_question(tmux));
    tmux.keys("Right");
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
    EXPECT_EQ(read_file(path), "replacement");
}

// A save past the file-size limit is a failure of that save, not the end
// of the program: it says why and keeps the edits; the commands started
// afterwards meet the limit as the program found it, with the signal.
TEST_P(KeptEdits, ASavePastTheFileSizeLimitSaysSoAndKeepsTheEdits)
{
    const std::string path = dir_ + "/sample.bin";
    std::string big = original_;
    big.resize(200000, '.');
    write_file(path, big);
    TmuxSession tmux(std::string("kept-limit-") + GetParam(), 80, 25, script("ulimit -f 64; "));
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    edit_version(tmux);
    // The version of a main at 100000, past the limit in any unit of ulimit.
    ASSERT_NO_FATAL_FAILURE(open_main_at(tmux, "100000", "members of main at 0x000186a0"));
    ASSERT_NO_FATAL_FAILURE(set_member(tmux, 1, "7", "version : 7"));
    ASSERT_NO_FATAL_FAILURE(quit_to_save_question(tmux, "save changes to sample.bin"));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "can't save sample.bin: File too large"));
    EXPECT_TRUE(tmux.wait_for_row(4, "version : 7")) << "the program goes on with the edits";
    EXPECT_FALSE(tmux.shows("EXIT="));
    // Only the edit below the limit reached the file.
    std::string part = big;
    part[4] = 0x02;
    part[5] = 0x02;
    EXPECT_TRUE(read_file(path) == part);
    ASSERT_NO_FATAL_FAILURE(run_command(tmux, "head -c 200000 /dev/zero > big; echo status=$?"));
    EXPECT_TRUE(tmux.wait_for("status=153")) << "the limit's signal ends the command";
    ASSERT_TRUE(tmux.wait_for("press return to return to zj"));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("executed ok", 2));
    ASSERT_NO_FATAL_FAILURE(quit_to_save_question(tmux, "save changes to sample.bin"));
    tmux.keys("Right");
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

// Past the file-size limit a copy of a 100,000-byte field, an outside edit
// of it and a print of a long panel each fail with the reason and leave no
// short file behind; the program goes on with the edit, and the save
// afterwards keeps it.
TEST_P(KeptEdits, WritesPastTheFileSizeLimitFailAndKeepTheEdits)
{
    write_file(dir_ + "/defs.ini",
               "def main {\n    n16 dec \"version\"\n    buf 100000 \"blob\"\n    3000 buf 32 \"rows\"\n}\n");
    std::string data(200002, '.');
    data[0] = 1;
    data[1] = 0;
    write_file(dir_ + "/data.bin", data);
    const std::string temp = dir_ + "/tmp";
    std::filesystem::create_directory(temp);
    TmuxSession tmux(std::string("kept-writes-") + GetParam(), 80, 25,
                     script("ulimit -f 64; export TMPDIR=" + shell_quoted(temp) + "; ", "-i defs.ini data.bin@0"));
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    ASSERT_NO_FATAL_FAILURE(set_member(tmux, 0, "514", "version : 514"));
    tmux.keys("Down");
    tmux.keys("DC");
    ASSERT_TRUE(tmux.wait_for("copy to:", 2));
    tmux.type("out.bin");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "can't write file: File too large"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.bin"));
    ASSERT_NO_FATAL_FAILURE(external_edit(tmux, "true"));
    ASSERT_TRUE(tmux.wait_for_row(2, "can't write temporary file: File too large"));
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    tmux.keys("Down");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("elements of rows at 0x000186a2", 0));
    tmux.keys("p");
    ASSERT_TRUE(tmux.wait_for("print to filename:", 2));
    tmux.type("out.log");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("append:", 2));
    tmux.keys("Right");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "can't write to file: File too large"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.log"));
    tmux.keys("C-p");
    ASSERT_TRUE(tmux.wait_for_row(2, "can't write to file: File too large"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.log"));
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    EXPECT_TRUE(tmux.wait_for_row(3, "version : 514")) << "the program goes on with the edit";
    EXPECT_FALSE(tmux.shows("EXIT="));
    ASSERT_NO_FATAL_FAILURE(quit_to_save_question(tmux, "save changes to data.bin"));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    data[0] = 2;
    data[1] = 2;
    EXPECT_TRUE(read_file(dir_ + "/data.bin") == data);
}

// A file another program shortened is written up to the edit from the
// bytes shown, never grown with zeros nobody wrote.
TEST_P(KeptEdits, AShortenedFileIsFilledFromTheBytesShown)
{
    const std::string path = dir_ + "/sample.bin";
    TmuxSession tmux(std::string("kept-short-") + GetParam(), 80, 25, script());
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    edit_version(tmux);
    ASSERT_EQ(truncate(path.c_str(), 2), 0);
    ASSERT_NO_FATAL_FAILURE(quit_to_save_question(tmux, "save changes to sample.bin"));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    EXPECT_EQ(read_file(path), edited().substr(0, 6));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, KeptEdits, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

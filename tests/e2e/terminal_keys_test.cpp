// Keys in a real terminal under tmux: a long paste reaches the browser
// whole, an auto-refresh shows its passes while pasted keys wait, keys typed
// during a shell command are dropped, keys arrive as the terminal's
// description and tty settings define them, and a Ctrl-C that raised the
// break is no key afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <sys/stat.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/console_echo_screen.h"
#include "tests/support/run_program.h"
#include "tests/support/terminal_script.h"
#include "tests/support/tmux_session.h"
#include "tests/support/waiting_command.h"

namespace {

// Quits with the exit question's default answer and sees the program end.
void quit(TmuxSession& tmux)
{
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

class TerminalKeys : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
    }
    std::string browser()
    {
        return terminal_script(dir_, shell_quoted(program_path(GetParam())) + " " + sample_argument());
    }
    std::string dir_;
};

// "10+11+...": count two-digit terms from first on, and their sum.
std::string sum_text(int first, int count, long* sum)
{
    std::string text;
    *sum = 0;
    for (int n = first; n < first + count; ++n) {
        text += (text.empty() ? "" : "+") + std::to_string(n);
        *sum += n;
    }
    return text;
}

TEST_P(TerminalKeys, APasteOfTwoHundredCharactersArrivesWhole)
{
    // Three commands in one paste: evaluate 00, set v to the first sum,
    // evaluate v*7 plus the second. Every character counts in the answer.
    long first = 0, second = 0;
    const std::string paste = "00\r\r$v\r" + sum_text(10, 30, &first) + "\r\r?v*7+" + sum_text(40, 32, &second) + "\r\r";
    ASSERT_EQ(paste.size(), 200u);
    TmuxSession tmux("terminal_keys", 132, 43, browser());
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.type("?");
    ASSERT_TRUE(tmux.wait_for("evaluate:", 2));
    tmux.type(paste);
    EXPECT_TRUE(tmux.wait_for_row(2, "equals " + std::to_string(first * 7 + second)));
    quit(tmux);
}

// Starts an auto-refresh with the interval the prompt offers, the cursor
// moved along the answer first as a user's would be.
void start_auto_refresh(TmuxSession& tmux)
{
    tmux.keys("M-u");
    ASSERT_TRUE(tmux.wait_for("interval: ", 2));
    for (int i = 0; i < 4; ++i)
        tmux.keys("Left");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("auto-refreshing ", 2));
}

// More keys than either program's keyboard buffer holds (16 and 64): the
// rest wait behind them for the buffer.
std::string keys_beyond_the_buffer() { return std::string(100, 'j'); }

TEST_P(TerminalKeys, AnAutoRefreshPastedBeforeManyKeysShowsItsPasses)
{
    TmuxSession tmux("terminal_keys", 80, 25, browser());
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    // Alt-U and Enter take the default interval, a second; the keys after
    // wait through the refresh, which takes none.
    tmux.paste("\033u\r" + keys_beyond_the_buffer());
    EXPECT_TRUE(tmux.wait_for_row(2, "auto-refreshing *...."));
    EXPECT_TRUE(tmux.wait_for_row(2, "auto-refreshing .*..."));
    ASSERT_EQ(std::system(("kill -QUIT " + read_file(dir_ + "/pid")).c_str()), 0);
    // Then the waiting keys come, each not valid here.
    ASSERT_TRUE(tmux.wait_for_row(2, "keystroke not valid at this time"));
    quit(tmux);
}

TEST_P(TerminalKeys, KeysTypedDuringAShellCommandAreDropped)
{
    const std::string fifo = dir_ + "/go";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TmuxSession tmux("terminal_keys", 80, 25, browser());
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.keys("!");
    ASSERT_TRUE(tmux.wait_for("command:", 2));
    tmux.type("read x < go");
    tmux.keys("Enter");
    // The user's own screen is back while the command runs, and it waits
    // for the test.
    ASSERT_TRUE(tmux.wait_for("MARK-BEFORE"));
    tmux.type("abc");
    tmux.keys("Enter");
    tmux.type("?1+2");
    tmux.keys("Enter");
    tmux.keys("Enter");
    // The terminal's echo of the last keys shows they have all reached its
    // queue before the command ends.
    tmux.type("end-of-typing");
    ASSERT_TRUE(tmux.wait_for("end-of-typing"));
    ASSERT_TRUE(let_go_on(fifo)) << "the command never waited";
    // None of them answers the question, nor reaches the browser.
    ASSERT_TRUE(tmux.wait_for("press return to return to zj"));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "executed ok"));
    // A prompt opened by those keys would take this key too.
    tmux.keys("A");
    EXPECT_TRUE(tmux.wait_for_row(2, "addresses shown"));
    quit(tmux);
}

// All read by the browser before the command runs: the Enter after it
// answers the question, and what follows is the browser's.
TEST_P(TerminalKeys, APasteAheadOfACommandAnswersItsQuestion)
{
    TmuxSession tmux("terminal_keys", 80, 25, browser());
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.paste("!echo X\r\r?1+2\r\r");
    EXPECT_TRUE(tmux.wait_for_row(2, "equals 3"));
    quit(tmux);
}

// A mebibyte of cursor keys, far more than the program keeps waiting: the
// rest wait in the terminal. Each 87 of them (Down and Up 43 times, then
// Down) move one line on, and so does any run of 87; a run of twice that
// lost or doubled anywhere shows in the final line, which the last keys
// reach only once all before them have been taken.
constexpr int long_paste_lines = 4096;
constexpr int long_paste_steps = 4018;

std::string mebibyte_of_cursor_keys()
{
    const std::string down = "\033[B", up = "\033[A";
    std::string step;
    for (int i = 0; i < 43; ++i)
        step += down + up;
    step += down;
    std::string paste;
    for (int i = 0; i < long_paste_steps; ++i)
        paste += step;
    return paste;
}

// The bytes a terminal holds that its reader has not read yet; -1 when it
// cannot be asked.
int keys_waiting_in(const std::string& tty)
{
    const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    int waiting = -1;
    if (ioctl(fd, FIONREAD, &waiting) != 0)
        waiting = -1;
    close(fd);
    return waiting;
}

// A terminal's queue holds 4096 bytes.
constexpr int terminal_queue_nearly_full = 4000;

class LongPaste : public TerminalKeys {
protected:
    void SetUp() override
    {
        TerminalKeys::SetUp();
        if (IsSkipped())
            return;
        write_file(dir_ + "/keys.ini", "def main { " + std::to_string(long_paste_lines) + " n8 \"arr\" }\n");
        write_file(dir_ + "/keys.bin", std::string(long_paste_lines, '\0'));
    }
    std::string command_line() { return shell_quoted(program_path(GetParam())) + " -i keys.ini -f arr keys.bin@0"; }
    // The paste's answer, and then a key typed after it.
    void expect_all_keys_taken(TmuxSession& tmux)
    {
        const std::string lines = "/" + std::to_string(long_paste_lines);
        const std::string answer = " " + std::to_string(long_paste_steps) + lines;
        // Far longer than the keys take, on a busy machine too.
        tmux.wait_until([&] { return tmux.shows(answer); }, std::chrono::minutes(3));
        ASSERT_TRUE(tmux.wait_for(answer, 0));
        tmux.keys("Home");
        EXPECT_TRUE(tmux.wait_for(" 0" + lines, 0));
        tmux.keys("q");
        ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
        tmux.keys("Enter");
        EXPECT_TRUE(tmux.wait_for("EXIT=0"));
    }
};

TEST_P(LongPaste, ArrivesWholeAndItsLastKeysAnswer)
{
    TmuxSession tmux("terminal_keys", 132, 43, terminal_script(dir_, command_line()));
    ASSERT_TRUE(tmux.wait_for(" 0/" + std::to_string(long_paste_lines), 0));
    tmux.paste(mebibyte_of_cursor_keys());
    expect_all_keys_taken(tmux);
}

TEST_P(LongPaste, ComesWholeAfterAnAutoRefreshThatTookNoKeys)
{
    // The program reads while it refreshes, but takes no key until a break
    // ends the refreshing: the keys fill all the room there is for them.
    // The break comes from outside, since one typed would wait behind them.
    TmuxSession tmux("terminal_keys", 132, 43, terminal_script(dir_, command_line()));
    ASSERT_TRUE(tmux.wait_for(" 0/" + std::to_string(long_paste_lines), 0));
    ASSERT_NO_FATAL_FAILURE(start_auto_refresh(tmux));
    const std::string tty = tmux.pane_format("#{pane_tty}");
    tmux.paste(mebibyte_of_cursor_keys());
    // The keys fill the terminal's own queue, and the refreshing goes on
    // through passes while they wait.
    EXPECT_TRUE(tmux.wait_until([&] { return keys_waiting_in(tty) >= terminal_queue_nearly_full; }))
        << keys_waiting_in(tty) << " bytes wait in " << tty;
    for (int pass = 0; pass < 2; ++pass) {
        const std::string shown = tmux.row(2);
        EXPECT_TRUE(tmux.wait_until([&] {
            const std::string now = tmux.row(2);
            return now != shown && now.rfind("auto-refreshing ", 0) == 0;
        })) << shown;
    }
    EXPECT_TRUE(tmux.shows("auto-refreshing "));
    ASSERT_EQ(std::system(("kill -QUIT " + read_file(dir_ + "/pid")).c_str()), 0);
    expect_all_keys_taken(tmux);
}

TEST_P(LongPaste, ABreakBehindPastedKeysEndsAnAutoRefreshAndTheKeysStay)
{
    // Fewer keys than there is room for: the Ctrl-Break (Ctrl-\) after them
    // is read and breaks at once, while the keys before it still wait.
    TmuxSession tmux("terminal_keys", 132, 43, terminal_script(dir_, command_line()));
    ASSERT_TRUE(tmux.wait_for(" 0/4096", 0));
    ASSERT_NO_FATAL_FAILURE(start_auto_refresh(tmux));
    const std::string keys = mebibyte_of_cursor_keys();
    const std::size_t step = keys.size() / long_paste_steps;
    tmux.paste(keys.substr(0, 20 * step) + "\034");
    // The refreshing takes no key: the keys move the cursor once it ended.
    EXPECT_TRUE(tmux.wait_for(" 20/4096", 0));
    quit(tmux);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, LongPaste, ::testing::Values("zj_dos32", "ZJ_OS2"));

INSTANTIATE_TEST_SUITE_P(BothPrograms, TerminalKeys, ::testing::Values("zj_dos32", "ZJ_OS2"));

// The key codes the console gives, as console_echo shows them on its top row.
class TerminalKeyCodes : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
    }
    std::string dir_;
};

TEST_P(TerminalKeyCodes, FollowTheTerminalsDescriptionAndTtySettings)
{
    const struct {
        const char* term;
        const char* setup;  // shell line before the program
        std::vector<const char*> keys;  // bytes as hex pairs, one key each
        const char* codes;
    } cases[] = {
        // ^H is Backspace where the terminal or the tty says so, else
        // Ctrl-Backspace.
        {"vt100", "", {"08", "7f"}, "0008 0008"},
        {"xterm-256color", "", {"08", "7f"}, "007F 0008"},
        {"xterm-256color", "stty erase ^H", {"08", "7f"}, "0008 0008"},
        // The Linux console's F13-F20 are its Shift-F1 to Shift-F8; its
        // keypad 5 and F1 have their own strings.
        {"linux", "", {"1b 5b 32 35 7e", "1b 5b 32 36 7e", "1b 5b 33 34 7e", "1b 5b 47", "1b 5b 5b 41"}, "5400 5500 5B00 4C00 3B00"},
        {"xterm-256color", "", {"1b 5b 31 3b 32 50", "1b 5b 45", "1b 4f 45"}, "5400 4C00 4C00"},
        // The keypad in application mode: its digits and signs.
        {"xterm-256color", "", {"1b 4f 77", "1b 4f 75", "1b 4f 70", "1b 4f 6e", "1b 4f 6b", "1b 4f 6d", "1b 4f 6a", "1b 4f 4d"},
         "0037 0035 0030 002E 002B 002D 002A 000D"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.term) + " " + c.setup;
        TmuxSession tmux("terminal_keys", 80, 25,
                         terminal_script(dir_, shell_quoted(std::string(ZJ_BIN_DIR) + "/" + GetParam()) + " 0 0",
                                         c.term, c.setup));
        ASSERT_TRUE(tmux.wait_for("80x25")) << what;
        for (const char* k : c.keys)
            tmux.hex_keys(k);
        EXPECT_TRUE(tmux.wait_for_row(0, c.codes)) << what;
        tmux.keys("Escape");
        tmux.keys("Escape");
        EXPECT_TRUE(tmux.wait_for("EXIT=0")) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(BothConsoles, TerminalKeyCodes, ::testing::Values("console_echo", "console_echo_os2"));

TEST(TerminalBreakKey, ACtrlCThatStopsAutoRefreshingIsNotReadAgainAsAKey)
{
    if (!tmux_available())
        GTEST_SKIP() << "tmux is not installed";
    const std::string dir = make_scratch_dir();
    TmuxSession tmux("terminal_keys", 80, 25,
                     terminal_script(dir, shell_quoted(program_path("zj_dos32")) + " " + sample_argument()));
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    const std::string title = tmux.row(0);
    ASSERT_NO_FATAL_FAILURE(start_auto_refresh(tmux));
    tmux.keys("C-c");
    ASSERT_TRUE(tmux.wait_for_row(2, "auto-refreshing stopped"));
    // Read as key 3 it would page down, moving the title's line number; a
    // key after it that leaves the title alone shows once it has been taken.
    tmux.keys("A");
    EXPECT_TRUE(tmux.wait_for_row(2, "addresses shown"));
    EXPECT_EQ(tmux.row(0), title);
    quit(tmux);
}

}  // namespace

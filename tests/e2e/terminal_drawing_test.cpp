// Drawing in a real terminal under tmux: a resize is drawn at once, also in
// the long pause of an auto-refresh and during a slide; a paste of prompt answers is drawn now
// and then, not at each key; Ctrl-Cs pasted around finds page as typed.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/terminal_script.h"
#include "tests/support/tmux_session.h"

namespace {

class TerminalDrawing : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
    }
    std::string program() { return shell_quoted(program_path(GetParam())); }
    std::string browser() { return terminal_script(dir_, program() + " " + sample_argument()); }
    std::string dir_;
};

// Polls until done says yes or the time is up; true when it did.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& done)
{
    const auto give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The top-left part of a screen, columns by rows, as capture-pane gives it.
std::vector<std::string> top_left(const std::vector<std::string>& screen, int columns, int rows)
{
    std::vector<std::string> part;
    for (int r = 0; r < rows && r < static_cast<int>(screen.size()); ++r) {
        std::string line = screen[r].substr(0, static_cast<std::size_t>(columns));
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        part.push_back(line);
    }
    return part;
}

bool shows_exactly(TmuxSession& tmux, const std::vector<std::string>& expected)
{
    return top_left(tmux.screen(), 1000, static_cast<int>(expected.size())) == expected;
}

TEST_P(TerminalDrawing, AResizeDuringAnAutoRefreshsLongPauseIsDrawnAtOnce)
{
    const int columns = 132, rows = 43;
    TmuxSession tmux("drawing", columns, rows, browser());
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.keys("M-u");
    ASSERT_TRUE(tmux.wait_for("interval: ", 2));
    tmux.keys("Down");  // the last and longest, 10s
    ASSERT_TRUE(tmux.wait_for("10s", 2));
    tmux.keys("Enter");
    const std::string first_pass = "auto-refreshing *....";
    ASSERT_TRUE(tmux.wait_for_row(2, first_pass));
    const std::vector<std::string> screen = tmux.screen();

    // Both well inside the first pause: a screen drawn only by the next
    // pass would show the next pass's mark.
    const auto at_once = std::chrono::milliseconds(3000);
    tmux.resize(100, 30);
    EXPECT_TRUE(within(at_once, [&] { return shows_exactly(tmux, top_left(screen, 100, 30)); }))
        << "after the shrink:\n" << tmux.row(0) << "\n" << tmux.row(2);
    tmux.resize(columns, rows);
    EXPECT_TRUE(within(at_once, [&] { return shows_exactly(tmux, screen); }))
        << "after the growth:\n" << tmux.row(0) << "\n" << tmux.row(2);
    EXPECT_EQ(tmux.row(2), first_pass);
}

TEST_P(TerminalDrawing, AResizeDuringASlideThatDrawsNothingIsDrawnAtOnce)
{
    TmuxSession tmux("drawing", 80, 25, browser());
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    tmux.keys("S-F1");
    ASSERT_TRUE(tmux.wait_for("pattern (or blank)", 2));
    tmux.type("nowhere in the sample");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("pattern set", 2));
    // A set-up that refreshes nothing while it slides, on without end.
    tmux.paste("]\rn\r\r");
    ASSERT_TRUE(tmux.wait_for_row(2, "power address sliding..."));
    const std::vector<std::string> screen = tmux.screen();
    tmux.resize(60, 20);
    EXPECT_TRUE(within(std::chrono::milliseconds(3000), [&] { return shows_exactly(tmux, top_left(screen, 60, 20)); }))
        << tmux.row(0);
    tmux.resize(80, 25);
    EXPECT_TRUE(within(std::chrono::milliseconds(3000), [&] { return shows_exactly(tmux, screen); })) << tmux.row(0);
}

// The writes the process has made, all descriptors together; -1 where the
// system does not count them.
long writes_of(const std::string& pid)
{
    std::ifstream io("/proc/" + pid + "/io");
    for (std::string name; io >> name;) {
        long value = 0;
        io >> value;
        if (name == "syscw:")
            return value;
    }
    return -1;
}

TEST_P(TerminalDrawing, APasteOfPromptAnswersIsDrawnNowAndThenNotAtEachKey)
{
    // $v, an expression, Enter for the value and Enter for "show as:", over
    // and over, 100 KB of them; the last value is the paste's answer.
    std::string paste;
    long last = 0;
    for (long n = 0; paste.size() < 100 * 1024; ++n) {
        paste += "$v\r" + std::to_string(n) + "+" + std::to_string(3 * n) + "\r\r";
        last = 4 * n;
    }
    TmuxSession tmux("drawing", 132, 43, browser());
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    std::string pid = read_file(dir_ + "/pid");
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
        pid.pop_back();
    const long before = writes_of(pid);
    if (before < 0)
        GTEST_SKIP() << "this system counts no writes in /proc/PID/io";
    tmux.paste(paste);
    ASSERT_TRUE(tmux.wait_for_row(2, "changed to " + std::to_string(last)));
    const long writes = writes_of(pid) - before;
    // The screen drawn at each key made over 20,000.
    EXPECT_LE(writes, 1000);
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

TEST_P(TerminalDrawing, CtrlCsPastedAroundFindsPageAsTypedOneByOne)
{
    const int rows = 25, line_count = 5000;
    std::string text;
    std::vector<std::string> lines;
    for (int n = 1; n <= line_count; ++n) {
        lines.push_back("text line " + std::to_string(n));
        text += lines.back() + "\n";
    }
    write_file(dir_ + "/lines.txt", text);
    TmuxSession tmux("drawing", 80, rows, browser());
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.keys("M-v");
    ASSERT_TRUE(tmux.wait_for("filename:", 2));
    tmux.type("lines.txt");
    tmux.keys("Enter");
    const std::string of_all = "/" + std::to_string(line_count);
    ASSERT_TRUE(tmux.wait_for(" 0" + of_all, 0));

    // Where the keys take the cursor when typed one by one: a Ctrl-C (PgDn)
    // moves a screen of lines, all rows but the title, keys and message
    // rows; a find forwards stops on the next line that holds a 7.
    const int page = rows - 3;
    int expected = 0;
    auto page_down = [&] { expected += 3 * page; };
    auto find_seven = [&] {
        for (int i = expected + 1; i < line_count; ++i)
            if (lines[i].find('7') != std::string::npos) {
                expected = i;
                return;
            }
    };
    page_down();
    find_seven();
    page_down();
    find_seven();
    page_down();

    const std::string ctrl_cs = "\003\003\003", find = "/7\r\r";
    tmux.paste(ctrl_cs + find + ctrl_cs + find + ctrl_cs);
    EXPECT_TRUE(tmux.wait_for(" " + std::to_string(expected) + of_all, 0));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, TerminalDrawing, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

// Both programs in terminals of many sizes under tmux: the screen is the
// terminal's own, every row and column of it used and nothing drawn outside
// it; a larger terminal than the browser can lay out shows the largest
// screen it can at the top left; sizes too small, or a card that cannot
// show them, are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/terminal_script.h"
#include "tests/support/tmux_session.h"

namespace {

// Starts a program in a tmux pane of a chosen size, then either measures the screen it draws or
// checks that it ends with a refusal. Each test walks a table, turning a row into a command()
// line, a session and a call of expect_screen() or expect_refusal(). The measuring needs
// lines.txt, which SetUp() writes into the directory the command runs in. Its line count must stay
// above the rows of the tallest screen, now 150, or End would not bring the last line to the
// bottom row.
constexpr int text_lines = 300;

class TerminalSizes : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
        std::string text;
        for (int i = 1; i <= text_lines; ++i)
            text += "line " + std::to_string(i) + "\n";
        write_file(dir_ + "/lines.txt", text);
    }
    std::string command(const char* program, const std::string& settings, const std::string& args)
    {
        const std::string sample = shell_quoted(std::string(ZJ_SOURCE_DIR) + "/examples/sample.bin") + "@0";
        return "cd " + shell_quoted(dir_) + " && export LANG=C.UTF-8 " + settings + " && " +
               shell_quoted(program_path(program)) + " " + args + " " + sample +
               " 2>&1; echo EXIT=$?; sleep 60";
    }
    // The browser's screen is columns by rows at the top left of the
    // terminal: its title reaches the last column, and the last line of a
    // long text panel, brought up by End, stands on its last row.
    void expect_screen(TmuxSession& tmux, int columns, int rows, const std::string& what)
    {
        ASSERT_TRUE(tmux.wait_for("members of main", 0)) << what;
        EXPECT_TRUE(tmux.wait_until([&] { return static_cast<int>(tmux.row(0).size()) == columns; }))
            << what << ": " << tmux.row(0);
        tmux.keys("M-v");
        ASSERT_TRUE(tmux.wait_for("filename:", 2)) << what;
        tmux.type("lines.txt");
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for("line 1", 3)) << what;
        tmux.keys("End");
        EXPECT_TRUE(tmux.wait_for_row(rows - 1, "line " + std::to_string(text_lines))) << what;
        EXPECT_EQ(tmux.row(rows - 2), "line " + std::to_string(text_lines - 1)) << what;
        tmux.keys("M-x");
        ASSERT_TRUE(tmux.wait_for("exit: yes no", 2)) << what;
        tmux.keys("Enter");
        EXPECT_TRUE(tmux.wait_for("EXIT=0")) << what;
    }
    void expect_refusal(TmuxSession& tmux, const std::string& message, const std::string& what)
    {
        if (!message.empty()) {
            EXPECT_TRUE(tmux.wait_for(message)) << what;
        }
        EXPECT_TRUE(tmux.wait_for("can't initialise screen")) << what;
        EXPECT_TRUE(tmux.wait_for("EXIT=1")) << what;
    }
    // The program under a shell line that records the terminal's settings
    // before and after it.
    std::string recorded(const char* program, const std::string& args)
    {
        return terminal_script(dir_, shell_quoted(program_path(program)) + " " + args + " " + sample_argument());
    }
    // The screen once it has stopped changing: a draw may be caught half
    // done.
    static std::vector<std::string> settled_screen(TmuxSession& tmux) { return tmux.settled_screen(); }
    // Whether shown is screen (columns by rows) at the top left, cut to the
    // terminal where it is smaller, and nothing beside or below it.
    static bool is_top_left_of(const std::vector<std::string>& shown, const std::vector<std::string>& screen,
                               int columns, int rows)
    {
        if (shown.empty())
            return false;
        for (int r = 0; r < static_cast<int>(shown.size()); ++r) {
            std::string expected = r < rows && r < static_cast<int>(screen.size()) ? screen[r] : "";
            expected = expected.substr(0, static_cast<std::size_t>(columns));
            while (!expected.empty() && expected.back() == ' ')
                expected.pop_back();
            if (shown[r] != expected)
                return false;
        }
        return true;
    }
    // Whether the cursor, shown or hidden, stands within columns and rows;
    // where it stands goes to at.
    static bool cursor_is_within(TmuxSession& tmux, int columns, int rows, std::string* at)
    {
        *at = tmux.pane_format("#{cursor_x} #{cursor_y}");
        int x = -1, y = -1;
        return std::sscanf(at->c_str(), "%d %d", &x, &y) == 2 && x >= 0 && x < columns && y >= 0 && y < rows;
    }
    // The terminal comes to show screen (columns by rows) at its top left,
    // cut to the terminal where it is smaller, and nothing beside or below
    // it, and, with cursor_too, the cursor within it; false, with what
    // differs, when it does not in time.
    static ::testing::AssertionResult shows_at_top_left(TmuxSession& tmux, const std::vector<std::string>& screen,
                                                        int columns, int rows, bool cursor_too = false)
    {
        std::vector<std::string> shown;
        std::string at;
        if (tmux.wait_until([&] {
                shown = tmux.screen();
                return is_top_left_of(shown, screen, columns, rows) &&
                       (!cursor_too || cursor_is_within(tmux, columns, rows, &at));
            }))
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure();
        if (is_top_left_of(shown, screen, columns, rows))
            return failure << "the cursor stands at " << at;
        failure << "the terminal shows:\n";
        for (const std::string& line : shown)
            failure << "| " << line << "\n";
        return failure;
    }
    static std::string size_of(TmuxSession& tmux) { return tmux.pane_format("#{window_width}x#{window_height}"); }
    // The cursor, shown or hidden, comes to stand within the screen's
    // columns and rows.
    static void expect_cursor_within(TmuxSession& tmux, int columns, int rows, const std::string& what)
    {
        std::string at;
        EXPECT_TRUE(tmux.wait_until([&] { return cursor_is_within(tmux, columns, rows, &at); }))
            << what << ": cursor at " << at;
    }
    std::string dir_;
};

const char* const programs[] = {"zj_dos32", "ZJ_OS2"};

TEST_F(TerminalSizes, EveryTerminalTheBrowserCanLayOutIsUsedExactly)
{
    // The first and last cases are the limits themselves, 40 by 6 and 132 by 150; the refused
    // sizes in the next test start one step beyond them.
    const struct { int columns, rows; } cases[] = {{40, 6}, {80, 24}, {80, 25}, {100, 30}, {132, 150}};
    for (const char* program : programs)
        for (const auto& c : cases) {
            const std::string what =
                std::string(program) + " " + std::to_string(c.columns) + "x" + std::to_string(c.rows);
            TmuxSession tmux("sizes", c.columns, c.rows, command(program, "", ""));
            expect_screen(tmux, c.columns, c.rows, what);
        }
}

TEST_F(TerminalSizes, TerminalsTooSmallAreRefused)
{
    const struct { int columns, rows; } cases[] = {{39, 25}, {80, 5}, {39, 200}, {300, 5}};
    for (const char* program : programs)
        for (const auto& c : cases) {
            const std::string what =
                std::string(program) + " " + std::to_string(c.columns) + "x" + std::to_string(c.rows);
            TmuxSession tmux("sizes_refused", c.columns, c.rows, command(program, "", ""));
            expect_refusal(tmux, "", what);
        }
}

// A terminal wider than 132 columns or taller than 150 rows shows the
// screen a terminal of the largest size within those would show, at its top
// left, the rest blank; -w and -h still choose within it. Quitting gives the
// terminal back as it was.
TEST_F(TerminalSizes, LargerTerminalsShowTheLargestScreenAtTheTopLeft)
{
    const struct { int columns, rows; const char* args; int screen_columns, screen_rows; } cases[] = {
        {200, 50, "", 132, 50}, {300, 200, "", 132, 150}, {200, 50, "-w 100 -h 30", 100, 30},
        {133, 40, "", 132, 40}, {100, 151, "", 100, 150}, {300, 60, "-w 132", 132, 60},
    };
    for (const char* program : programs)
        for (const auto& c : cases) {
            const std::string what = std::string(program) + " in " + std::to_string(c.columns) + "x" +
                                     std::to_string(c.rows) + " " + c.args;
            std::vector<std::string> fitting;
            {
                TmuxSession exact("sizes_exact", c.screen_columns, c.screen_rows, command(program, "", c.args));
                ASSERT_TRUE(exact.wait_for("members of main", 0)) << what;
                fitting = settled_screen(exact);
            }
            TmuxSession tmux("sizes_large", c.columns, c.rows, recorded(program, c.args));
            ASSERT_EQ(size_of(tmux), std::to_string(c.columns) + "x" + std::to_string(c.rows)) << what;
            ASSERT_TRUE(tmux.wait_for("members of main", 0)) << what;
            EXPECT_TRUE(shows_at_top_left(tmux, fitting, c.screen_columns, c.screen_rows)) << what;
            // The key help line and the status at the title's end are whole.
            EXPECT_FALSE(tmux.row(1).empty()) << what;
            EXPECT_EQ(tmux.row(1), fitting[1]) << what;
            expect_cursor_within(tmux, c.screen_columns, c.screen_rows, what);
            expect_screen(tmux, c.screen_columns, c.screen_rows, what);
            EXPECT_EQ(tmux.row(0), "MARK-BEFORE") << what;
            EXPECT_EQ(tmux.row(1), "EXIT=0") << what;
            EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after")) << what;
        }
}

// The screen keeps its size while the terminal changes its own: larger, it
// stays at the top left; smaller, its top left shows; back, all of it. tmux
// changes its own grid at once but tells the program some time later, and
// on a shrink keeps the cursor's row in view by dropping rows at the top:
// what the program draws at the new size is what is waited for.
TEST_F(TerminalSizes, ResizingTheTerminalKeepsTheScreensSize)
{
    const int columns = 132, rows = 50;
    for (const char* program : programs) {
        const std::string what = program;
        TmuxSession tmux("sizes_resized", 200, rows, recorded(program, ""));
        ASSERT_TRUE(tmux.wait_for("members of main", 0)) << what;
        const std::vector<std::string> screen = settled_screen(tmux);
        ASSERT_EQ(static_cast<int>(screen[0].size()), columns) << what;
        const struct { int columns, rows; } sizes[] = {{300, 200}, {100, 30}, {200, rows}};
        for (const auto& size : sizes) {
            const std::string in = what + " resized to " + std::to_string(size.columns) + "x" +
                                   std::to_string(size.rows);
            tmux.resize(size.columns, size.rows);
            ASSERT_EQ(size_of(tmux), std::to_string(size.columns) + "x" + std::to_string(size.rows)) << in;
            EXPECT_TRUE(
                shows_at_top_left(tmux, screen, std::min(columns, size.columns), std::min(rows, size.rows), true))
                << in;
        }
        expect_screen(tmux, columns, rows, what);
        EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after")) << what;
    }
}

// A size asked for with -w and -h is given when the terminal can show it.
TEST_F(TerminalSizes, AskedSizesAreJudgedAgainstTheTerminal)
{
    // A dimension that is not asked for comes from the terminal: in 100 by 30, "-w 60" gives 60 by
    // 30 and "-h 6" gives 100 by 6. The zeros in refused cases are not read. "-w 101" and "-h 31"
    // are one more than the terminal has, while "-w 39" and "-h 5" would fit it but fall below the
    // browser's own limits.
    const struct { const char* args; int columns, rows; bool starts; } cases[] = {
        {"-w 80 -h 25", 80, 25, true}, {"-w 60", 60, 30, true},  {"-h 6", 100, 6, true},
        {"-w 101", 0, 0, false},       {"-h 31", 0, 0, false},   {"-w 132 -h 60", 0, 0, false},
        {"-w 39", 0, 0, false},        {"-h 5", 0, 0, false},
    };
    for (const char* program : programs)
        for (const auto& c : cases) {
            const std::string what = std::string(program) + " in 100x30 " + c.args;
            TmuxSession tmux("sizes_asked", 100, 30, command(program, "", c.args));
            if (c.starts)
                expect_screen(tmux, c.columns, c.rows, what);
            else
                expect_refusal(tmux, "", what);
        }
}

// A card named by ZJ_PC_ADAPTER keeps its own modes: the largest that fits
// the terminal, or none.
TEST_F(TerminalSizes, ANamedCardShowsOnlyModesThatFit)
{
    // The first size is the terminal's, the second the screen expected in it. The screen may be
    // smaller: cga stays at 80 by 25 in a terminal of 100 by 30, and vga drops to 21 rows when 24
    // are too few for 25. For the user card, the 100 and 40 in the setting are the size expected.
    const struct { const char* settings; int columns, rows; const char* args; int screen_columns, screen_rows; }
        cases[] = {
            {"ZJ_PC_ADAPTER=cga", 80, 25, "", 80, 25},
            {"ZJ_PC_ADAPTER=cga", 100, 30, "", 80, 25},
            {"ZJ_PC_ADAPTER=vga", 80, 24, "", 80, 21},
            {"ZJ_PC_ADAPTER=vga", 100, 60, "-h 50", 80, 50},
            {"ZJ_PC_ADAPTER=tseng", 132, 60, "", 132, 60},
            {"ZJ_PC_ADAPTER=mono", 90, 30, "", 80, 25},
            {"ZJ_PC_ADAPTER=user VQ_VSUPP_USER=0x55,100,40,0xB800", 110, 45, "", 100, 40},
        };
    for (const auto& c : cases) {
        const std::string what = std::string(c.settings) + " in " + std::to_string(c.columns) + "x" +
                                 std::to_string(c.rows) + " " + c.args;
        TmuxSession tmux("sizes_card", c.columns, c.rows, command("zj_dos32", c.settings, c.args));
        expect_screen(tmux, c.screen_columns, c.screen_rows, what);
    }
}

TEST_F(TerminalSizes, ACardThatCannotShowTheScreenOrAnUnknownCardIsRefused)
{
    // One row too few is enough to refuse ega and mono in 80 by 24, where vga still starts with
    // its 21 rows. The size in a message is the terminal's, so it must change together with the
    // case's columns and rows.
    const struct { const char* settings; int columns, rows; const char* args; const char* message; } cases[] = {
        {"ZJ_PC_ADAPTER=cga", 40, 6, "", ""},
        {"ZJ_PC_ADAPTER=cga", 79, 24, "", "no text mode of the cga adapter fits in 79x24"},
        {"ZJ_PC_ADAPTER=ega", 80, 24, "", "no text mode of the ega adapter fits in 80x24"},
        {"ZJ_PC_ADAPTER=mono", 80, 24, "", "no text mode of the mono adapter fits in 80x24"},
        // The card has 80 by 50, which the terminal cannot show.
        {"ZJ_PC_ADAPTER=vga", 80, 25, "-h 50", ""},
        {"ZJ_PC_ADAPTER=hercules", 80, 25, "", "unknown video adapter \"hercules\" in ZJ_PC_ADAPTER"},
        {"ZJ_PC_ADAPTER=user", 80, 25, "", "ZJ_PC_ADAPTER=user needs a mode in VQ_VSUPP_USER"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.settings) + " in " + std::to_string(c.columns) + "x" +
                                 std::to_string(c.rows) + " " + c.args;
        TmuxSession tmux("sizes_card_refused", c.columns, c.rows, command("zj_dos32", c.settings, c.args));
        expect_refusal(tmux, c.message, what);
    }
}

}  // namespace

// Both programs in terminals of many sizes under tmux: the screen is the
// terminal's own, every row and column of it used and nothing drawn outside
// it; sizes the browser cannot lay out, or a card that cannot show them,
// are refused.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace {

// Starts a program in a tmux pane of a chosen size, then either measures the screen it draws or
// checks that it ends with a refusal. Each test walks a table, turning a row into a command()
// line, a session and a call of expect_screen() or expect_refusal(). The measuring needs
// lines.txt, which SetUp() writes into the directory the command runs in. Its line count must stay
// above the rows of the tallest screen, now 150, or End would not bring the last line to the
// bottom row.
constexpr int text_lines = 300;

// Not parameterised by program: the card tests run zj_dos32 alone, and the others loop over
// programs themselves.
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
    // Settings and args are left unquoted so that the shell splits them: one string can export two
    // variables or carry "-w 80 -h 25" as four words. The echo stands after a semicolon and so
    // reports failures too, and the sleep keeps the pane alive long enough to be read after the
    // program has ended.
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
        // size() counts bytes, so this equals the columns only while the title row is made of
        // single-byte characters.
        EXPECT_EQ(static_cast<int>(tmux.row(0).size()), columns) << what << ": " << tmux.row(0);
        tmux.keys("M-v");
        ASSERT_TRUE(tmux.wait_for("filename:", 2)) << what;
        tmux.type("lines.txt");
        tmux.keys("Enter");
        // The panel has to be up before End is sent, or the key could reach the prompt instead.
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
        // An empty message means that only the general refusal and the exit code are checked.
        if (!message.empty()) {
            EXPECT_TRUE(tmux.wait_for(message)) << what;
        }
        EXPECT_TRUE(tmux.wait_for("can't initialise screen")) << what;
        EXPECT_TRUE(tmux.wait_for("EXIT=1")) << what;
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

TEST_F(TerminalSizes, TerminalsTooSmallOrTooLargeAreRefused)
{
    // The first four cases break one limit each, by a single column or row: 39 and 133 columns, 5
    // and 151 rows. The other dimension stays within its range, so neither check can hide behind
    // the other.
    const struct { int columns, rows; } cases[] = {{39, 25}, {80, 5}, {133, 40}, {100, 151}, {300, 60}};
    for (const char* program : programs)
        for (const auto& c : cases) {
            const std::string what =
                std::string(program) + " " + std::to_string(c.columns) + "x" + std::to_string(c.rows);
            TmuxSession tmux("sizes_refused", c.columns, c.rows, command(program, "", ""));
            expect_refusal(tmux, "", what);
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

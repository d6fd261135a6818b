/*
 * Feeds key codes to a Panel, then checks its cursor, top line, scroll column, reported text and
 * what an in-memory console ends up showing. One fixture looks at positions without opening a
 * console, one draws on a tiny screen, and one answers prompts from a key queue that must be
 * filled before the key that asks. Screen size, colour scheme, skip_line_redraw,
 * keep_going_on_error and the print file name are globals, so the fixtures set or restore the ones
 * they depend on. In the movement tables a key starts from where the one before it left the panel,
 * so the order of the rows matters.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "browser/browser_settings.h"
#include "browser/colour_schemes.h"
#include "browser/line.h"
#include "browser/line_mem_section.h"
#include "browser/panel.h"
#include "browser/print_file.h"
#include "browser_fixture.h"
#include "foundation/console.h"
#include "foundation/number.h"
#include "tests/support/memory_console.h"
#include "tests/support/run_program.h"

namespace {

// 80 columns and 25 rows: 22 line rows.
class PanelKeys : public ::testing::Test {
protected:
    // No console is opened here, so the screen size goes straight into the globals. Three of the
    // 25 rows are not line rows, which gives the page size of 22 behind the numbers below.
    void SetUp() override
    {
        memory_console::reset(80, 25);
        console_columns = 80;
        console_rows = 25;
        skip_line_redraw = 0;
    }
    void fill(int n)
    {
        for (int i = 0; i < n; ++i)
            p.append_line(new LineText(std::to_string(i).c_str()));
    }
    Panel p;
};

TEST_F(PanelKeys, EmptyPanelCounterAndKeys)
{
    // The counter holds the current line, the number of lines, the session and the depth plus one.
    // A dash stands in for the current line when there is none.
    EXPECT_EQ(std::string(p.counter_text().text()), " -/0 0   1");
    EXPECT_EQ(p.current, -1);
    for (int key : {key::pgup, key::pgdn, key::home, key::end, 0x17, 0x1A, 0x8400, 0x7600}) {
        // Cleared for each key, so the 1 expected below must come from that key and not from the
        // one before.
        skip_line_redraw = 0;
        EXPECT_EQ(p.handle_key(key), 1);
        EXPECT_EQ(skip_line_redraw, 1);
        EXPECT_EQ(p.current, -1);
    }
    EXPECT_EQ(std::string(p.key_help().text()), "q, p, f, i,x, S, r,R, A,O,L,I, @");
}

TEST_F(PanelKeys, MovementKeepsCursorAndWindowInRange)
{
    fill(100);
    // The largest top is 100 - 22 = 78. Page keys move cursor and window by 22 together, and each
    // is then limited on its own: from 71/66 a page down gives 93 and 88, and 88 is cut to 78. The
    // next page down would reach 115, which is cut to 99. 0x8400 and 0x7600 move the cursor by
    // five lines, while 0x17 and 0x1A move the window by one and leave a cursor that is still
    // visible alone.
    struct Step {
        int key;
        int current, top;
    } steps[] = {
        {key::end, 99, 78},  {key::pgup, 77, 56}, {0x8400, 72, 56},  {key::home, 0, 0},
        {0x7600, 5, 0},      {key::pgdn, 27, 22}, {0x17, 27, 21},    {0x1A, 27, 22},
        {key::pgdn, 49, 44}, {key::pgdn, 71, 66}, {key::pgdn, 93, 78}, {key::pgdn, 99, 78},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(p.handle_key(s.key), 1);
        EXPECT_EQ(p.current, s.current) << std::hex << s.key;
        EXPECT_EQ(p.top, s.top) << std::hex << s.key;
    }
    EXPECT_EQ(std::string(p.counter_text().text()), "99/100 0   1");
}

TEST_F(PanelKeys, WindowDragsTheCursor)
{
    fill(100);
    p.set_current(21);
    EXPECT_EQ(p.top, 0);
    p.handle_key(0x1A);  // Ctrl-Z
    EXPECT_EQ(p.top, 1);
    p.set_current(22);
    p.handle_key(0x17);  // Ctrl-W: the cursor on the last row moves up
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.current, 21);
    // A cursor set below the window lands on its last row: 50 - 21 = 29.
    p.set_current(50);
    EXPECT_EQ(p.top, 29);
}

TEST_F(PanelKeys, EndOnAShortPanelKeepsTopAtZero)
{
    fill(5);
    // Five lines less 22 rows would put top at -17, so it has to be held at zero.
    p.handle_key(key::end);
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.current, 4);
}

TEST_F(PanelKeys, HorizontalScrollStaysWithin500Columns)
{
    fill(1);
    // The column ends at 500 - 80 = 420. The arrows move by 8 and 0x06 and 0x01 by half the width,
    // 40, so 0x01 takes 48 to 8 and then stops at 0 instead of going to -32.
    struct Step {
        int key;
        int column;
    } steps[] = {{0x7400, 420}, {key::right, 420}, {0x7300, 0}, {key::left, 0}, {0x06, 40},
                 {key::right, 48}, {0x01, 8}, {0x01, 0}, {0x04, 8}, {0x13, 0}};
    for (const Step& s : steps) {
        p.handle_key(s.key);
        EXPECT_EQ(p.scroll_column, s.column) << std::hex << s.key;
    }
}

TEST_F(PanelKeys, LineTakesKeysFirstAndClonesAreDeep)
{
    fill(3);
    p.depth = 2;
    p.session = 4;
    // The panel reports the key as handled because its current line took it and tagged itself. 'Q'
    // is taken by neither, which gives 0.
    EXPECT_EQ(p.handle_key(key::alt_t), 1);
    EXPECT_EQ(p.lines.first()->tag, 1);
    EXPECT_EQ(p.handle_key('Q'), 0);
    p.set_current(2);
    Panel* copy = p.clone();
    // The copy has line objects of its own but carries over their tags, the cursor, the session
    // and the depth. The caller owns the copy and deletes it.
    EXPECT_NE(copy->lines.first(), p.lines.first());
    EXPECT_EQ(copy->lines.first()->tag, 1);
    EXPECT_EQ(std::string(copy->counter_text().text()), "2/3 4   3");
    // Esc joins the help at depth 2, whereas at depth 0 it is left out.
    EXPECT_EQ(std::string(copy->key_help().text()), "q, Esc, p, f, i,x, S, r,R, A,O,L,I, @");
    delete copy;
}

// A 40 x 8 screen: five line rows.
class PanelDrawing : public ::testing::Test {
protected:
    // The scheme is fixed because the tests compare raw attribute bytes. The console is opened
    // after the reset so that it starts on the 40 x 8 screen.
    void SetUp() override
    {
        memory_console::reset(40, 8);
        ASSERT_EQ(console_open(0, 40, 8), 1);
        colour_scheme = 0;
    }
    void TearDown() override { console_close(); }

    // A panel whose title is fixed.
    struct Titled : Panel {
        String title() const override { return String("members of x at 0x00000010"); }
    };
    void fill(int n)
    {
        for (int i = 0; i < n; ++i)
            p.append_line(new LineText(("line " + std::to_string(i)).c_str()));
    }
    Titled p;
};

TEST_F(PanelDrawing, TitleAndHelpRows)
{
    fill(12);
    p.session = 3;
    p.draw_title_row();
    p.draw_help_row();
    // The title takes 26 columns and the counter the last 10 of the 40, which leaves four blanks
    // between them. With the long suffix those four columns show " and" instead.
    EXPECT_EQ(memory_console::row_text(0), "members of x at 0x00000010    0/12 3   1");
    EXPECT_EQ(memory_console::attribute_at(0, 0), 0x4E);
    EXPECT_EQ(memory_console::row_trimmed(1), "q, p, f, i,x, S, r,R, A,O,L,I, @");
    p.title_suffix = " and a suffix that runs past the edge";
    p.draw_title_row();
    // The counter is written over the end of a long title.
    EXPECT_EQ(memory_console::row_text(0), "members of x at 0x00000010 and0/12 3   1");
}

TEST_F(PanelDrawing, LinesCursorTagsAndScroll)
{
    fill(12);
    p.lines.nth(1)->tag = 1;
    p.draw_lines();
    EXPECT_EQ(memory_console::row_trimmed(3), "line 0");
    EXPECT_EQ(memory_console::attribute_at(0, 3), 0x17);
    EXPECT_EQ(memory_console::attribute_at(0, 4), 0x07);
    EXPECT_EQ(memory_console::row_text(4).substr(37), " T ");
    EXPECT_EQ(memory_console::attribute_at(38, 4), 0x0E);
    EXPECT_EQ(memory_console::row_trimmed(7), "line 4");
    p.scroll_column = 5;
    p.draw_lines();
    EXPECT_EQ(memory_console::row_trimmed(3), "0");
    p.scroll_column = 6;
    p.draw_lines();
    EXPECT_EQ(memory_console::row_trimmed(3), "");
    EXPECT_EQ(memory_console::row_text(4).substr(37), " T ");
}

TEST_F(PanelDrawing, UpAndDownRedrawOnlyWhatMoves)
{
    fill(12);
    p.draw_lines();
    // Four steps bring the cursor to the last of the five rows without scrolling. There is no
    // draw_lines call from here on, so the rows checked below were drawn by the keys themselves.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.handle_key(key::down), 1);
    EXPECT_EQ(p.current, 4);
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(memory_console::attribute_at(0, 7), 0x17);
    EXPECT_EQ(memory_console::attribute_at(0, 6), 0x07);
    p.handle_key(key::down);
    EXPECT_EQ(p.top, 1);
    EXPECT_EQ(memory_console::row_trimmed(7), "line 5");
    EXPECT_EQ(memory_console::row_trimmed(3), "line 1");
    for (int i = 0; i < 5; ++i)
        p.handle_key(key::up);
    EXPECT_EQ(p.current, 0);
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(memory_console::row_trimmed(3), "line 0");
    skip_line_redraw = 0;
    p.handle_key(key::up);
    EXPECT_EQ(skip_line_redraw, 1);
    EXPECT_EQ(p.current, 0);
}

// Lines that count the 'k's they are given and take them unless refusing.
struct CountingLine : Line {
    // The counter belongs to the fixture. A clone copies the pointer, so it counts into the same
    // place.
    CountingLine(int* given_, bool refuses_) : given(given_), refuses(refuses_) {}
    CountingLine* clone() const override { return new CountingLine(*this); }
    String text() const override { return String("counting"); }
    int handle_key(std::int32_t key) override
    {
        if (key != 'k')
            return 0;
        // Counted before the refusal is decided, so a line that refuses the key still shows that
        // it was offered.
        ++*given;
        // As a line that redraws its own row does.
        skip_line_redraw = 1;
        return !refuses;
    }
    int* given;
    bool refuses;
};

// The prompting keys, answered through the console's key queue.
class PanelPrompts : public ::testing::Test {
protected:
    void SetUp() override
    {
        memory_console::reset(80, 25);
        ASSERT_EQ(console_open(0, 80, 25), 1);
        skip_line_redraw = 0;
        keep_going_on_error = 0;
    }
    // These settings outlive the test object, so they are put back for whatever test runs next.
    void TearDown() override
    {
        keep_going_on_error = 0;
        set_print_file_name("zj.log");
        console_close();
    }
    void fill(int n, int refusing = -1) { fill(p, n, refusing); }
    // The lines keep pointers into given. A later call resets the counts and may move the storage,
    // so lines from an earlier call must no longer be given keys by then.
    void fill(Panel& target, int n, int refusing)
    {
        given.assign(n, 0);
        for (int i = 0; i < n; ++i)
            target.append_line(new CountingLine(&given[i], i == refusing));
    }
    // Queues one prompt's answer with its Enter. Several answers are read in the order they were
    // queued.
    void answer(const char* text)
    {
        memory_console::push_text(text);
        memory_console::push_key(key::enter);
    }
    std::string message() { return memory_console::row_trimmed(2); }
    std::vector<int> given;
    Panel p;
};

TEST_F(PanelPrompts, GotoLineEvaluatesTheAnswer)
{
    fill(100);
    // A blank answer and "100" both ask for a line past the end and stop at 99. "0" comes before
    // the blank answer so that reaching 99 needs a real move.
    struct Case {
        const char* answer;
        int current;
    } cases[] = {{"0x10", 16}, {"3 + 4", 7}, {"0", 0}, {"", 99}, {"  ", 99}, {"100", 99}, {"99", 99},
                 {"5", 5}};
    for (const Case& c : cases) {
        answer(c.answer);
        EXPECT_EQ(p.handle_key(0x2200), 1);
        EXPECT_EQ(p.current, c.current) << c.answer;
        EXPECT_LE(p.top, p.current);
        EXPECT_LT(p.current, p.top + 22);
    }
    if (number_bits == 64) {
        // Only the low 32 bits count.
        answer("0x100000002");
        p.handle_key(0x2200);
        EXPECT_EQ(p.current, 2);
    }
    EXPECT_EQ(std::accumulate(given.begin(), given.end(), 0), 0);
}

TEST_F(PanelPrompts, GotoLineBlankMeansLine65536)
{
    // More than 65536 lines are needed here, or the limit at the last line would hide the default.
    fill(70000);
    answer("");
    p.handle_key(0x2200);
    EXPECT_EQ(p.current, 65536);
    EXPECT_EQ(p.top, 65536 - 21);
}

TEST_F(PanelPrompts, GotoLineLeftOrFailingChangesNothing)
{
    fill(10);
    p.set_current(4);
    memory_console::push_key(key::esc);
    skip_line_redraw = 0;
    EXPECT_EQ(p.handle_key(0x2200), 1);
    EXPECT_EQ(message(), "aborted");
    EXPECT_EQ(skip_line_redraw, 1);
    answer("1 +");
    skip_line_redraw = 0;
    EXPECT_EQ(p.handle_key(0x2200), 1);
    EXPECT_EQ(skip_line_redraw, 1);
    EXPECT_EQ(p.current, 4);
    // The queue has been used up by now, so a prompt on the empty panel would count as an empty
    // read. Both keys must return as handled without asking anything.
    Panel empty;
    EXPECT_EQ(empty.handle_key(0x2200), 1);
    EXPECT_EQ(empty.handle_key(0x0C), 1);
    EXPECT_EQ(memory_console::empty_reads(), 0);
    EXPECT_EQ(empty.current, -1);
}

TEST_F(PanelPrompts, RepeatGivesTheKeyToARunOfLines)
{
    struct Case {
        const char* count;
        int start, refusing, keep_going;
        int given_first, given_last;  // lines that got the key
        int current, top;
        const char* message;
    } cases[] = {
        {"3", 5, -1, 0, 5, 7, 8, 0, "done lines"},
        {"1 + 2", 5, 6, 0, 5, 6, 6, 0, "not understood"},
        {"3", 5, 6, 1, 5, 7, 8, 0, "done lines"},
        {"", 95, -1, 0, 95, 99, 99, 78, "stopped at last line"},
        {"0", 10, -1, 0, 10, 99, 99, 78, "stopped at last line"},
        {"40", 0, -1, 0, 0, 39, 40, 19, "done lines"},
    };
    // Static so that the hook can use it without a capture. It holds the message row as it was
    // when 'k' was read, before later messages replace it.
    static std::string asked;
    memory_console::set_key_hook([](std::int32_t code) {
        if (code == 'k')
            asked = memory_console::row_trimmed(2);
    });
    for (const Case& c : cases) {
        Panel q;
        fill(q, 100, c.refusing);
        keep_going_on_error = c.keep_going;
        q.set_current(c.start);
        answer(c.count);
        memory_console::push_key('k');
        asked.clear();
        EXPECT_EQ(q.handle_key(0x0C), 1);
        EXPECT_EQ(asked, "keypress ...");
        // Checks all the counts, so a line served twice fails as surely as one left out.
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(given[i], i >= c.given_first && i <= c.given_last) << c.count << " line " << i;
        EXPECT_EQ(q.current, c.current) << c.count;
        EXPECT_EQ(q.top, c.top) << c.count;
        EXPECT_EQ(message(), c.message) << c.count;
        // Each line served set this to 1, so the repeat must clear it again or its new cursor and
        // window would not be drawn.
        EXPECT_EQ(skip_line_redraw, 0) << c.count;
    }
    memory_console::set_key_hook(nullptr);
}

TEST_F(PanelPrompts, RepeatLeftAtTheKeyDoesNothing)
{
    fill(10);
    answer("3");
    memory_console::push_key(key::esc);
    EXPECT_EQ(p.handle_key(0x0C), 1);
    EXPECT_EQ(message(), "aborted");
    EXPECT_EQ(std::accumulate(given.begin(), given.end(), 0), 0);
    EXPECT_EQ(p.current, 0);
}

TEST_F(PanelPrompts, PrintNamesTheFileForLaterAppends)
{
    const std::string dir = make_scratch_dir();
    const std::string path = dir + "/named.log";
    p.append_line(new LineText("one"));
    // One printed block: a rule of three signs, two blanks and 494 more signs, then the line's
    // text.
    const std::string block = "\n===  " + std::string(494, '=') + "\n\none\n";
    // Right picks "no": a new file.
    answer(path.c_str());
    memory_console::push_keys({key::right, key::enter});
    skip_line_redraw = 0;
    EXPECT_EQ(p.handle_key('p'), 1);
    EXPECT_EQ(skip_line_redraw, 1);
    EXPECT_EQ(message(), "wrote ok");
    EXPECT_STREQ(print_file_name, path.c_str());
    // No answer is queued, because 0x10 appends to the file just named without asking.
    EXPECT_EQ(p.handle_key(0x10), 1);
    EXPECT_EQ(message(), "appended ok");
    answer(path.c_str());
    // Enter alone accepts the offered "yes", which appends. Together with the new file and the
    // first append that makes the three blocks read back below.
    memory_console::push_key(key::enter);
    EXPECT_EQ(p.handle_key('p'), 1);
    EXPECT_EQ(message(), "appended ok");
    EXPECT_EQ(read_file(path), block + block + block);
    // Leaving either question keeps the name.
    answer((dir + "/other.log").c_str());
    memory_console::push_key(key::esc);
    EXPECT_EQ(p.handle_key('p'), 1);
    EXPECT_EQ(message(), "aborted");
    memory_console::push_key(key::esc);
    EXPECT_EQ(p.handle_key('p'), 1);
    EXPECT_EQ(message(), "aborted");
    EXPECT_STREQ(print_file_name, path.c_str());
    // A name that cannot be created still becomes the print file's name.
    const std::string missing = dir + "/no/such.log";
    answer(missing.c_str());
    memory_console::push_keys({key::right, key::enter});
    p.handle_key('p');
    EXPECT_EQ(message(), "can't create file");
    EXPECT_STREQ(print_file_name, missing.c_str());
    p.handle_key(0x10);
    EXPECT_EQ(message(), "can't open file");
}
TEST(LineMemSectionText, NamesTheSectionAndItsChanges)
{
    BytesSection s(0, {1, 2});
    LineMemSection line(&s);
    EXPECT_EQ(std::string(line.text().text()), "bytes");
    EXPECT_EQ(std::string(line.key_help().text()), ", W, o");
}

}  // namespace

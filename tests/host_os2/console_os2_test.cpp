// The OS/2 console cell by cell on a test session of the video and keyboard
// stand-ins.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "host/os2/console_os2.h"
#include "platform/os2_kbd.h"
#include "platform/os2_session.h"
#include "platform/os2_vio.h"
#include "platform/terminal_keys.h"

namespace {

Os2Session& session() { return os2_session(); }

// A cell is two bytes, the character and then its attribute. The offset uses the session's present
// width, so the helper also holds after a change of size.
std::string row_text(int row) {
    std::string text;
    for (int c = 0; c < session().columns; ++c) text += static_cast<char>(session().cells[2 * (row * session().columns + c)]);
    return text;
}

// Blanks at the start stay, so an expected text must include its indent; a blank row gives an
// empty string.
std::string trimmed_row(int row) {
    std::string text = row_text(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

unsigned attribute_at(int column, int row) { return session().cells[2 * (row * session().columns + column) + 1]; }

struct Position {
    int column, row;
    bool operator==(const Position&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Position& p) { return out << "(" << p.column << ", " << p.row << ")"; }

// One position is the console's own record and the other the session's cursor. Tests compare both
// because either could move without the other.
Position output() { return {output_column, output_row}; }
Position cursor() { return {session().cursor_column, session().cursor_row}; }

int count_in_log(const char* name) {
    int n = 0;
    for (const std::string& entry : os2_log()) n += entry == name;
    return n;
}

// The user's screen before the console opens: a line of text in 1Eh at the
// top, the cursor below it as an underline of an 8x14 cell.
void draw_user_screen() {
    const char* text = "C:\\> dir";
    std::vector<unsigned char> cells;
    for (const char* p = text; *p; ++p) {
        cells.push_back(static_cast<unsigned char>(*p));
        cells.push_back(0x1E);
    }
    VioWrtCellStr(cells.data(), static_cast<std::uint16_t>(cells.size()), 0, 0, 0);
    // The service takes the row first, so this is column 5 of row 1, which a Position writes as
    // {5, 1}.
    VioSetCurPos(1, 5, 0);
    VioCursorInfo underline{12, 13, 1, 0};
    VioSetCurType(&underline, 0);
}

class Os2Console : public ::testing::Test {
protected:
    // The screen is drawn before any open, so that a close has something recognisable to bring
    // back. The break signal starts at its default because an open treats an ignored one
    // differently.
    void SetUp() override {
        os2_session_start(80, 25);
        draw_user_screen();
        console_break_flag = 0;
        std::signal(SIGBREAK, SIG_DFL);
    }
    // The console closes first because closing puts back the break handling found at the open;
    // resetting the signals earlier would let that undo the reset.
    void TearDown() override {
        console_close();
        std::signal(SIGBREAK, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
    }
    // Sizes of 0 keep the session's own. The log is cleared afterwards, so a test counts only the
    // calls made once the console is open.
    void open(int columns = 0, int rows = 0) {
        ASSERT_EQ(console_open(0, columns, rows), 1);
        os2_clear_log();
    }
};

TEST_F(Os2Console, OpenTakesOverTheScreenAndKeyboardAndCloseGivesThemBack) {
    ASSERT_EQ(console_open(1, 0, 0), 1);  // flags are not looked at
    EXPECT_EQ(console_columns, 80);
    EXPECT_EQ(console_rows, 25);
    EXPECT_EQ(count_in_log("VioSetMode"), 0);
    for (int r = 0; r < 25; ++r) ASSERT_EQ(trimmed_row(r), "") << r;
    EXPECT_EQ(attribute_at(0, 0), 0x07u);
    EXPECT_EQ(attribute_at(79, 24), 0x07u);
    EXPECT_EQ(cursor(), (Position{0, 0}));
    EXPECT_EQ(session().cursor.start_line, 0);
    EXPECT_EQ(session().cursor.end_line, 13);
    EXPECT_EQ(session().cursor.attribute, 0);
    // Only the echo and the binary or ASCII bits are compared; other bits of the mask may have any
    // value.
    EXPECT_EQ(session().keyboard.mask & (kbd_echo_on | kbd_echo_off | kbd_binary | kbd_ascii),
              kbd_echo_off | kbd_binary);

    console_put_string("zj");
    os2_clear_log();
    console_close();
    // The size never changed, so closing must restore cells and cursor without setting a mode.
    EXPECT_EQ(count_in_log("VioSetMode"), 0);
    EXPECT_EQ(trimmed_row(0), "C:\\> dir");
    EXPECT_EQ(attribute_at(0, 0), 0x1Eu);
    EXPECT_EQ(trimmed_row(1), "");
    EXPECT_EQ(cursor(), (Position{5, 1}));
    EXPECT_EQ(session().cursor.start_line, 12);
    EXPECT_EQ(session().cursor.end_line, 13);
    // The keyboard echoes again, in ASCII mode.
    EXPECT_EQ(session().keyboard.mask & (kbd_echo_on | kbd_echo_off | kbd_binary | kbd_ascii),
              kbd_echo_on | kbd_ascii);
}

TEST_F(Os2Console, AnotherSizeIsSetAtOpenAndTheUserSizeComesBackAtClose) {
    ASSERT_EQ(console_open(0, 132, 60), 1);
    EXPECT_EQ(count_in_log("VioSetMode"), 1);
    EXPECT_EQ(console_columns, 132);
    EXPECT_EQ(console_rows, 60);
    EXPECT_EQ(session().columns, 132);
    EXPECT_EQ(session().rows, 60);
    console_goto(131, 59);
    console_put_char('x');
    // This is the last cell of the screen, number 7,919 counted from 0. The character must stay
    // there, as a scroll would carry it up a row.
    EXPECT_EQ(session().cells[2 * (132 * 60 - 1)], 'x');
    console_close();
    EXPECT_EQ(session().columns, 80);
    EXPECT_EQ(session().rows, 25);
    EXPECT_EQ(trimmed_row(0), "C:\\> dir");
    EXPECT_EQ(cursor(), (Position{5, 1}));
    EXPECT_EQ(session().cursor.start_line, 12);
}

TEST_F(Os2Console, OneSideZeroKeepsThatSideOfTheScreen) {
    ASSERT_EQ(console_open(0, 0, 50), 1);
    EXPECT_EQ(console_columns, 80);
    EXPECT_EQ(console_rows, 50);
}

// An open that fails must leave no trace, whether in the cells, the keyboard, the cursor or the
// break signal, since the close that follows has nothing to undo and makes no call.
TEST_F(Os2Console, ARefusedSizeChangesNothing) {
    std::vector<unsigned char> cells_before = session().cells;
    KbdStatus keyboard_before = session().keyboard;
    EXPECT_EQ(console_open(0, 300, 25), 0);
    EXPECT_EQ(console_is_open, 0);
    EXPECT_EQ(session().cells, cells_before);
    EXPECT_EQ(session().keyboard.mask, keyboard_before.mask);
    EXPECT_EQ(cursor(), (Position{5, 1}));
    struct sigaction now {};
    // With a null new action the call only reads the handler in force.
    sigaction(SIGBREAK, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    os2_clear_log();
    console_close();
    EXPECT_TRUE(os2_log().empty());
}

TEST_F(Os2Console, CloseWhenClosedDoesNothingAndTwiceRestoresOnce) {
    os2_clear_log();
    console_close();
    EXPECT_TRUE(os2_log().empty());
    open();
    console_close();
    const std::uint8_t attribute = 0x07;
    // This text is written between the two closes. A second restore would put the saved screen
    // over it, and row 1 would come back blank.
    VioWrtCharStrAtt("after", 5, 1, 5, &attribute, 0);  // the user's own output
    os2_clear_log();
    console_close();
    EXPECT_TRUE(os2_log().empty());
    EXPECT_EQ(trimmed_row(1), "     after");
}

// The hidden cursor and the attribute 70h belong to the first use and must not show in the second.
// The second open also saves the user's screen anew, at 80 columns, before it changes the size.
TEST_F(Os2Console, ReopeningAfterCloseStartsAfresh) {
    open(132, 60);
    console_set_cursor_type(CURSOR_HIDDEN);
    console_set_attribute(0x70);
    console_close();
    ASSERT_EQ(console_open(0, 132, 60), 1);
    EXPECT_EQ(session().cursor.attribute, 0);
    EXPECT_EQ(session().cursor.start_line, 0);
    EXPECT_EQ(attribute_at(0, 0), 0x07u);
    console_close();
    EXPECT_EQ(session().columns, 80);
    EXPECT_EQ(trimmed_row(0), "C:\\> dir");
}

struct PutCase {
    Position from;
    const char* text;
    Position after;
    int row;               // where the text shows
    const char* row_text;  // that row, trimmed
};

// A text that ends in column 79 leaves the position at the start of the next row. From column 77,
// "abcdef" puts three characters on row 7 and three on row 8, and the position ends in column 3.
TEST_F(Os2Console, PutStringWritesInTheAttributeAndMovesThePosition) {
    const std::string full_row(80, '=');
    const PutCase cases[] = {
        {{0, 3}, "hello", {5, 3}, 3, "hello"},
        {{10, 4}, "", {10, 4}, 4, ""},
        {{0, 5}, full_row.c_str(), {0, 6}, 5, full_row.c_str()},
        {{75, 6}, "12345", {0, 7}, 6, "                                                                           12345"},
        {{77, 7}, "abcdef", {3, 8}, 8, "def"},  // the service wraps the rest
    };
    for (const PutCase& c : cases) {
        open();
        console_set_attribute(0x4E);
        console_goto(c.from.column, c.from.row);
        console_put_string(c.text);
        EXPECT_EQ(output(), c.after) << c.text;
        EXPECT_EQ(cursor(), c.after) << c.text;
        EXPECT_EQ(trimmed_row(c.row), c.row_text) << c.text;
        // An empty string writes no cell, so the one at its position keeps the attribute of the
        // cleared screen.
        if (*c.text) {
            EXPECT_EQ(attribute_at(c.from.column, c.from.row), 0x4Eu) << c.text;
        }
        console_close();
    }
}

TEST_F(Os2Console, PutCharWritesTheLowByteOfItsCode) {
    open();
    console_goto(2, 2);
    console_set_attribute(0x1F7);  // low 8 bits only
    console_put_char(0x1FF);
    EXPECT_EQ(session().cells[2 * (2 * 80 + 2)], 0xFF);
    EXPECT_EQ(attribute_at(2, 2), 0xF7u);
    EXPECT_EQ(output(), (Position{3, 2}));
    // The cell used for blanking follows the attribute: F7h in the high byte and a space, 20h, in
    // the low byte.
    EXPECT_EQ(blank_cell, 0xF720);
}

struct TtyCase {
    Position from;
    int code;
    Position after;
};

// A backspace in column 0 goes to column 79 of the row above. Tabs go to the next multiple of 8,
// so 72 leads to 80, the start of the next row. Code 10 also returns to column 0, while 13 stays
// on its row.
TEST_F(Os2Console, TtyCharMovesAsATerminalWithoutErasingOrScrolling) {
    const TtyCase cases[] = {
        {{5, 3}, 8, {4, 3}},   {{0, 3}, 8, {79, 2}},  {{8, 3}, 9, {16, 3}}, {{3, 3}, 9, {8, 3}},
        {{72, 3}, 9, {0, 4}},  {{5, 3}, 10, {0, 4}},  {{5, 3}, 13, {0, 3}}, {{5, 3}, 'q', {6, 3}},
        {{79, 3}, 'q', {0, 4}},
    };
    for (const TtyCase& c : cases) {
        open();
        console_goto(0, 3);
        console_put_string("0123456789");
        console_goto(c.from.column, c.from.row);
        console_tty_char(c.code);
        EXPECT_EQ(output(), c.after) << c.code << " at " << c.from;
        EXPECT_EQ(cursor(), c.after) << c.code << " at " << c.from;
        std::string expected = "0123456789";
        // Only the letter changes the row. From column 79 the expected text is the ten digits, 69
        // blanks and the q; the moving codes must leave the digits as they are.
        if (c.code == 'q') {
            if (c.from.column < 10) expected[c.from.column] = 'q';
            else expected += std::string(c.from.column - 10, ' ') + "q";
        }
        EXPECT_EQ(trimmed_row(3), expected) << c.code;
        console_close();
    }
}

TEST_F(Os2Console, TtyStringErasesACharacterAsTheLineEditorDoes) {
    open();
    console_goto(0, 2);
    console_put_string("abc");
    // The position goes back from 3 to 2, the blank covers the c and moves it to 3 again, and the
    // last backspace returns it to 2.
    console_tty_string("\b \b");
    EXPECT_EQ(trimmed_row(2), "ab");
    EXPECT_EQ(output(), (Position{2, 2}));
}

// The rows above and below are full, so clearing too much would show in them. The new attribute is
// set after they are written, and it must appear only from column 30 on.
TEST_F(Os2Console, ClearToEndOfLineBlanksTheRestOfTheRowOnly) {
    open();
    for (int r = 2; r <= 4; ++r) {
        console_goto_row(r);
        console_put_string(std::string(80, '#').c_str());
    }
    console_set_attribute(0x30);
    console_goto(30, 3);
    console_clear_to_eol();
    EXPECT_EQ(output(), (Position{30, 3}));
    EXPECT_EQ(trimmed_row(3), std::string(30, '#'));
    EXPECT_EQ(attribute_at(29, 3), 0x07u);
    EXPECT_EQ(attribute_at(30, 3), 0x30u);
    EXPECT_EQ(attribute_at(79, 3), 0x30u);
    EXPECT_EQ(row_text(2), std::string(80, '#'));
    EXPECT_EQ(row_text(4), std::string(80, '#'));
}

TEST_F(Os2Console, ClearScreenFillsEveryCellAndGoesHome) {
    // The size differs from the user's 80x25, so a fill that counted cells by the old size would
    // not match these 480.
    open(40, 12);
    console_goto(5, 5);
    console_put_string("x");
    console_set_attribute(0x17);
    console_clear_screen();
    EXPECT_EQ(output(), (Position{0, 0}));
    EXPECT_EQ(cursor(), (Position{0, 0}));
    for (int r = 0; r < 12; ++r) {
        ASSERT_EQ(row_text(r), std::string(40, ' ')) << r;
        for (int c = 0; c < 40; ++c) ASSERT_EQ(attribute_at(c, r), 0x17u) << c << "," << r;
    }
}

// The column does not matter: an insert from column 7 moves whole rows. The bottom row drops out
// on an insert, and a delete leaves a blank one there, so e does not return.
TEST_F(Os2Console, InsertAndDeleteLineMoveTheRowsBelow) {
    open(20, 5);
    for (int r = 0; r < 5; ++r) {
        console_goto_row(r);
        console_put_string(std::string(1, static_cast<char>('a' + r)).c_str());
    }
    console_goto(7, 1);
    console_insert_line();
    EXPECT_EQ(trimmed_row(0), "a");
    EXPECT_EQ(trimmed_row(1), "");
    EXPECT_EQ(trimmed_row(2), "b");
    EXPECT_EQ(trimmed_row(4), "d");  // e is lost
    console_goto(0, 2);
    console_delete_line();
    EXPECT_EQ(trimmed_row(1), "");
    EXPECT_EQ(trimmed_row(2), "c");
    EXPECT_EQ(trimmed_row(3), "d");
    EXPECT_EQ(trimmed_row(4), "");
    EXPECT_EQ(output(), (Position{0, 2}));
}

TEST_F(Os2Console, CellsReadBackAsWrittenAcrossRows) {
    open();
    const unsigned char cells[] = {'A', 0x1F, 'B', 0x2E, 'C', 0x3D, 'D', 0x4C};
    // Four cells from column 78 run over the row's end: A and B end row 4, C and D begin row 5,
    // which puts D in cell 401.
    console_write_cells(78, 4, 4, cells);
    EXPECT_EQ(attribute_at(79, 4), 0x2Eu);
    EXPECT_EQ(session().cells[2 * (5 * 80 + 1)], 'D');
    unsigned char back[8] = {};
    console_read_cells(78, 4, 4, back);
    EXPECT_EQ(std::memcmp(back, cells, sizeof cells), 0);
}

struct CursorCase {
    int type;
    std::uint16_t start_line, attribute;
};

// Shapes are worked out from the end line, here 13: the underline starts at 13 - 2, the half block
// at 13 / 2 rounded down, the block at 0. Hiding keeps the start line and sets the attribute to
// FFFFh. An unknown type, 7, changes nothing.
TEST_F(Os2Console, CursorTypesChangeTheStartLineFromTheEndLine) {
    const CursorCase cases[] = {
        {CURSOR_BLOCK, 0, 0}, {CURSOR_UNDERLINE, 11, 0}, {CURSOR_HALF, 6, 0}, {CURSOR_HIDDEN, 4, 0xFFFF}, {7, 4, 0x5},
    };
    for (const CursorCase& c : cases) {
        open();
        VioCursorInfo odd{4, 13, 1, 0x5};
        VioSetCurType(&odd, 0);
        console_set_cursor_type(c.type);
        EXPECT_EQ(session().cursor.start_line, c.start_line) << c.type;
        EXPECT_EQ(session().cursor.end_line, 13) << c.type;
        EXPECT_EQ(session().cursor.width, 1) << c.type;
        EXPECT_EQ(session().cursor.attribute, c.attribute) << c.type;
        console_close();
    }
}

TEST_F(Os2Console, AHiddenCursorStillFollowsThePosition) {
    open();
    console_set_cursor_type(CURSOR_HIDDEN);
    console_goto(10, 7);
    EXPECT_EQ(cursor(), (Position{10, 7}));
    // Showing the cursor again changes only its shape and attribute; it appears where the position
    // moved while it was hidden.
    console_set_cursor_type(CURSOR_UNDERLINE);
    EXPECT_EQ(cursor(), (Position{10, 7}));
    EXPECT_EQ(session().cursor.attribute, 0);
}

TEST_F(Os2Console, BeepRingsTheBellWithoutMoving) {
    open();
    console_goto(4, 4);
    int before = session().beeps;
    console_beep();
    EXPECT_EQ(session().beeps, before + 1);
    EXPECT_EQ(output(), (Position{4, 4}));
    EXPECT_EQ(cursor(), (Position{4, 4}));
    // The bell is rung as a sound and must not put a character on the screen.
    EXPECT_EQ(trimmed_row(4), "");
}

TEST(Os2ConsoleDisplayable, OnlyZeroIsNot) {
    os2_session_start(80, 25);
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {7, 1}, {0xE0, 1}, {255, 1}};
    for (auto [code, expected] : cases) EXPECT_EQ(console_displayable(code), expected) << code;
}

// A character of 0 or E0h with a scan code is an extended key, coded by the scan code in the high
// byte: 00h with 2Dh gives 0x2D00. Without a scan code, E0h is the character itself.
struct KeyCase {
    std::uint8_t character, scan;
    std::int32_t code;
};

// Records as the keyboard services give them, and their key codes.
const KeyCase key_cases[] = {
    {'a', 0x1E, 'a'},
    {0x0D, 0x1C, key::enter},
    {0x1B, 0x01, key::esc},
    {0x03, 0x2E, key::ctrl_c},
    {0x7F, 0x0E, key::ctrl_backspace},
    {0x00, 0x3B, key::f1},
    {0x00, 0x2D, 0x2D00},  // Alt-X
    {0xE0, 0x48, key::up},  // grey keys of the enhanced keyboard
    {0xE0, 0x53, key::del},
    {0xE0, 0x00, 0xE0},  // the character E0h itself
    {0x82, 0x00, 0x82},  // a character typed without a scan code
    {'5', 0x4C, '5'},
};

TEST_F(Os2Console, KeyRecordsBecomeKeyCodes) {
    open();
    for (const KeyCase& k : key_cases) {
        ASSERT_TRUE(os2_push_key(k.character, k.scan));
        EXPECT_EQ(console_poll_key(), k.code) << std::hex << int(k.character) << " " << int(k.scan);
        EXPECT_EQ(console_read_key(), k.code) << std::hex << int(k.character) << " " << int(k.scan);
    }
    // Each poll left its key in place and each read took it, so after equal numbers of both
    // nothing may remain.
    EXPECT_EQ(console_poll_key(), 0);
}

// A record of two zeros would have the code 0, which a poll uses for no key. It must also not
// block what follows: the read passes over it and returns the z.
TEST_F(Os2Console, AnEmptyRecordIsNeverAKey) {
    open();
    os2_push_key(0, 0);
    EXPECT_EQ(console_poll_key(), 0);
    os2_push_key('z', 0x2C);
    EXPECT_EQ(console_read_key(), 'z');
    EXPECT_EQ(console_poll_key(), 0);
}

TEST_F(Os2Console, PollLeavesTheKeyWaiting) {
    open();
    os2_push_key(0, 0x50);
    EXPECT_EQ(console_poll_key(), key::down);
    EXPECT_EQ(console_poll_key(), key::down);
    EXPECT_EQ(session().keys.size(), 1u);
    EXPECT_EQ(console_read_key(), key::down);
    EXPECT_TRUE(session().keys.empty());
}

// Follows keys the whole way, from terminal bytes through decoder words and session records to key
// codes, and checks that they keep the order typed.
TEST_F(Os2Console, TerminalKeysArriveAsTheirKeyCodes) {
    open();
    TerminalKeyDecoder decoder;
    decoder.feed(std::string("a\x1b[A\x1bOP\x1b[3~\x1bx"));
    TerminalKeyEvent e;
    while (decoder.next(&e, true)) os2_take_key_event(e);
    for (std::int32_t code : {std::int32_t('a'), key::up, key::f1, key::del, std::int32_t(0x2D00)})
        EXPECT_EQ(console_read_key(), code);
}

// A signal handler may write a volatile sig_atomic_t; the plain assignment is used because ++ on a
// volatile is deprecated in C++20.
volatile std::sig_atomic_t interrupts = 0;
void count_interrupt(int) { interrupts = interrupts + 1; }

TEST_F(Os2Console, CtrlCIsAKeyWhileOpenAndCtrlBreakTheBreakFlag) {
    const TerminalKeyEvent ctrl_c{TerminalKeyEvent::interrupt, 0x2E03};
    const TerminalKeyEvent ctrl_break{TerminalKeyEvent::brk, 0};
    // The counting handler replaces the default action, which would end the test program at the
    // first Ctrl-C.
    std::signal(SIGINT, count_interrupt);
    interrupts = 0;
    // Before the open the keyboard is in ASCII mode: Ctrl-C is a signal.
    os2_take_key_event(ctrl_c);
    EXPECT_EQ(interrupts, 1);
    EXPECT_TRUE(session().keys.empty());

    open();
    os2_take_key_event(ctrl_c);
    // Opening turned the keyboard to binary mode, so the same event now waits as a key, and
    // neither the signal count nor the break flag moves.
    EXPECT_EQ(interrupts, 1);
    EXPECT_EQ(console_break_pressed(), 0);
    EXPECT_EQ(console_read_key(), key::ctrl_c);

    os2_take_key_event(ctrl_break);
    EXPECT_TRUE(session().keys.empty());
    // Ctrl-Break never enters the key queue. It sets the flag through the signal, and asking for
    // the flag also clears it, so the second question gets 0.
    EXPECT_EQ(console_break_pressed(), 1);
    EXPECT_EQ(console_break_pressed(), 0);
    // The handler stays for the next one.
    os2_take_key_event(ctrl_break);
    EXPECT_EQ(console_break_pressed(), 1);
}

TEST_F(Os2Console, CloseGivesBackTheBreakSignalAsItWas) {
    open();
    console_close();
    struct sigaction now {};
    sigaction(SIGBREAK, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);

    std::signal(SIGBREAK, SIG_IGN);
    open();
    sigaction(SIGBREAK, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);  // an ignored break stays ignored
    // With the signal ignored this has no effect. Had the open put its own handler in place, the
    // flag would be set and the next check would fail.
    raise(SIGBREAK);
    EXPECT_EQ(console_break_pressed(), 0);
    console_close();
    sigaction(SIGBREAK, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}

// The flag is read and cleared without any call to the session, so a break can be tested for
// before an open or after a close.
TEST(Os2ConsoleBreak, PressedNeedsNoOpenConsole) {
    os2_session_start(80, 25);
    console_break_flag = 1;
    EXPECT_EQ(console_break_pressed(), 1);
    EXPECT_EQ(console_break_pressed(), 0);
}

}  // namespace

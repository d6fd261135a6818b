#include <csignal>
#include <cstring>
#include <vector>

#include "host/dos/console_dos.h"
#include "tests/host/pc_fixture.h"

namespace {

// A cell of the current mode's video memory: character, attribute.
struct Cell {
    int ch, attr;
    bool operator==(const Cell&) const = default;
};

// Takes the geometry from the machine, not from the console's variables. With 80 columns at
// segment B800h, column 78 of row 3 is cell 318, so its character is at B8000h + 636 and its
// attribute one byte later.
Cell cell_at(int column, int row) {
    const unsigned char* p = pc_flat_pointer(pc_video_segment() * 16u + 2u * (row * pc_video_columns() + column));
    return {p[0], p[1]};
}

std::string row_text(int row, int count) {
    std::string text;
    for (int c = 0; c < count; ++c) text += static_cast<char>(cell_at(c, row).ch);
    return text;
}

class Console : public PcTest {
protected:
    // Clears the log last, so a test sees only accesses made after the opening. It returns void
    // because gtest's ASSERT macros require that.
    void open_on(PcAdapter adapter, int mode = -1, PcQuirks quirks = {}) {
        pc_power_on(adapter, mode, {}, quirks);
        ASSERT_EQ(console_open(0, 0, 0), 1);
        pc_clear_log();
    }
};

TEST_F(Console, OpenClearsTheScreenInGreyOnBlackWithABlockCursor) {
    pc_power_on(PcAdapter::vga);
    unsigned char* memory = pc_flat_pointer(0xB8000);
    // Marks the first cell before the open; the check after console_close expects this mark back,
    // so the open must have saved it before clearing.
    memory[0] = 'Q';
    memory[1] = 0x4F;
    ASSERT_EQ(console_open(0, 0, 0), 1);
    EXPECT_EQ(console_columns, 80);
    EXPECT_EQ(console_rows, 25);
    for (int row : {0, 24})
        for (int column : {0, 79}) EXPECT_EQ(cell_at(column, row), (Cell{' ', 0x07}));
    EXPECT_EQ(pc_cursor_column(), 0);
    EXPECT_EQ(pc_cursor_row(), 0);
    EXPECT_EQ(pc_cursor_start(), 0);
    EXPECT_EQ(pc_cursor_end(), 7);
    console_close();
    EXPECT_EQ(cell_at(0, 0), (Cell{'Q', 0x4F}));
}

TEST_F(Console, AStringEndingInTheLastColumnLeavesThePositionOnTheNextRow) {
    open_on(PcAdapter::vga);
    console_set_attribute(0x1E);
    console_goto(78, 3);
    // Drops what console_goto logged, leaving only the string's own cursor call, BIOS function
    // 02h.
    pc_clear_log();
    console_put_string("AB");
    EXPECT_EQ(cell_at(78, 3), (Cell{'A', 0x1E}));
    EXPECT_EQ(cell_at(79, 3), (Cell{'B', 0x1E}));
    EXPECT_EQ(cell_at(0, 4), (Cell{' ', 0x07}));
    EXPECT_EQ(output_column, 0);
    EXPECT_EQ(output_row, 4);
    EXPECT_EQ(pc_cursor_column(), 0);
    EXPECT_EQ(pc_cursor_row(), 4);
    // One cursor call for the whole string.
    EXPECT_EQ(video_calls(), "0200");
}

TEST_F(Console, EveryByteIsStoredAsItsOwnGlyph) {
    open_on(PcAdapter::vga);
    console_set_attribute(0x170);  // only the low 8 bits count
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    console_put_string(all.c_str());
    // Byte 0 would end the string, so byte b sits in cell b - 1: 255 is in cell 254, column 14 of
    // row 3. Control codes such as 10 take a cell too and do not move the position.
    for (int b = 1; b < 256; ++b) EXPECT_EQ(cell_at((b - 1) % 80, (b - 1) / 80), (Cell{b, 0x70})) << b;
}

TEST_F(Console, AnEmptyStringWritesNothing) {
    open_on(PcAdapter::vga);
    console_goto(5, 5);
    console_put_string("");
    EXPECT_EQ(cell_at(5, 5), (Cell{' ', 0x07}));
    EXPECT_EQ(output_column, 5);
    EXPECT_EQ(output_row, 5);
}

TEST_F(Console, WritesOutsideTheScreenAreClipped) {
    open_on(PcAdapter::vga);
    unsigned char* after = pc_flat_pointer(0xB8000 + 2 * 80 * 25);
    // These 64 bytes follow directly after the 4000 bytes of the screen; a write past the last
    // cell would change them.
    std::memset(after, 0xAA, 64);
    console_goto(0, 25);
    console_put_string("XY");
    console_clear_to_eol();
    console_goto(85, 0);
    console_put_char('Z');
    console_goto(-3, 2);
    console_put_char('W');
    // The literal is split because a hex escape takes in all hex digits that follow: "\x07b" would
    // be a single escape. Only the first of the three cells fits on the screen.
    console_write_cells(79, 24, 3, reinterpret_cast<const unsigned char*>("a\x07" "b\x07" "c\x07"));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(after[i], 0xAA) << i;
    // Without clipping, column 85 of row 0 would come out as column 5 of row 1, and column -3 of
    // row 2 as column 77 of row 1.
    EXPECT_EQ(cell_at(5, 1), (Cell{' ', 0x07}));
    EXPECT_EQ(cell_at(77, 1), (Cell{' ', 0x07}));
    EXPECT_EQ(cell_at(79, 24), (Cell{'a', 0x07}));
}

struct TtyCase {
    int column, row, code;
    int column_after, row_after;
};

class Tty : public Console, public ::testing::WithParamInterface<TtyCase> {};

TEST_P(Tty, MovesWithoutErasing) {
    open_on(PcAdapter::vga);
    console_put_string("abcdefghijklmnopqrstuvwxyz");
    const TtyCase& c = GetParam();
    console_goto(c.column, c.row);
    console_tty_char(c.code);
    EXPECT_EQ(output_column, c.column_after);
    EXPECT_EQ(output_row, c.row_after);
    EXPECT_EQ(pc_cursor_column(), c.column_after);
    EXPECT_EQ(row_text(0, 26), "abcdefghijklmnopqrstuvwxyz");
}

// A tab goes to the next multiple of 8, so from 72 it reaches 80 and wraps to the next row. A
// backspace in column 0 goes to the last column of the row above. Code 10 also returns to column
// 0, while 13 stays in its row.
INSTANTIATE_TEST_SUITE_P(Codes, Tty,
                         ::testing::Values(TtyCase{8, 0, 9, 16, 0}, TtyCase{3, 0, 9, 8, 0}, TtyCase{72, 5, 9, 0, 6},
                                           TtyCase{5, 0, 8, 4, 0}, TtyCase{0, 3, 8, 79, 2},
                                           TtyCase{7, 4, 10, 0, 5}, TtyCase{7, 4, 13, 0, 4}));

TEST_F(Console, TtyStringEraseSequenceBlanksOneCell) {
    open_on(PcAdapter::vga);
    console_put_string("abc");
    // From column 3 the position goes back to 2, the blank overwrites 'c' and moves it to 3, and
    // the second backspace returns it to 2.
    console_tty_string("\b \b");
    EXPECT_EQ(row_text(0, 3), "ab ");
    EXPECT_EQ(output_column, 2);
}

TEST_F(Console, ClearToEndOfLineKeepsThePosition) {
    open_on(PcAdapter::vga);
    console_put_string("0123456789");
    console_set_attribute(0x4E);
    console_goto(4, 0);
    // The blanks take the attribute set last, 4Eh; cells left of the position keep theirs.
    console_clear_to_eol();
    EXPECT_EQ(cell_at(3, 0), (Cell{'3', 0x07}));
    EXPECT_EQ(cell_at(4, 0), (Cell{' ', 0x4E}));
    EXPECT_EQ(cell_at(79, 0), (Cell{' ', 0x4E}));
    EXPECT_EQ(cell_at(0, 1), (Cell{' ', 0x07}));
    EXPECT_EQ(output_column, 4);
}

TEST_F(Console, InsertAndDeleteLineMoveRows) {
    open_on(PcAdapter::vga);
    // Marks rows 0 to 24 with 'A' to 'Y' so that a moved row can be recognised.
    for (int r = 0; r < 25; ++r) {
        console_goto(0, r);
        console_put_char('A' + r);
    }
    console_set_attribute(0x30);
    console_goto(2, 10);
    // Row 10, 'K', moves down to 11 and 'X' to 24, which pushes 'Y' off the screen. The position
    // is in column 2, yet the whole row moves. Deleting the line brings 'K' back to row 10 but
    // leaves row 24 blank, as 'Y' is lost.
    console_insert_line();
    EXPECT_EQ(cell_at(0, 9).ch, 'J');
    EXPECT_EQ(cell_at(0, 10), (Cell{' ', 0x30}));
    EXPECT_EQ(cell_at(0, 11).ch, 'K');
    EXPECT_EQ(cell_at(0, 24).ch, 'X');
    console_delete_line();
    EXPECT_EQ(cell_at(0, 10).ch, 'K');
    EXPECT_EQ(cell_at(0, 23).ch, 'X');
    EXPECT_EQ(cell_at(0, 24), (Cell{' ', 0x30}));
}

TEST_F(Console, CellsReadBackAsWritten) {
    open_on(PcAdapter::vga);
    const unsigned char cells[] = {'x', 0x12, 'y', 0x34, 'z', 0x56};
    // Starts in the last column of row 2, so the second and third cells run on into row 3; reading
    // has to wrap in the same way.
    console_write_cells(79, 2, 3, cells);
    unsigned char back[6] = {};
    console_read_cells(79, 2, 3, back);
    EXPECT_EQ(std::memcmp(back, cells, 6), 0);
    EXPECT_EQ(cell_at(0, 3), (Cell{'y', 0x34}));
}

TEST_F(Console, AHiddenCursorStaysParkedUntilShownAgain) {
    open_on(PcAdapter::vga);
    console_set_cursor_type(CURSOR_HIDDEN);
    // Row 60 is below the 25 rows shown, which is what hides the cursor.
    EXPECT_EQ(pc_cursor_row(), 60);
    pc_clear_log();
    console_goto(10, 4);
    console_put_string("abc");
    console_tty_char('\t');  // to 16
    console_tty_char(8);
    EXPECT_TRUE(pc_log().empty()) << "no BIOS call while the cursor is hidden";
    EXPECT_EQ(pc_cursor_row(), 60);
    // The position is tracked without the hardware: 10 plus three characters is 13, the tab leads
    // to 16 and the backspace to 15.
    EXPECT_EQ(output_column, 15);
    // Showing the cursor moves it to the tracked position. Asking for the same shape again, below,
    // makes no BIOS call.
    console_set_cursor_type(CURSOR_BLOCK);
    EXPECT_EQ(pc_cursor_column(), 15);
    EXPECT_EQ(pc_cursor_row(), 4);
    pc_clear_log();
    console_set_cursor_type(CURSOR_BLOCK);
    EXPECT_TRUE(pc_log().empty());
}

struct ShapeCase {
    PcAdapter adapter;
    int mode, rows;  // rows for the open, 0 keeps them
    int block_end, underline_start, half_start;
};

class CursorShape : public Console, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(CursorShape, FollowsTheCellHeight) {
    const ShapeCase& c = GetParam();
    pc_power_on(c.adapter, c.mode);
    ASSERT_EQ(console_open(0, 0, c.rows), 1);
    EXPECT_EQ(pc_cursor_start(), 0);
    EXPECT_EQ(pc_cursor_end(), c.block_end);
    console_set_cursor_type(CURSOR_UNDERLINE);
    EXPECT_EQ(pc_cursor_start(), c.underline_start);
    EXPECT_EQ(pc_cursor_end(), c.block_end);
    console_set_cursor_type(CURSOR_HALF);
    EXPECT_EQ(pc_cursor_start(), c.half_start);
}

INSTANTIATE_TEST_SUITE_P(Schemes, CursorShape,
                         ::testing::Values(ShapeCase{PcAdapter::mono, 7, 0, 12, 12, 6},
                                           ShapeCase{PcAdapter::vga, 3, 0, 7, 6, 4},
                                           ShapeCase{PcAdapter::ega, 3, 43, 7, 4, 2},
                                           ShapeCase{PcAdapter::ega, 3, 0, 7, 6, 4}));

TEST_F(Console, AColourOffScreenIsSwitchedToColour) {
    pc_power_on(PcAdapter::vga, 2);
    ASSERT_EQ(console_open(0, 0, 0), 1);
    EXPECT_EQ(pc_video_mode(), 3);
}

TEST_F(Console, AScreenNotInTheTableFailsOnlyWhenAsked) {
    pc_power_on(PcAdapter::vga, 0x13);
    // With 1 as first argument, a screen missing from the mode table makes the open fail and
    // leaves the mode alone. With 0, the open further down switches to mode 3 instead.
    EXPECT_EQ(console_open(1, 0, 0), 0);
    EXPECT_EQ(pc_video_mode(), 0x13);
    console_close();  // nothing is open
    EXPECT_EQ(pc_video_mode(), 0x13);
    ASSERT_EQ(console_open(0, 0, 0), 1);
    EXPECT_EQ(pc_video_mode(), 3);
    EXPECT_EQ(console_columns, 80);
    EXPECT_EQ(console_rows, 25);
}

TEST_F(Console, ASizeThatCannotBeSetFailsAndLeavesTheConsoleClosed) {
    pc_power_on(PcAdapter::vga);
    EXPECT_EQ(console_open(0, 80, 30), 0);
    // A failed open must not count as open, so that the next one can succeed.
    EXPECT_EQ(console_is_open, 0);
    ASSERT_EQ(console_open(0, 0, 0), 1);
}

TEST_F(Console, CloseRestoresModeFirstAndCellsSecond) {
    pc_power_on(PcAdapter::vga);
    unsigned char* memory = pc_flat_pointer(0xB8000);
    // Fills the screen with a pattern, so that a lost or shifted cell shows up after the close.
    for (int i = 0; i < 80 * 25; ++i) {
        memory[2 * i] = static_cast<unsigned char>('a' + i % 26);
        memory[2 * i + 1] = 0x1F;
    }
    PcRegs r{};
    r.x.ax = 0x0200;
    r.x.dx = 0x0A05;  // row 10, column 5
    pc_int86(0x10, &r, &r);
    // Function 01h sets the cursor shape, with the start line in the high byte and the end line in
    // the low byte.
    r.x.ax = 0x0100;
    r.x.cx = 0x0D0E;
    pc_int86(0x10, &r, &r);

    ASSERT_EQ(console_open(0, 80, 50), 1);
    EXPECT_EQ(pc_video_rows(), 50);
    console_goto(0, 49);
    console_put_string("bottom");
    // Setting a mode clears the text memory, so the saved cells must be written after the old mode
    // is back; the other way round they would be wiped.
    console_close();
    EXPECT_EQ(pc_video_mode(), 3);
    EXPECT_EQ(pc_video_rows(), 25);
    for (int i = 0; i < 80 * 25; ++i) ASSERT_EQ(cell_at(i % 80, i / 80), (Cell{'a' + i % 26, 0x1F})) << i;
    EXPECT_EQ(pc_cursor_column(), 5);
    EXPECT_EQ(pc_cursor_row(), 10);
    EXPECT_EQ(pc_cursor_start(), 0x0D);
    EXPECT_EQ(pc_cursor_end(), 0x0E);
    // A second close restores nothing again.
    memory[0] = 'Z';
    console_close();
    EXPECT_EQ(memory[0], 'Z');
}

TEST_F(Console, BeepLeavesThePosition) {
    open_on(PcAdapter::vga);
    console_goto(3, 3);
    int before = pc_beeps();
    console_beep();
    EXPECT_EQ(pc_beeps(), before + 1);
    EXPECT_EQ(output_column, 3);
    EXPECT_EQ(cell_at(3, 3), (Cell{' ', 0x07}));
}

TEST_F(Console, DisplayableIsEveryCodeButZero) {
    EXPECT_EQ(console_displayable(0), 0);
    EXPECT_EQ(console_displayable(1), 1);
    EXPECT_EQ(console_displayable(255), 1);
}

// In a BIOS key word the high byte is the scan code and the low byte the character. The two
// expected codes are for a machine with the enhanced keyboard calls and one without.
struct KeyCase {
    std::vector<std::uint16_t> words;
    std::int32_t enhanced_code, plain_code;
};

class ReadKey : public Console, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ReadKey, TurnsBiosWordsIntoKeyCodes) {
    for (bool plain : {false, true}) {
        PcQuirks quirks;
        quirks.plain_keyboard = plain;
        open_on(PcAdapter::vga, -1, quirks);
        EXPECT_EQ(enhanced_keyboard, plain ? 0 : 1);
        for (std::uint16_t w : GetParam().words) pc_push_key(w);
        std::int32_t expected = plain ? GetParam().plain_code : GetParam().enhanced_code;
        // Polling leaves the key in the buffer, so the read must return the same code and only
        // then is the buffer empty.
        EXPECT_EQ(console_poll_key(), expected);
        EXPECT_EQ(console_read_key(), expected);
        EXPECT_EQ(pc_keys_waiting(), 0);
        EXPECT_EQ(console_poll_key(), 0);
        console_close();
    }
}

// A word with a character gives that character, 1E61h giving 61h; without one the whole word is
// the code, as for 3B00h. A low byte of E0h only marks a grey key if there is a scan code, so
// 48E0h becomes 4800h but 00E0h stays a character.
INSTANTIATE_TEST_SUITE_P(
    Words, ReadKey,
    ::testing::Values(KeyCase{{0x1E61}, 0x61, 0x61}, KeyCase{{0x011B}, 27, 27}, KeyCase{{0x3B00}, 0x3B00, 0x3B00},
                      KeyCase{{0x48E0}, 0x4800, 0x4800},  // grey Up
                      KeyCase{{0x00E0}, 0xE0, 0xE0},      // the character E0h
                      KeyCase{{0x0000, 0x1C0D}, 13, 13},  // Ctrl-Break's empty entry is read away
                      KeyCase{{0x2E03}, 3, 3}, KeyCase{{0x2D00}, 0x2D00, 0x2D00}, KeyCase{{0x0E7F}, 127, 127}));

TEST_F(Console, BreakSignalsSetTheFlagOnce) {
    open_on(PcAdapter::vga);
    for (int signal : {SIGINT, SIGBREAK}) {
        EXPECT_EQ(console_break_pressed(), 0);
        // raise returns only after the handler has run, so the flag can be checked at once. The
        // check also clears it, hence the 0 that follows.
        std::raise(signal);
        EXPECT_EQ(console_break_pressed(), 1);
        EXPECT_EQ(console_break_pressed(), 0);
    }
}

TEST_F(Console, TheBreakCheckTakesTheCtrlCThatRaisedTheBreak) {
    // Type-ahead around the Ctrl-C stays; only a Ctrl-C that raised the
    // break is taken, the oldest first.
    const struct {
        std::vector<std::pair<std::uint16_t, bool>> keys;  // word, raised the break
        std::vector<std::int32_t> codes;
    } cases[] = {
        {{{0x1E61, false}, {0x2E03, true}, {0x3062, false}}, {0x61, 0x62}},
        {{{0x2E03, true}, {0x2E03, true}}, {3}},
        {{{0x2E03, false}, {0x1E61, false}}, {3, 0x61}},
    };
    // In the second case two Ctrl-C words raised the break but one check takes only the first, so
    // a single code 3 is left. In the third neither did, and both keys remain.
    for (const auto& c : cases) {
        open_on(PcAdapter::vga);
        for (auto [word, raised] : c.keys) ASSERT_TRUE(pc_push_key(word, raised));
        std::raise(SIGINT);
        EXPECT_EQ(console_break_pressed(), 1);
        std::vector<std::int32_t> codes;
        while (pc_keys_waiting() > 0) codes.push_back(console_read_key());
        EXPECT_EQ(codes, c.codes);
        console_close();
    }
}

TEST_F(Console, WorkThatABreakStopsForgetsAnEarlierBreakAndLeavesItsCtrlCAKey) {
    open_on(PcAdapter::vga);
    ASSERT_TRUE(pc_push_key(0x1E61, false));
    ASSERT_TRUE(pc_push_key(0x2E03, true));
    std::raise(SIGINT);
    console_forget_break();
    EXPECT_EQ(console_break_pressed(), 0);
    // A break during the work takes no Ctrl-C typed before it.
    std::raise(SIGINT);
    EXPECT_EQ(console_break_pressed(), 1);
    std::vector<std::int32_t> codes;
    while (pc_keys_waiting() > 0) codes.push_back(console_read_key());
    EXPECT_EQ(codes, (std::vector<std::int32_t>{0x61, 3}));
    console_close();
}

TEST_F(Console, AnIgnoredInterruptStaysIgnoredAndCloseGivesBackTheOldHandlers) {
    struct sigaction ignore {}, old_int {}, old_break {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // Both handlers are installed before the console opens, because the opening looks at what is
    // in place.
    sigaction(SIGINT, &ignore, &old_int);
    // Static, so that the handler can reach it without a capture; a lambda with captures does not
    // convert to a function pointer.
    static volatile int caught = 0;
    struct sigaction mine {};
    mine.sa_handler = [](int) { caught = caught + 1; };
    sigemptyset(&mine.sa_mask);
    sigaction(SIGBREAK, &mine, &old_break);

    open_on(PcAdapter::vga);
    std::raise(SIGINT);
    EXPECT_EQ(console_break_pressed(), 0);
    std::raise(SIGBREAK);
    EXPECT_EQ(console_break_pressed(), 1);
    // While the console is open its own handler replaces this one. After the close the same signal
    // reaches the old handler, and caught becomes 1.
    EXPECT_EQ(caught, 0);
    console_close();

    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    std::raise(SIGBREAK);
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(console_break_pressed(), 0);
    // Signal handlers belong to the whole process, so they are put back for the tests that follow.
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGBREAK, &old_break, nullptr);
}

}  // namespace

namespace {

TEST_F(Console, AReopenedConsoleShowsABlockCursorAgain) {
    open_on(PcAdapter::vga);
    console_close();
    EXPECT_EQ(pc_cursor_start(), 6);
    ASSERT_EQ(console_open(0, 0, 0), 1);
    EXPECT_EQ(pc_cursor_start(), 0);
    EXPECT_EQ(pc_cursor_end(), 7);
}

}  // namespace

namespace {

TEST_F(Console, ATallUsersModeWorksAndParksTheHiddenCursorBelowItsLastRow) {
    setenv("VQ_VSUPP_USER", "0x70,132,150,0xB000", 1);
    pc_power_on(PcAdapter::user, -1, {0x70, 132, 150, 0xB000});
    ASSERT_EQ(console_open(0, 132, 150), 1);
    EXPECT_EQ(pc_video_mode(), 0x70);
    EXPECT_EQ(pc_video_segment(), 0xB000);
    console_goto(131, 149);
    console_put_string("Z");
    // Cell 149 * 132 + 131 = 19799 is the last one, 39598 bytes into the segment.
    EXPECT_EQ(*pc_flat_pointer(0xB0000 + 2 * (149 * 132 + 131)), 'Z');
    console_set_cursor_type(CURSOR_HIDDEN);
    // Row 60, where the hidden cursor is parked on a 25-row screen, would be visible here, so the
    // parking row must depend on the number of rows.
    EXPECT_GE(pc_cursor_row(), 150);
}

}  // namespace

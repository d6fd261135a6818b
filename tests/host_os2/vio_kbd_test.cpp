// The edges of the video and keyboard stand-ins, and the console's output
// beyond the screen, which must never reach past the cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/console.h"
#include "host/os2/console_os2.h"
#include "platform/os2_kbd.h"
#include "platform/os2_session.h"
#include "platform/os2_vio.h"

namespace {

// Cells are stored as byte pairs, character first and attribute second, so the vector holds 2 *
// columns * rows bytes. Comparing it whole with the session's cells also catches a buffer that
// changed size.
const std::vector<unsigned char> blank_screen(int columns, int rows) {
    std::vector<unsigned char> cells;
    for (int i = 0; i < columns * rows; ++i) {
        cells.push_back(0x20);
        cells.push_back(0x07);
    }
    return cells;
}

TEST(Os2Output, WritesOutsideTheScreenChangeNoCell) {
    os2_session_start(20, 4);
    ASSERT_EQ(console_open(0, 0, 0), 1);
    struct Step {
        int column, row;
        void (*write)();
    };
    // Columns 0 to 19 and rows 0 to 3 exist here, so each step starts outside on one side. Column
    // 20 of row 1 matters because its plain offset, 1 * 20 + 20 = 40, is the first cell of row 2:
    // without a column check the text would wrap into view.
    const Step steps[] = {
        {0, 4, [] { console_put_string("below"); }},
        {0, 99, [] { console_put_char('x'); }},
        {20, 1, [] { console_put_string("right"); }},
        {25, 1, [] { console_clear_to_eol(); }},
        {0, 7, [] { console_insert_line(); }},
        {0, 7, [] { console_delete_line(); }},
        {0, -1, [] { console_put_string("above the first row"); }},
        {-3, 2, [] { console_put_string("left"); }},
    };
    for (const Step& s : steps) {
        // An attribute other than 0x07 makes even a stray blank differ from the expected screen.
        console_set_attribute(0x4F);
        console_goto(s.column, s.row);
        s.write();
        EXPECT_EQ(os2_session().cells, blank_screen(20, 4)) << s.column << "," << s.row;
    }
    unsigned char cells[4] = {1, 2, 3, 4};
    console_write_cells(0, 4, 2, cells);
    console_read_cells(0, 4, 2, cells);
    EXPECT_EQ(os2_session().cells, blank_screen(20, 4));
    console_close();
}

// On 10 by 2 cells, row 1 column 7 is cell 17, so only a, b and c of the eight characters fit, in
// cells 17 to 19. The cut still counts as success.
TEST(Os2Vio, WritesStopAtTheEndOfTheScreen) {
    os2_session_start(10, 2);
    const std::uint8_t attribute = 0x1E;
    EXPECT_EQ(VioWrtCharStrAtt("abcdefgh", 8, 1, 7, &attribute, 0), 0);
    EXPECT_EQ(os2_session().cells[2 * 17], 'a');
    EXPECT_EQ(os2_session().cells[2 * 19], 'c');
    EXPECT_EQ(os2_session().cells.size(), 40u);
    const unsigned char cells[] = {'x', 1, 'y', 2, 'z', 3};
    // The length is in bytes: 6 means three cells, of which only the first fits in the last cell
    // of the screen.
    EXPECT_EQ(VioWrtCellStr(cells, 6, 1, 9, 0), 0);
    EXPECT_EQ(os2_session().cells[2 * 19], 'x');
    unsigned char back[6] = {};
    // The length goes in as the room in the buffer and comes back as the bytes read, here one
    // cell.
    std::uint16_t length = 6;
    EXPECT_EQ(VioReadCellStr(back, &length, 1, 9, 0), 0);
    EXPECT_EQ(length, 2);
    // A start outside the screen is an error, unlike a run that merely passes the end. Row 2 and
    // column 10 are the first values out of range.
    EXPECT_NE(VioWrtCharStrAtt("a", 1, 2, 0, &attribute, 0), 0);
    EXPECT_NE(VioWrtCharStrAtt("a", 1, 0, 10, &attribute, 0), 0);
    EXPECT_NE(VioWrtCharStrAtt("a", 1, 0, 0, &attribute, 1), 0);  // only handle 0
}

struct ScrollCase {
    bool up;
    std::uint16_t top, left, bottom, right, lines;
    const char* rows[3];
};

TEST(Os2Vio, ScrollsMoveTheRectangleAndBlankWhatItLeaves) {
    // Every case starts from abcd, efgh, ijkl. In the third, columns 1 to 2 move up two lines: jk
    // from row 2 lands in row 0, giving ajkd, and the two rows below get dots there. A bottom or
    // right of 0xFFFF stands for the last row or column, a line count that large blanks the whole
    // rectangle, and 0 moves nothing.
    const ScrollCase cases[] = {
        {true, 0, 0, 2, 3, 1, {"efgh", "ijkl", "...."}},
        {false, 0, 0, 2, 3, 1, {"....", "abcd", "efgh"}},
        {true, 0, 1, 0xFFFF, 2, 2, {"ajkd", "e..h", "i..l"}},  // only the rectangle
        {true, 1, 2, 0xFFFF, 0xFFFF, 1, {"abcd", "efkl", "ij.."}},
        {false, 0, 0, 2, 3, 0xFFFF, {"....", "....", "...."}},
        {true, 0, 0, 2, 3, 0, {"abcd", "efgh", "ijkl"}},
    };
    for (const ScrollCase& c : cases) {
        os2_session_start(4, 3);
        const std::uint8_t attribute = 0x07;
        VioWrtCharStrAtt("abcdefghijkl", 12, 0, 0, &attribute, 0);
        // The fill is one cell, character then attribute; the loop below compares characters only.
        const unsigned char fill[2] = {'.', 0x70};
        auto scroll = c.up ? VioScrollUp : VioScrollDn;
        EXPECT_EQ(scroll(c.top, c.left, c.bottom, c.right, c.lines, fill, 0), 0);
        for (int r = 0; r < 3; ++r) {
            std::string row;
            for (int col = 0; col < 4; ++col) row += static_cast<char>(os2_session().cells[2 * (r * 4 + col)]);
            EXPECT_EQ(row, c.rows[r]) << c.up << " " << c.top << "," << c.left << " row " << r;
        }
    }
    os2_session_start(4, 3);
    const unsigned char fill[2] = {'.', 0x70};
    // An oversized bottom is cut to the screen, but a top of 3 on three rows is refused.
    EXPECT_NE(VioScrollUp(3, 0, 0xFFFF, 0xFFFF, 1, fill, 0), 0);  // below the screen
}

TEST(Os2Vio, ModesOutsideTheTextScreensAreRefused) {
    os2_session_start(80, 25);
    // Each entry spoils one value of a mode that would otherwise be accepted, with sizes at 0 or
    // one past the maximum.
    const VioModeInfo refused[] = {
        {8, 1, 4, 0, 25}, {8, 1, 4, 80, 0}, {8, 1, 4, vio_max_columns + 1, 25}, {8, 1, 4, 80, vio_max_rows + 1},
        {8, 3, 4, 80, 25},  // graphics
        {6, 1, 4, 80, 25},  // too short a record
    };
    for (const VioModeInfo& m : refused) {
        EXPECT_NE(VioSetMode(&m, 0), 0) << m.columns << "x" << m.rows;
        EXPECT_EQ(os2_session().columns, 80);
        EXPECT_EQ(os2_session().rows, 25);
    }
    // Both maxima are themselves allowed.
    const VioModeInfo taken{8, 1, 4, vio_max_columns, vio_max_rows};
    EXPECT_EQ(VioSetMode(&taken, 0), 0);
    // The record length must be filled in before the call; the zeros show that the size comes from
    // the session.
    VioModeInfo now{8, 0, 0, 0, 0};
    EXPECT_EQ(VioGetMode(&now, 0), 0);
    EXPECT_EQ(now.columns, vio_max_columns);
    EXPECT_EQ(now.rows, vio_max_rows);
}

TEST(Os2Kbd, StatusChangesOnlyTheNamedHalves) {
    os2_session_start(80, 25);
    struct Case {
        std::uint16_t mask;
        bool accepted;
        std::uint16_t after;  // echo and mode bits
    };
    // The cases share one session, so their order matters: a refused mask must leave what the
    // previous accepted one set. Naming one half keeps the other, and naming both values of a half
    // is refused.
    const Case cases[] = {
        {kbd_echo_off, true, kbd_echo_off | kbd_ascii},
        {kbd_binary, true, kbd_echo_off | kbd_binary},
        {kbd_echo_on | kbd_echo_off, false, kbd_echo_off | kbd_binary},
        {kbd_binary | kbd_ascii, false, kbd_echo_off | kbd_binary},
        {kbd_echo_on | kbd_ascii, true, kbd_echo_on | kbd_ascii},
    };
    for (const Case& c : cases) {
        KbdStatus s{kbd_status_length, c.mask, 0x0D, 0, 0};
        EXPECT_EQ(KbdSetStatus(&s, 0) == 0, c.accepted) << c.mask;
        KbdStatus now{kbd_status_length, 0, 0, 0, 0};
        EXPECT_EQ(KbdGetStatus(&now, 0), 0);
        EXPECT_EQ(now.mask & 0x0F, c.after) << c.mask;
    }
    KbdStatus short_record{4, 0, 0, 0, 0};
    EXPECT_NE(KbdGetStatus(&short_record, 0), 0);
}

TEST(Os2Kbd, AKeyWithoutWaitingIsStatusZeroWhenNoneIsThere) {
    os2_session_start(80, 25);
    KbdKeyInfo k{};
    // A nonzero start value proves that the call itself clears the status.
    k.status = 0x40;
    EXPECT_EQ(KbdCharIn(&k, kbd_no_wait, 0), 0);
    EXPECT_EQ(k.status, 0);
    ASSERT_TRUE(os2_push_key('q', 0x10));
    EXPECT_EQ(KbdCharIn(&k, kbd_no_wait, 0), 0);
    EXPECT_EQ(k.character, 'q');
    EXPECT_EQ(k.status, kbd_final_character);
    // The loop stops at the first refused key; the bound of 1000 keeps it finite if the buffer
    // never fills.
    for (int i = 0; i < 1000 && os2_push_key('r', 0x13); ++i) {}
    EXPECT_FALSE(os2_push_key('s', 0x1F));  // a full buffer drops the key
}

}  // namespace

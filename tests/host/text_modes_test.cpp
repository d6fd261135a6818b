/*
 * Sets text modes on the emulated adapters and checks the outcome from two sides: the size the
 * console reports, and the mode, rows, cursor and interrupt 10h calls of the emulated BIOS. Each
 * test first powers its machine on, which detects the adapter class that the mode search depends
 * on and clears the log, so video_calls lists only what the change itself called. A table covers
 * the sizes each card takes or refuses; the single tests cover call order, a refusing BIOS,
 * lookups and the video memory address.
 */
#include "tests/host/pc_fixture.h"

namespace {

// For a refused size the last two fields are the state from power-on, mode 3 or 7 with 25 rows, so
// a failed change must leave the screen as it was.
struct SizeCase {
    PcAdapter adapter;
    int columns, rows;
    bool set;
    int mode;       // BIOS mode afterwards
    int rows_after; // rows the BIOS then reports
};

class ModeBySize : public PcTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ModeBySize, SetsTheModeOrFails) {
    const SizeCase& c = GetParam();
    power_on(c.adapter);
    EXPECT_EQ(console_set_text_mode(c.columns, c.rows, 1), c.set ? 1 : 0);
    EXPECT_EQ(pc_video_mode(), c.mode);
    EXPECT_EQ(pc_video_rows(), c.rows_after);
    // The size is read back only after a success, since a refused one would not match the request.
    if (c.set) {
        std::int32_t columns = 0, rows = 0, colour = 0;
        ASSERT_EQ(console_current_mode_size(&columns, &rows, &colour), 1);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(colour, 1);
    }
}

// The VGA rows are scan lines divided by font height, rounded down: 400/8 is 50, 350/8 is 43,
// 400/14 is 28, 350/16 is 21, 200/14 is 14 and 200/16 is 12. No such pair gives 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModeBySize,
    ::testing::Values(
        // VGA: 40 and 80 columns by the font rules, nothing else.
        SizeCase{PcAdapter::vga, 80, 50, true, 0x03, 50}, SizeCase{PcAdapter::vga, 80, 43, true, 0x03, 43},
        SizeCase{PcAdapter::vga, 80, 28, true, 0x03, 28}, SizeCase{PcAdapter::vga, 80, 21, true, 0x03, 21},
        SizeCase{PcAdapter::vga, 40, 14, true, 0x01, 14}, SizeCase{PcAdapter::vga, 40, 12, true, 0x01, 12},
        SizeCase{PcAdapter::vga, 40, 25, true, 0x01, 25}, SizeCase{PcAdapter::vga, 80, 30, false, 0x03, 25},
        SizeCase{PcAdapter::vga, 132, 25, false, 0x03, 25},
        // EGA: 25 or 43 rows.
        SizeCase{PcAdapter::ega, 80, 43, true, 0x03, 43}, SizeCase{PcAdapter::ega, 80, 25, true, 0x03, 25},
        SizeCase{PcAdapter::ega, 80, 50, false, 0x03, 25},
        // CGA: the four standard modes only.
        SizeCase{PcAdapter::cga, 40, 25, true, 0x01, 25}, SizeCase{PcAdapter::cga, 80, 25, true, 0x03, 25},
        SizeCase{PcAdapter::cga, 80, 43, false, 0x03, 25}, SizeCase{PcAdapter::cga, 80, 50, false, 0x03, 25},
        // Monochrome: mode 7 only.
        SizeCase{PcAdapter::mono, 40, 25, false, 0x07, 25}, SizeCase{PcAdapter::mono, 132, 25, false, 0x07, 25},
        // Vendors: the first row that fits wins.
        SizeCase{PcAdapter::trident, 132, 25, true, 0x57, 25}, SizeCase{PcAdapter::trident, 132, 60, true, 0x5A, 60},
        SizeCase{PcAdapter::trident, 80, 50, true, 0x03, 50}, SizeCase{PcAdapter::tseng, 132, 60, true, 0x21, 60},
        SizeCase{PcAdapter::tseng, 100, 40, true, 0x2A, 40}, SizeCase{PcAdapter::paradise, 132, 44, true, 0x21, 44},
        SizeCase{PcAdapter::video7, 100, 60, true, 0x44, 60}, SizeCase{PcAdapter::ahead, 132, 28, true, 0x24, 28},
        SizeCase{PcAdapter::ati31, 132, 25, true, 0x08, 25}, SizeCase{PcAdapter::ati32, 80, 33, true, 0x58, 33},
        SizeCase{PcAdapter::oak, 132, 43, true, 0x51, 43}, SizeCase{PcAdapter::oak, 132, 60, false, 0x03, 25}));

TEST_F(PcTest, MonochromeKeepsModeSevenWithoutCallingTheBios) {
    power_on(PcAdapter::mono);
    ASSERT_EQ(adapter_class, ADAPTER_MONO);
    EXPECT_EQ(console_set_text_mode(80, 25, 1), 1);
    // The machine is already in mode 7, so success is reported without an interrupt that would
    // clear the screen.
    EXPECT_EQ(video_calls(), "");
    EXPECT_EQ(pc_video_mode(), 7);
}

TEST_F(PcTest, VgaReachesEightyByFiftyThroughScanLinesAndFont) {
    power_on(PcAdapter::vga);
    ASSERT_EQ(console_set_text_mode(80, 50, 1), 1);
    // page 0, 400 scan lines, mode 3, the 8x8 font
    EXPECT_EQ(video_calls(), "0500 1202 0003 1112");
}

TEST_F(PcTest, EgaSetsFortyThreeRowsWithTheEightByEightFont) {
    power_on(PcAdapter::ega);
    ASSERT_EQ(console_set_text_mode(80, 43, 1), 1);
    EXPECT_EQ(video_calls(), "0003 1112 0100");
    EXPECT_EQ(pc_cursor_start(), 6);
    EXPECT_EQ(pc_cursor_end(), 7);
}

TEST_F(PcTest, TheUsersModeIsSetDirectlyAndStandardSizesTakeTheFontPath) {
    power_on_user("0x55,132,43,0xB800");
    ASSERT_EQ(adapter_class, ADAPTER_USER);
    ASSERT_EQ(console_set_text_mode(132, 43, 1), 1);
    EXPECT_EQ(video_calls(), "0055");
    EXPECT_EQ(pc_video_columns(), 132);
    EXPECT_EQ(pc_video_rows(), 43);
    // Without this the second list would begin with the 0055 of the first change.
    pc_clear_log();
    ASSERT_EQ(console_set_text_mode(80, 25, 1), 1);
    // Page 0, 400 scan lines, mode 3, the 8x16 font: 400/16 gives the 25 rows.
    EXPECT_EQ(video_calls(), "0500 1202 0003 1114");
}

// The scan lines are asked for before the mode is set, so a refusal stops the change while mode 3
// is still untouched. Even 80x25, the size already shown, fails this way.
TEST_F(PcTest, ABiosRefusingTheScanLinesFailsEveryVgaSizeChange) {
    PcQuirks quirks;
    quirks.refuses_scan_lines = true;
    power_on(PcAdapter::vga, -1, quirks);
    EXPECT_EQ(console_set_text_mode(80, 50, 1), 0);
    EXPECT_EQ(console_set_text_mode(80, 25, 1), 0);
    EXPECT_EQ(console_set_text_mode(40, 25, 1), 0);
    EXPECT_EQ(pc_video_mode(), 3);
}

// The results are row numbers in the mode table, or -1. Several cards use the same BIOS number for
// different modes, so a search must skip the rows of other classes.
TEST_F(PcTest, ModeByNumberAndSizeServeOnlyTheCurrentClass) {
    power_on(PcAdapter::paradise);
    EXPECT_EQ(console_mode_by_number(0x21), 16);  // not Tseng's row 7
    EXPECT_EQ(console_mode_by_size(132, 43, 1), 18);
    EXPECT_EQ(console_mode_by_size(132, 60, 1), -1);
    EXPECT_EQ(console_mode_by_number(0x07), 4);
    // Powering on again switches the class, and mode 3, a colour mode, is no longer found.
    power_on(PcAdapter::mono);
    EXPECT_EQ(console_mode_by_number(0x03), -1);
    EXPECT_EQ(console_mode_by_size(80, 25, 0), 4);
}

TEST_F(PcTest, VideoMemoryFollowsTheCurrentMode) {
    power_on(PcAdapter::tseng);
    EXPECT_EQ(console_video_memory(), 0xB8000u);
    ASSERT_EQ(console_set_text_mode(132, 44, 1), 1);  // row 8 comes before row 11
    EXPECT_EQ(pc_video_mode(), 0x22);
    // The mode is changed behind the console's mode setting, so the address must come from the
    // mode now in force and not from one remembered.
    console_bios_set_mode(0x18);
    EXPECT_EQ(console_video_memory(), 0xB0000u);
    console_bios_set_mode(0x13);  // graphics
    // Zero means there is no text memory to write to, so a caller has to test for it before using
    // the address.
    EXPECT_EQ(console_video_memory(), 0u);
}

}  // namespace

/*
 * Pins the width and text of a character on a console row, where only a tab depends on its column,
 * and polls for a break on the in-memory console.
 */
#include "foundation/char_display.h"
#include "foundation/polling.h"

#include <gtest/gtest.h>
#include <string>

#include "tests/support/memory_console.h"

TEST(CharDisplay, TabReachesTheNextMultipleOfEight)
{
    // The width is 8 - column % 8: column 13 gives 8 - 5 = 3, and column 8, already on a stop,
    // gives a full 8.
    struct Case {
        int column, width;
    } cases[] = {{0, 8}, {5, 3}, {7, 1}, {8, 8}, {13, 3}, {79, 1}};
    for (auto& c : cases) {
        EXPECT_EQ(char_display_width('\t', c.column), c.width) << c.column;
        EXPECT_EQ(std::string(char_display_text('\t', c.column)), std::string(c.width, ' ')) << c.column;
    }
}

TEST(CharDisplay, OtherCharactersTakeOneColumn)
{
    EXPECT_EQ(char_display_width('a', 5), 1);
    EXPECT_EQ(char_display_width(0, 3), 1);
    EXPECT_STREQ(char_display_text('a', 5), "a");
    EXPECT_STREQ(char_display_text(0xFF, 0), "\xFF");
    // The console cannot show code 0.
    EXPECT_STREQ(char_display_text(0, 0), ".");
}

TEST(BreakRequested, AnswersOnceForEachBreak)
{
    // Drops a break that an earlier test may have left pending.
    memory_console::reset();
    EXPECT_EQ(break_requested(), 0);
    memory_console::press_break();
    EXPECT_EQ(break_requested(), 1);
    EXPECT_EQ(break_requested(), 0);
}

// Screens, prompts and key runs at the edges of what the browser takes.
#include <gtest/gtest.h>

#include <string>

#include "browser/colour_schemes.h"
#include "browser/message_line.h"
#include "foundation/console.h"
#include "tests/support/memory_console.h"

namespace mc = memory_console;

namespace {

// The message row as it was when Enter came.
std::string row_at_enter;

void record_at_enter(std::int32_t key)
{
    if (key == key::enter)
        row_at_enter = mc::row_trimmed(message_row);
}

class NarrowScreen : public ::testing::Test {
protected:
    void open(std::int32_t columns)
    {
        mc::reset(columns, 25);
        ASSERT_EQ(console_open(0, 0, 0), 1);
        colour_scheme = 0;
        console_set_attribute(scheme_colour(COLOUR_HEADER));
        for (int row = 3; row < 5; ++row) {
            console_goto(0, row);
            console_put_string("panel row");
        }
        console_goto(0, message_row);
        mc::set_key_hook(record_at_enter);
        row_at_enter.clear();
    }
    void TearDown() override { console_close(); }
};

// The slide's bound prompts are longer than the narrowest screen: the prompt
// gives way so that the answer shows on the message row, and the panel rows
// below are not written over.
TEST_F(NarrowScreen, ALongPromptIsCutToLeaveRoomForTheAnswer)
{
    const std::string prompt = "scan forwards until address (~0 is the default): ";
    const struct { std::int32_t columns; std::string shown; } cases[] = {
        {40, prompt.substr(0, 24) + "0x40"},
        {65, prompt + "0x40"},
        {80, prompt + "0x40"},
    };
    for (const auto& c : cases) {
        open(c.columns);
        mc::push_text("0x40");
        mc::push_key(key::enter);
        char answer[prompt_length_limit + 1];
        ASSERT_EQ(prompt_line(prompt.c_str(), answer, 100), 1) << c.columns;
        EXPECT_STREQ(answer, "0x40");
        EXPECT_EQ(row_at_enter, c.shown) << c.columns;
        EXPECT_EQ(mc::row_trimmed(3), "panel row") << c.columns;
        EXPECT_EQ(mc::row_trimmed(4), "panel row") << c.columns;
        console_close();
    }
}

}  // namespace

// The power address slide over the bundled sample in a real terminal: a
// matcher set with Shift-F1, a slide to its match, a repeat stopped by
// Ctrl-Break, and that sliding shows while keys pasted after it wait.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/terminal_test.h"
#include "tests/support/tmux_session.h"

namespace {

using Slide = SampleInTerminal;

// Once the first panel shows, Shift-F1 sets the first matcher to text.
void set_first_matcher(TmuxSession& t, const std::string& text)
{
    ASSERT_TRUE(t.wait_for("members of main at 0x00000000", 0));
    t.keys("S-F1");
    ASSERT_TRUE(t.wait_for("pattern (or blank)", 2));
    t.type(text);
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("pattern set", 2));
}

void quit(TmuxSession& t)
{
    t.keys("M-x");
    ASSERT_TRUE(t.wait_for("exit: yes no", 2));
    t.keys("Enter");
    EXPECT_TRUE(t.wait_for("EXIT=0"));
}

TEST_P(Slide, SlidesToTheMatchAndStopsOnBreak)
{
    TmuxSession t("slide", 80, 25, command());
    ASSERT_NO_FATAL_FAILURE(set_first_matcher(t, "hell"));

    t.keys("]");
    ASSERT_TRUE(t.wait_for("slide forwards until match: ", 2));
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("refreshing: ", 2));
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("scan forwards until address (~0 is the default):", 2));
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("found a match", 2));
    ASSERT_TRUE(t.wait_for("members of main at 0x00000010", 0));
    EXPECT_NE(t.row(3).find("\"hell\""), std::string::npos) << t.row(3);

    // Nothing further matches: the repeat runs on until the break.
    t.keys("}");
    ASSERT_TRUE(t.wait_for("power address sliding...", 2));
    // A break that lands before the slide's first poll is discarded as a
    // stale one, so it is sent again until one stops the slide.
    ASSERT_TRUE(t.hex_keys_until("1c", [&] { return t.row(2).find("interrupted") != std::string::npos; }));
    EXPECT_EQ(t.row(0).find("members of main at 0x00000010"), std::string::npos) << t.row(0);

    // Backwards the bound is where the set-up started, so the match is found
    // again on the way.
    t.keys("{");
    ASSERT_TRUE(t.wait_for("found a match", 2));
    ASSERT_TRUE(t.wait_for("members of main at 0x00000010", 0));

    ASSERT_NO_FATAL_FAILURE(quit(t));
}

TEST_P(Slide, ASlidePastedBeforeManyKeysShowsThatItSlides)
{
    TmuxSession t("slide", 80, 25, command());
    ASSERT_NO_FATAL_FAILURE(set_first_matcher(t, "nowhere in the sample"));

    // A set-up that refreshes nothing while it slides, then a repeat
    // straight from its key; after each more keys than either program's
    // keyboard buffer holds (16 and 64), which the slide does not take.
    for (const char* slide : {"]\rn\r\r", "}"}) {
        t.paste(slide + std::string(100, 'j'));
        EXPECT_TRUE(t.wait_for_row(2, "power address sliding...")) << slide;
        // The break is read behind the keys; one that lands before the
        // slide's first poll is dropped, so it is sent again until the keys
        // come.
        ASSERT_TRUE(t.hex_keys_until("1c", [&] { return t.row(2) == "keystroke not valid at this time"; }))
            << slide;
    }

    ASSERT_NO_FATAL_FAILURE(quit(t));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Slide, ::testing::Values("zj_dos32", "ZJ_OS2"));

}  // namespace

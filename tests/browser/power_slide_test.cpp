/*
 * Runs the slide that moves a data panel through memory in steps until its lines match some
 * patterns, a bound is reached or the user breaks in. Keys ] and [ ask for match mode, refresh
 * mode and bound before sliding forwards or backwards, while } and { repeat with the stored
 * set-up. Most tests use a panel whose lines look their text up by address in a map, so placing a
 * word decides where a slide ends. Matchers, modes, step size and slide_active are globals that
 * SetUp puts in a known state. Prompt answers must be queued before the key that starts the slide.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "browser/browser_settings.h"
#include "browser/colour_schemes.h"
#include "browser/panel_data.h"
#include "browser/panel_data_members.h"
#include "browser/power_slide.h"
#include "browser/slide_matchers.h"
#include "browser_fixture.h"
#include "foundation/console.h"
#include "tests/support/memory_console.h"

namespace {

// A made-up memory of one word per address, so each test says exactly what
// the panel's lines show wherever the slide takes them.
std::map<Number, std::string> words;
// Where rendering a line presses Ctrl-Break, as a user would mid-slide.
Number break_at = 1;
// Counts how often the line at break_at was rendered. The break is pressed on the first of these
// alone, since one step may render a line more than once.
int breaks_pressed = 0;
// The screen as it was when the break was pressed.
struct Seen {
    std::string message;
    std::int32_t column = 0, row = 0, flushes = 0;
} seen_while_sliding;

// A line with no stored text beyond its address. Whatever address the slide moves it to, it shows
// the map's word for that address, or a dash where there is none.
class WordLine : public LineDatum {
public:
    explicit WordLine(Number at_) : at(at_) {}
    WordLine* clone() const override { return new WordLine(*this); }
    String text() const override
    {
        if (at == break_at && !breaks_pressed++) {
            // The screen is recorded before the break is pressed, while the progress message is
            // still up.
            seen_while_sliding = {memory_console::row_trimmed(2), memory_console::output_column(),
                                  memory_console::output_row(), memory_console::flushes()};
            memory_console::press_break();
        }
        auto it = words.find(at);
        return String(it == words.end() ? "-" : it->second.c_str());
    }
    // Backward slides and slides past the top of memory rely on this sum wrapping round.
    void relocate(Number delta) override { at += delta; }

    Number at;
};

class WordPanel : public PanelData {
public:
    // Line i stands at address + i, so a panel of one line shows exactly the word at the panel's
    // own address.
    WordPanel(Number address_, int line_count) : PanelData(address_)
    {
        for (int i = 0; i < line_count; ++i)
            append_line(new WordLine(address_ + Number(i)));
    }
    String title() const override { return title_with_address("words at "); }
};

class PowerSlide : public BrowserTest {
protected:
    // The console comes after the base fixture and is closed before it in TearDown. With steps of
    // 4 no panel here shows address 1, so setting break_at to 1 means no break.
    void SetUp() override
    {
        BrowserTest::SetUp();
        memory_console::reset(80, 25);
        ASSERT_EQ(console_open(0, 80, 25), 1);
        for (Searcher& m : slide_matchers)
            m.clear();
        words.clear();
        break_at = 1;
        breaks_pressed = 0;
        step_size = 4;
        slide_match_mode = SLIDE_MATCH_ALL;
        slide_refresh_mode = SLIDE_REFRESH_ADDRESS;
        slide_active = 0;
    }
    void TearDown() override
    {
        for (Searcher& m : slide_matchers)
            m.clear();
        console_close();
        BrowserTest::TearDown();
    }

    // Matchers are numbered from 1 but stored from 0. A failed ASSERT here leaves this helper and
    // not the test that called it.
    void set_matcher(int number, const char* pattern)
    {
        const char* error = nullptr;
        ASSERT_EQ(slide_matchers[number - 1].accept(pattern, 0, 1, &error), 1);
    }
    // Accepts both choosers as they stand and answers the bound prompt.
    void answer_setup(const char* bound)
    {
        memory_console::push_keys({key::enter, key::enter});
        memory_console::push_text(bound);
        memory_console::push_key(key::enter);
    }
    std::string message() { return memory_console::row_trimmed(2); }
};

TEST_F(PowerSlide, RefusedSetupForgetsThePreviousOne)
{
    WordPanel p(0x100, 2);
    set_matcher(1, "zz");
    // The bound allows one step, from 0x100 to 0x104. Finding nothing still counts as a completed
    // set-up.
    answer_setup("0x104");
    p.handle_key(']');
    EXPECT_EQ(message(), "not found");
    EXPECT_EQ(slide_active, 1);

    slide_matchers[0].clear();
    // No answers are queued: without a matcher the key is refused before the first question. The
    // refusal also clears the stored set-up, so the repeat below has nothing to work with and the
    // address stays.
    EXPECT_EQ(p.handle_key(']'), 1);
    EXPECT_EQ(message(), "no matching expressions set");
    EXPECT_EQ(p.handle_key('}'), 1);
    EXPECT_EQ(message(), "no previous power address slide");
    EXPECT_EQ(p.address, Number(0x104));
}

TEST_F(PowerSlide, EscAtAnyPromptAbortsButKeepsModesChosenBefore)
{
    WordPanel p(0x100, 1);
    set_matcher(2, "zz");
    // The match mode moves from "all" to "one"; Esc at the refresh chooser.
    memory_console::push_keys({key::left, key::enter, key::esc});
    p.handle_key('[');
    EXPECT_EQ(message(), "aborted");
    EXPECT_EQ(slide_match_mode, SLIDE_MATCH_ONE);
    EXPECT_EQ(slide_active, 0);

    // Here both choosers are accepted, the second one moved from "address" to "all", and Esc falls
    // on the bound.
    memory_console::push_keys({key::enter, key::right, key::enter, key::esc});
    p.handle_key(']');
    EXPECT_EQ(message(), "aborted");
    EXPECT_EQ(slide_refresh_mode, SLIDE_REFRESH_ALL);
    EXPECT_EQ(slide_active, 0);
    EXPECT_EQ(p.address, Number(0x100));
}

TEST_F(PowerSlide, ABadBoundLeavesTheEvaluatorsMessageAndNoSetup)
{
    WordPanel p(0x100, 1);
    set_matcher(1, "zz");
    answer_setup("1 +");
    p.handle_key(']');
    EXPECT_EQ(slide_active, 0);
    EXPECT_EQ(p.address, Number(0x100));
    // The exact wording is left open; it need only be present and not be the result of a slide.
    EXPECT_NE(message(), "");
    EXPECT_NE(message(), "not found");
}

// The panel stops on the match, or on the last address the bound allows.
TEST_F(PowerSlide, StopsOnMatchOrWithinTheBound)
{
    struct Case {
        int key;
        const char* bound;
        Number match_at;  // 0: no match anywhere
        const char* message;
        Number end;
    };
    // Steps are 4, so from 0x100 a bound of 0x103 allows none and 0x10E allows three, ending at
    // 0x10C. In ". + 3 * 4" the dot is the panel's address and the product is taken first: 0x100 +
    // 12 = 0x10C. An empty bound lets the slide run on to the match, six steps up to 0x118 or
    // eight down to 0xE0.
    const Case cases[] = {
        {']', "0x103", 0, "not found", 0x100},
        {']', ". + 3 * 4", 0, "not found", 0x10C},
        {']', "0x10E", 0, "not found", 0x10C},
        {']', "", 0x118, "found a match", 0x118},
        {'[', "0xF8", 0, "not found", 0xF8},
        {'[', "", 0xE0, "found a match", 0xE0},
        // A match beyond the bound is never reached.
        {']', "0x110", 0x114, "not found", 0x110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.key)) + " " + c.bound);
        words.clear();
        // Storing a word for 0 would put a needle at address 0, so the map is left empty in that
        // case.
        if (c.match_at)
            words[c.match_at] = "needle";
        WordPanel p(0x100, 1);
        set_matcher(5, "needle");
        answer_setup(c.bound);
        p.handle_key(c.key);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(p.address, c.end);
        const bool found = std::string(c.message) == "found a match";
        // The line must have moved with the panel, so it shows the word at the final address.
        EXPECT_EQ(p.lines.first()->text().text(), std::string(found ? "needle" : "-"));
        EXPECT_EQ(slide_active, 1);
    }
}

TEST_F(PowerSlide, DefaultBoundWrapsRoundTheAddressSpace)
{
    words[8] = "needle";
    // Four steps of 4 lead from here through number_all_ones - 3, 0 and 4 to 8.
    WordPanel p(number_all_ones - 7, 1);
    set_matcher(1, "needle");
    answer_setup("");
    p.handle_key(']');
    EXPECT_EQ(message(), "found a match");
    EXPECT_EQ(p.address, Number(8));

    words[number_all_ones - 3] = "needle";
    answer_setup("");
    // The panel stands on the needle at 8, yet the slide goes on: it moves before it tests. Three
    // steps back pass 4 and 0 and wrap to number_all_ones - 3.
    p.handle_key('[');
    EXPECT_EQ(message(), "found a match");
    EXPECT_EQ(p.address, number_all_ones - 3);
}

TEST_F(PowerSlide, RepeatUsesTheBoundOfItsOwnDirection)
{
    words[0x10C] = "needle";
    words[0x11C] = "needle";
    WordPanel p(0x100, 1);
    set_matcher(1, "needle");
    answer_setup("0x200");
    p.handle_key(']');
    EXPECT_EQ(p.address, Number(0x10C));
    // The repeat starts from the match just found, so it has to leave 0x10C to find the next one.
    p.handle_key('}');
    EXPECT_EQ(message(), "found a match");
    EXPECT_EQ(p.address, Number(0x11C));
    // Backwards the bound is where the set-up started.
    p.handle_key('{');
    EXPECT_EQ(p.address, Number(0x10C));
    // No needle lies below 0x10C, so the slide runs back to 0x100 and stops there.
    p.handle_key('{');
    EXPECT_EQ(message(), "not found");
    EXPECT_EQ(p.address, Number(0x100));
    // The one set-up used up its answers and left none over.
    EXPECT_EQ(memory_console::pending_keys(), 0);
}

TEST_F(PowerSlide, RepeatWithEveryMatcherClearedDoesNotSlide)
{
    WordPanel p(0x100, 1);
    set_matcher(1, "zz");
    answer_setup("0x108");
    p.handle_key(']');
    slide_matchers[0].clear();
    // The set-up is still stored, but with nothing to match the slide would have no way to
    // succeed, so the panel stays at 0x108.
    p.handle_key('}');
    EXPECT_EQ(message(), "no matching expressions set");
    EXPECT_EQ(p.address, Number(0x108));
}

TEST_F(PowerSlide, BreakBeforeTheSlideIsDiscardedOneDuringItStopsIt)
{
    words[0x120] = "needle";
    WordPanel p(0x100, 1);
    set_matcher(1, "needle");
    // Pressed before the set-up even begins. If it were still pending when the slide started, the
    // first step would end it short of 0x120.
    memory_console::press_break();
    answer_setup("");
    p.handle_key(']');
    EXPECT_EQ(message(), "found a match");
    EXPECT_EQ(p.address, Number(0x120));

    // The second step from 0x120. The panel stays where it was interrupted and the set-up is kept
    // for another repeat.
    break_at = 0x128;
    p.handle_key('}');
    EXPECT_EQ(message(), "interrupted");
    EXPECT_EQ(p.address, Number(0x128));
    EXPECT_EQ(slide_active, 1);
}

TEST_F(PowerSlide, ProgressMessageIsOnScreenWhileSliding)
{
    WordPanel p(0x100, 1);
    set_matcher(1, "needle");
    answer_setup("");
    // No word holds the needle and the default bound wraps round, so this break is what ends the
    // slide.
    break_at = 0x104;
    p.handle_key(']');
    EXPECT_EQ(message(), "interrupted");
    EXPECT_EQ(p.address, Number(0x104));
    EXPECT_EQ(seen_while_sliding.message, "power address sliding...");
    // The output position is parked in the bottom right corner of the 80 x 25 screen, and the
    // message was flushed before the line was rendered.
    EXPECT_EQ(seen_while_sliding.column, 79);
    EXPECT_EQ(seen_while_sliding.row, 24);
    EXPECT_GT(seen_while_sliding.flushes, 0);
}

// What the title row shows when the slide has ended, before the main loop
// redraws it: the start with refresh "nothing", else the last step before
// the match.
TEST_F(PowerSlide, RefreshModeDecidesWhatIsDrawnWhileSliding)
{
    struct Case {
        std::int32_t mode;
        const char* title_address;
        const char* line;
    };
    // The steps are 0x104, 0x108 and the match at 0x10C. A match ends the slide before that step
    // is drawn, so the last title drawn is for 0x108, and in the "all" mode its line is the dash.
    const Case cases[] = {
        {SLIDE_REFRESH_NOTHING, "0x00000100", ""},
        {SLIDE_REFRESH_ADDRESS, "0x00000108", ""},
        {SLIDE_REFRESH_ALL, "0x00000108", "-"},
    };
    words[0x10C] = "needle";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        memory_console::reset(80, 25);
        ASSERT_EQ(console_open(0, 80, 25), 1);
        WordPanel p(0x100, 1);
        // Puts the starting address on screen, which is what must remain when the slide refreshes
        // nothing.
        p.draw_title_row();
        set_matcher(1, "needle");
        slide_refresh_mode = c.mode;
        answer_setup("");
        p.handle_key(']');
        EXPECT_EQ(message(), "found a match");
        EXPECT_NE(memory_console::row_text(0).find("words at " + std::string(c.title_address)),
                  std::string::npos)
            << memory_console::row_text(0);
        EXPECT_EQ(memory_console::row_trimmed(3), c.line);
        // Drawing the lines must not leave the final message in their colour.
        EXPECT_EQ(memory_console::attribute_at(0, 2), scheme_colour(COLOUR_HEADER));
    }
}

// Lines as the panel shows them, tested against matchers in each mode.
TEST_F(PowerSlide, MatchModes)
{
    struct Case {
        std::int32_t mode;
        std::vector<std::pair<int, const char*>> matchers;
        std::vector<const char*> lines;
        int expected;
    };
    // "One" needs any matcher to hit, and "all" needs each to hit somewhere, even on the same
    // line. "In order" wants a later line for each further matcher, so "ab" alone fails for a and
    // b but "ab", "b" passes. With no lines or no matchers the answer is 0 in the modes tried.
    const Case cases[] = {
        {SLIDE_MATCH_ONE, {{1, "aa"}, {2, "bb"}}, {"x", "bb"}, 1},
        {SLIDE_MATCH_ONE, {{1, "aa"}, {2, "bb"}}, {"x", "y"}, 0},
        {SLIDE_MATCH_ALL, {{1, "aa"}, {2, "bb"}}, {"bb", "aa"}, 1},
        {SLIDE_MATCH_ALL, {{1, "aa"}, {2, "bb"}}, {"aa", "x"}, 0},
        {SLIDE_MATCH_ALL, {{1, "a"}, {2, "b"}}, {"ab"}, 1},
        {SLIDE_MATCH_ALL_IN_ORDER, {{1, "aa"}, {2, "bb"}}, {"bb", "aa"}, 0},
        {SLIDE_MATCH_ALL_IN_ORDER, {{1, "aa"}, {2, "bb"}}, {"aa", "x", "bb"}, 1},
        {SLIDE_MATCH_ALL_IN_ORDER, {{1, "a"}, {2, "b"}}, {"ab"}, 0},
        {SLIDE_MATCH_ALL_IN_ORDER, {{1, "a"}, {2, "b"}}, {"ab", "b"}, 1},
        // Unset matchers between set ones are skipped; order is by number.
        {SLIDE_MATCH_ALL_IN_ORDER, {{12, "aa"}, {3, "bb"}}, {"bb", "aa"}, 1},
        {SLIDE_MATCH_ALL, {{4, "aa"}}, {}, 0},
        {SLIDE_MATCH_ONE, {{4, "aa"}}, {}, 0},
        {SLIDE_MATCH_ALL, {}, {"aa"}, 0},
        {SLIDE_MATCH_ALL_IN_ORDER, {}, {"aa"}, 0},
    };
    for (const Case& c : cases) {
        // The case number comes from the address of c within the array, so c has to stay a
        // reference.
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", case " << (&c - cases));
        for (Searcher& m : slide_matchers)
            m.clear();
        for (const auto& [number, pattern] : c.matchers)
            set_matcher(number, pattern);
        PanelData p(0);
        for (const char* text : c.lines)
            p.append_line(new LineText(String(text)));
        slide_match_mode = c.mode;
        EXPECT_EQ(p.slide_matches(), c.expected);
    }
}

// The lines are read afresh from target memory at each step: a byte
// changed between slides is what the next slide sees.
TEST_F(PowerSlide, SlidesAMembersPanelThroughMemory)
{
    std::vector<unsigned char> bytes(0x40, 0);
    // The panel steps by 4 and "hi" is its second byte, so a match can only lie one past a
    // multiple of 4: 0x1025 is "hi" when the panel is at 0x1024.
    bytes[0x25] = 0x77;
    BytesSection* s = add_bytes(0x1000, bytes);
    define("def pair { n8 \"lo\" n8 \"hi\" }\n");
    PanelDataMembers p(def("pair"), 0x1000);
    set_matcher(1, "hi : 0x77");
    answer_setup("0x1100");
    p.handle_key(']');
    EXPECT_EQ(message(), "found a match");
    EXPECT_EQ(p.address, Number(0x1024));
    EXPECT_EQ(std::string(p.lines.nth(1)->text().text()), "hi : 0x77");

    // The section is changed behind the panel's back. The repeat goes from 0x1024 in three steps
    // to 0x1030, where "hi" now reads the byte at 0x1031.
    s->bytes[0x25] = 0;
    s->bytes[0x31] = 0x77;
    p.handle_key('}');
    EXPECT_EQ(message(), "found a match");
    EXPECT_EQ(p.address, Number(0x1030));
}

}  // namespace

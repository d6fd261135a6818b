/*
 * Checks the message row: plain messages, typed answers and choices from a list, all on an
 * in-memory console. Keys are queued before a prompt is called, and the prompt then reads them
 * until Enter or Esc. A hook stores the row and the output column as each key is read, which lets
 * a test look at the screen between two keys although the row is cleared at the end. The fixture
 * opens the console, empties that record and sets the hook, and a test that needs another width
 * opens it again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "browser/colour_schemes.h"
#include "browser/message_line.h"
#include "foundation/console.h"
#include "language/expression_text.h"
#include "tests/support/memory_console.h"

namespace mc = memory_console;

namespace {

// The message row and output column as they were when each key was read.
struct Seen {
    std::string row;
    std::int32_t column;
};

// The hook is a plain function with no link to the test object, so the record has static storage.
// It outlives a test, which is why open() empties it.
std::vector<Seen>& seen()
{
    static std::vector<Seen> s;
    return s;
}

// Runs before the key takes effect: entry i shows the screen after i keys, and the last entry is
// the screen just before Enter or Esc.
void record(std::int32_t) { seen().push_back({mc::row_trimmed(message_row), mc::output_column()}); }

class MessageLine : public ::testing::Test {
protected:
    void SetUp() override { open(80); }
    void TearDown() override { console_close(); }

    // May be called again within a test. The width goes to reset(), and console_open() with zeros
    // takes the console as it was set up there.
    void open(std::int32_t columns)
    {
        mc::reset(columns, 25);
        console_open(0, 0, 0);
        seen().clear();
        mc::set_key_hook(record);
        colour_scheme = 0;
        // Where the main loop leaves the cursor before a key is handled.
        console_set_attribute(scheme_colour(COLOUR_HEADER));
        console_goto(0, message_row);
    }

    // The answer typed as keys, and the screen before the last key.
    int edit(const char* prompt, std::initializer_list<std::int32_t> keys, int max_length = 200)
    {
        // The queue has to be filled first, since prompt_line returns only when it has read a
        // closing key.
        mc::push_keys(keys);
        return prompt_line(prompt, answer, max_length);
    }

    // Starts as "old" so that an answer emptied by Esc differs from one that was never written.
    // The extra byte holds the terminator.
    char answer[prompt_length_limit + 1] = "old";
};

// 100 characters on 80 columns must lose 20 and not wrap to the next row. The shorter message then
// has to wipe the 75 cells left over from the first.
TEST_F(MessageLine, MessagesAreCutOrClearTheRest)
{
    show_message(std::string(100, 'x').c_str());
    EXPECT_EQ(mc::row_text(message_row), std::string(80, 'x'));
    EXPECT_EQ(mc::row_trimmed(message_row + 1), "");
    show_message("short");
    EXPECT_EQ(mc::row_trimmed(message_row), "short");
}

// The prompt takes 6 columns and the answer 3, so output stands at column 9. What was typed can
// only be seen in the record, because the row is blank again on return.
TEST_F(MessageLine, EnterGivesTheTextAndClearsTheRow)
{
    EXPECT_EQ(edit("name: ", {'a', 'b', 'c', key::enter}), 1);
    EXPECT_STREQ(answer, "abc");
    EXPECT_EQ(seen().back().row, "name: abc");
    EXPECT_EQ(seen().back().column, 9);
    EXPECT_EQ(mc::row_trimmed(message_row), "");
    EXPECT_EQ(mc::cursor_type(), CURSOR_HIDDEN);
    EXPECT_GT(mc::flushes(), 0);
}

TEST_F(MessageLine, EscEmptiesTheAnswer)
{
    EXPECT_EQ(edit("name: ", {'a', 'b', key::esc}), 0);
    EXPECT_STREQ(answer, "");
    EXPECT_EQ(mc::row_trimmed(message_row), "");
    EXPECT_EQ(mc::cursor_type(), CURSOR_HIDDEN);
}

TEST_F(MessageLine, TheCursorIsABlockWhileEditing)
{
    std::int32_t shape = -1;
    // A lambda without captures can't reach the local shape, but it can use a static pointer to
    // it. This hook replaces record, so seen() stays empty here.
    static std::int32_t* where = nullptr;
    where = &shape;
    mc::set_key_hook([](std::int32_t) { *where = mc::cursor_type(); });
    edit("name: ", {key::enter});
    EXPECT_EQ(shape, CURSOR_BLOCK);
}

TEST_F(MessageLine, AnswersStopAtTheirLimit)
{
    // A limit of 500 still keeps only 200 characters, so the caller's limit is itself capped. With
    // 0 nothing is kept, yet Enter still returns 1 with an empty answer.
    struct Case {
        int max_length;
        int typed;
        int kept;
    } cases[] = {{500, 201, 200}, {200, 250, 200}, {3, 4, 3}, {0, 2, 0}};
    for (const Case& c : cases) {
        mc::push_text(std::string(c.typed, 'q').c_str());
        mc::push_key(key::enter);
        EXPECT_EQ(prompt_line("p: ", answer, c.max_length), 1);
        EXPECT_EQ(std::string(answer), std::string(c.kept, 'q')) << c.max_length;
    }
}

// Tab stops count from the screen's left edge, prompt included: after 5 prompt columns the tab
// goes to column 8, x fills it and output stands at 9. The answer keeps the tab itself, not
// blanks.
TEST_F(MessageLine, ATabReachesTheNextMultipleOfEight)
{
    edit("abcd ", {'\t', 'x', key::enter});
    EXPECT_STREQ(answer, "\tx");
    EXPECT_EQ(seen().back().row, "abcd    x");
    EXPECT_EQ(seen().back().column, 9);
}

TEST_F(MessageLine, KeysWithoutACharacterAreIgnored)
{
    edit("p: ", {'a', key::f1, key::up, key::home, key::del, 'b', key::enter});
    EXPECT_STREQ(answer, "ab");
}

// With a at column 3, the tab runs from 4 to 8 and c stands at 8. Two removals take c and then the
// whole tab, back to column 4. Left erases too; it does not move within the text.
TEST_F(MessageLine, EachRemovingKeyErasesTheLastCharacter)
{
    for (std::int32_t remove : {key::backspace, key::ctrl_backspace, key::left}) {
        seen().clear();
        edit("p: ", {'a', '\t', 'c', remove, remove, key::enter});
        EXPECT_STREQ(answer, "a") << remove;
        EXPECT_EQ(seen().back().row, "p: a") << remove;
        EXPECT_EQ(seen().back().column, 4) << remove;
    }
    // Nothing typed: the prompt is not eaten into.
    edit("p: ", {key::backspace, 'a', key::enter});
    EXPECT_EQ(seen().back().row, "p: a");
}

// Removed characters stay available behind the end of the answer. The fourth Right finds nothing
// more to bring back and changes nothing.
TEST_F(MessageLine, RightTypesRemovedCharactersAgain)
{
    edit("p: ", {'a', 'b', 'c', key::backspace, key::backspace, key::backspace, key::right,
                 key::right, key::right, key::right, key::enter});
    EXPECT_STREQ(answer, "abc");
    EXPECT_EQ(seen().back().row, "p: abc");

    // Typing x replaces only the remembered b; the c after it survives, so Right yields "axc" and
    // the second Right adds nothing.
    edit("p: ", {'a', 'b', 'c', key::backspace, key::backspace, 'x', key::right, key::right,
                 key::enter});
    EXPECT_STREQ(answer, "axc");
}

TEST_F(MessageLine, LongAnswersScrollAndScrollBack)
{
    const std::string prompt = "question: ";
    std::string text;
    for (int i = 0; i < 70; ++i)
        text += static_cast<char>('a' + i % 26);
    mc::push_text(text.c_str());
    // Eight removals from 70 characters leave 62, and Enter is then key number 79, whose record
    // has index 78.
    for (int i = 0; i < 8; ++i)
        mc::push_key(key::backspace);
    mc::push_key(key::enter);
    ASSERT_EQ(prompt_line(prompt.c_str(), answer, 200), 1);
    EXPECT_EQ(answer, text.substr(0, 62));

    // Before the 70th character the text still fits; the 70th would reach
    // the last column and scrolls by one.
    EXPECT_EQ(seen()[69].row, prompt + text.substr(0, 69));
    // 10 prompt columns and 69 letters use 79 columns. One more letter drops the first from view,
    // and the prompt itself stays in place.
    EXPECT_EQ(seen()[70].row, prompt + text.substr(1));
    EXPECT_EQ(seen()[70].column, 79);
    // Backward scrolling waits until fewer than 72 columns are in use.
    EXPECT_EQ(seen()[77].row, prompt + text.substr(1, 62));
    // With 63 letters left, 62 are shown and 72 columns are used. The next removal would leave 71,
    // so the text moves back by one and 72 are in use again.
    EXPECT_EQ(seen()[78].row, prompt + text.substr(0, 62));
    EXPECT_EQ(seen()[78].column, 72);
}

class Chooser : public MessageLine {
protected:
    int choose(std::initializer_list<std::int32_t> keys, std::vector<ChoiceItem>& items,
               int default_index, ChoiceItem** chosen)
    {
        // These keys go behind any already queued, which ACharacterPicksTheNextItemItBegins uses
        // to put its letters before the Enter.
        mc::push_keys(keys);
        return prompt_choice("p: ", chosen, items.data(), static_cast<int>(items.size()),
                             default_index);
    }
};

// Yes is the default. Moving past either end stays there: two Rights give no, and Tab with two
// Lefts gives yes. A key that fits no item beeps and keeps the choice, and Esc returns 0 with
// value untouched at -1.
TEST_F(Chooser, YesNoFollowsTheKeys)
{
    struct Case {
        std::vector<std::int32_t> keys;
        int result;
        std::int32_t value;
        int beeps;
    } cases[] = {
        {{key::enter}, 1, 1, 0},
        {{'n', key::enter}, 1, 0, 0},
        {{'n', 'y', key::enter}, 1, 1, 0},
        {{'x', key::enter}, 1, 1, 1},
        {{key::right, key::right, key::enter}, 1, 0, 0},
        {{key::tab, key::left, key::left, key::enter}, 1, 1, 0},
        {{key::down, key::enter}, 1, 0, 0},
        {{key::down, key::up, key::enter}, 1, 1, 0},
        {{key::f1, 'n', key::esc}, 0, -1, 1},
    };
    for (const Case& c : cases) {
        // Opening again resets the beep count, so each case is measured alone.
        open(80);
        for (std::int32_t k : c.keys)
            mc::push_key(k);
        std::int32_t value = -1;
        EXPECT_EQ(prompt_yes_no("exit: ", &value), c.result) << c.keys.size();
        EXPECT_EQ(value, c.value) << c.keys.size();
        EXPECT_EQ(mc::beeps(), c.beeps) << c.keys.size();
        EXPECT_EQ(mc::row_trimmed(message_row), "");
    }
}

TEST_F(Chooser, TheCurrentItemIsDrawnSelected)
{
    // Static because the hook can't capture, and cleared since it would keep entries if the test
    // ran twice in one process.
    static std::vector<std::vector<std::int32_t>> colours;
    colours.clear();
    mc::set_key_hook([](std::int32_t) {
        // Behind the 6 columns of "exit: ", column 6 is the y of yes and column 10 the n of no.
        colours.push_back({mc::attribute_at(6, message_row), mc::attribute_at(10, message_row)});
        seen().push_back({mc::row_trimmed(message_row), 0});
    });
    std::int32_t value = 0;
    mc::push_keys({'n', key::enter});
    prompt_yes_no("exit: ", &value);
    const std::int32_t header = scheme_colour(COLOUR_HEADER);
    const std::int32_t selected = scheme_colour(COLOUR_SELECTED_CHOICE);
    // If both colours were equal, the comparisons below could not tell which item is selected.
    ASSERT_NE(header, selected);
    EXPECT_EQ(seen()[0].row, "exit: yes no");
    EXPECT_EQ(colours[0], (std::vector<std::int32_t>{selected, header}));
    EXPECT_EQ(colours[1], (std::vector<std::int32_t>{header, selected}));
    EXPECT_EQ(mc::attribute(), header);
}

// "p: " leaves 17 of 20 columns, while the five names with their blanks need 24. Showing the last
// one whole skips 7 columns, which cuts into bbbb. Up goes straight to the first item, and
// position 20 is 4 times 5, counted from the start of the list and not from the screen.
TEST_F(Chooser, ADistantDefaultOpensScrolledAndMovingBackScrollsBack)
{
    open(20);
    std::vector<ChoiceItem> items = {
        {"aaaa", 0, 0, 0}, {"bbbb", 1, 0, 0}, {"cccc", 2, 0, 0}, {"dddd", 3, 0, 0}, {"eeee", 4, 0, 0}};
    ChoiceItem* chosen = nullptr;
    ASSERT_EQ(choose({key::up, key::enter}, items, 4, &chosen), 1);
    EXPECT_EQ(chosen, &items[0]);
    EXPECT_EQ(seen()[0].row, "p: bb cccc dddd eeee");
    EXPECT_EQ(seen()[1].row, "p: aaaa bbbb cccc dd");
    EXPECT_EQ(items[4].position, 20);
    EXPECT_EQ(items[4].length, 4);
}

// The search starts after the current item and wraps, so one a goes from abc to axe and a second
// returns to abc. It minds case: A matches nothing and the default stays.
TEST_F(Chooser, ACharacterPicksTheNextItemItBegins)
{
    std::vector<ChoiceItem> items = {{"abc", 0, 0, 0}, {"axe", 1, 0, 0}, {"bee", 2, 0, 0}};
    struct Case {
        std::vector<std::int32_t> keys;
        int chosen;
    } cases[] = {
        {{'a'}, 1}, {{'a', 'a'}, 0}, {{'b'}, 2}, {{'b', 'b'}, 2}, {{'A'}, 0}, {{'b', 'a'}, 0},
    };
    for (const Case& c : cases) {
        for (std::int32_t k : c.keys)
            mc::push_key(k);
        ChoiceItem* chosen = nullptr;
        ASSERT_EQ(choose({key::enter}, items, 0, &chosen), 1);
        EXPECT_EQ(chosen - items.data(), c.chosen) << c.keys.size();
    }
}

// The blank is written into the caller's own table, so it takes one column and x starts at 2 after
// the separator.
TEST_F(Chooser, AnEmptyNameShowsAsABlank)
{
    std::vector<ChoiceItem> items = {{"", 7, 0, 0}, {"x", 8, 0, 0}};
    ChoiceItem* chosen = nullptr;
    ASSERT_EQ(choose({key::enter}, items, 0, &chosen), 1);
    EXPECT_STREQ(chosen->name, " ");
    EXPECT_EQ(items[1].position, 2);
}

// Positions can't be written into a constant table, yet the result must still point into that
// table and not into a copy.
TEST_F(Chooser, AConstantTableIsLeftAsItWas)
{
    static const ChoiceItem items[] = {{"one", 1, 0, 0}, {"two", 2, 0, 0}};
    const ChoiceItem* chosen = nullptr;
    mc::push_keys({key::right, key::enter});
    ASSERT_EQ(prompt_choice("p: ", &chosen, items, 2, 0), 1);
    EXPECT_EQ(chosen, &items[1]);
    EXPECT_EQ(seen()[0].row, "p: one two");
}

TEST_F(MessageLine, EvaluatorMessagesAppearOnTheMessageRow)
{
    Number value = 0;
    EXPECT_EQ(evaluate_text("1 +", 1, &value, nullptr, nullptr, 0), 0);
    EXPECT_NE(mc::row_trimmed(message_row), "");
    EXPECT_EQ(mc::row_trimmed(message_row + 1), "");
}

// A prompt longer than the row is cut so the answer keeps its room: the row
// below stays untouched and the last key typed is always on screen.
TEST_F(MessageLine, APromptTooLongForTheRowIsCutAndTheAnswerStaysVisible)
{
    const struct { std::int32_t columns; int prompt_length; const char* typed; } cases[] = {
        {40, 100, "abc"},
        {40, 24, "abc"},
        {40, 25, "abc"},
        {40, 100, "a long answer that has to scroll\tto stay in view"},
        {80, 200, "x"},
        {132, 130, "the end"},
    };
    for (const auto& c : cases) {
        open(c.columns);
        // Filling the row below makes both a wrapped character and a stray clear visible.
        for (std::int32_t column = 0; column < c.columns; ++column) {
            console_goto(column, message_row + 1);
            console_put_string("=");
        }
        std::string prompt;
        for (int i = 0; i < c.prompt_length; ++i)
            prompt += static_cast<char>('A' + i % 26);
        mc::push_text(c.typed);
        mc::push_key(key::enter);
        const std::string what = std::to_string(c.columns) + " " + std::to_string(c.prompt_length) + " " + c.typed;
        ASSERT_EQ(prompt_line(prompt.c_str(), answer, prompt_length_limit), 1) << what;
        EXPECT_STREQ(answer, c.typed) << what;
        // A prompt that leaves fewer than prompt_answer_room columns is cut to columns minus that
        // room; a shorter one is shown whole.
        const std::size_t shown =
            std::min(prompt.size(), static_cast<std::size_t>(c.columns - prompt_answer_room));
        const Seen& last = seen().back();
        EXPECT_EQ(last.row.substr(0, shown), prompt.substr(0, shown)) << what;
        EXPECT_EQ(last.row.back(), std::string(c.typed).back()) << what;
        EXPECT_LT(last.column, c.columns) << what;
        EXPECT_EQ(mc::row_text(message_row + 1), std::string(static_cast<std::size_t>(c.columns), '=')) << what;
    }
}

TEST_F(Chooser, APromptTooLongForTheRowLeavesTheItemsInView)
{
    open(40);
    std::int32_t value = -1;
    mc::push_keys({'n', key::enter});
    const std::string prompt(60, 'p');
    ASSERT_EQ(prompt_yes_no(prompt.c_str(), &value), 1);
    EXPECT_EQ(value, 0);
    // The prompt gives way to the items here, cut by prompt_choice_room, so that both choices stay
    // on the row.
    EXPECT_EQ(seen()[0].row, std::string(40 - prompt_choice_room, 'p') + "yes no");
    EXPECT_EQ(mc::row_trimmed(message_row + 1), "");
}

}  // namespace

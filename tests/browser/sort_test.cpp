/*
 * Checks the sorting of a panel's lines and the reading of numbers for it. A line's key is the
 * text after the first match of the sort pattern, compared as text or as a signed or unsigned
 * number. The result is a new panel whose title suffix tells how it was sorted. The pattern,
 * direction and comparison are shared settings, which the tests set directly or through the
 * questions of the S key.
 */
#include "foundation/number.h"
#include "tests/browser/line_search_fixture.h"

namespace {

struct NumberCase {
    const char* text;
    int found;
    Number value;
};

// The prefix chooses the base, so "010" is octal 8. Leading white space and one sign are accepted,
// but a digit must follow the sign at once. Text after the digits is ignored: "12ab" reads as 12.
const NumberCase number_cases[] = {
    {"010", 1, 8},
    {"0x10", 1, 16},
    {"16", 1, 16},
    {"0b101 rest", 1, 5},
    {"0o17", 1, 15},
    {" \t\r\n\v\f+42", 1, 42},
    {"-5", 1, Number(0) - 5},
    {"12ab", 1, 12},
    {"abc", 0, 0},
    {"", 0, 0},
    {"- 5", 0, 0},
    {"+-5", 0, 0},
};

TEST(SortNumber, ReadsLikeTheCommandLine)
{
    for (const NumberCase& c : number_cases) {
        Number v = 12345;
        EXPECT_EQ(parse_sort_number(c.text, &v), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(SortNumber, WrapsAtTheNumberWidth)
{
    Number v = 0;
    // 2 to the power of the width plus 3.
    std::string text = "0x1" + std::string(number_bits / 4, '0') + "3";
    // A number too wide still counts as found; only its low bits are kept.
    ASSERT_EQ(parse_sort_number(text.c_str(), &v), 1);
    EXPECT_EQ(v, 3u);
}

class Sorting : public LineSearchFixture {
protected:
    void fill(std::initializer_list<const char*> texts)
    {
        for (const char* t : texts)
            p.append_line(new LineText(t));
    }
    // Sets the shared sort settings, sorts p and returns the texts of the new panel. That panel is
    // freed on return, so the texts and the suffix are copied out. p itself keeps its order, which
    // lets a test sort it several times.
    std::vector<std::string> sorted(const char* pattern, int ere, int ascending, int comparison,
                                    std::string* suffix = nullptr)
    {
        const char* error = nullptr;
        EXPECT_EQ(sort_searcher.accept(pattern, ere, 1, &error), 1);
        sort_ascending = ascending;
        sort_comparison = comparison;
        std::unique_ptr<Panel> built(p.sort_lines());
        if (suffix)
            *suffix = built->title_suffix.text();
        std::vector<std::string> out;
        for (Line* l = built->lines.first(); l; l = static_cast<Line*>(l->next))
            out.push_back(l->text().text());
        return out;
    }
    Panel p;
};

TEST_F(Sorting, TextualKeysFollowTheFirstMatch)
{
    fill({"b=3 z", "a=1 y", "c=2 x", "no key"});
    std::string suffix;
    // The keys are "3 z", "1 y" and "2 x"; a line without a match has an empty key and comes
    // first.
    EXPECT_EQ(sorted("=", 0, 1, SORT_TEXTUAL, &suffix),
              (std::vector<std::string>{"no key", "a=1 y", "c=2 x", "b=3 z"}));
    EXPECT_EQ(suffix, ", textual sort = asc");
    // Now the keys are z, y, x and "key", since "no key" also holds a blank.
    EXPECT_EQ(sorted(" ", 0, 0, SORT_TEXTUAL, &suffix),
              (std::vector<std::string>{"b=3 z", "a=1 y", "c=2 x", "no key"}));
    // The middle one of the three blanks is the pattern itself.
    EXPECT_EQ(suffix, ", textual sort   desc");
}

TEST_F(Sorting, BytesAboveTheAsciiRangeSortLast)
{
    fill({"\xE9t\xE9", "zoo", "Apple"});
    // Bytes compare as unsigned: 0xE9 is 233 and follows z, while as a signed char it would be
    // negative and come first.
    EXPECT_EQ(sorted("", 0, 1, SORT_TEXTUAL), (std::vector<std::string>{"Apple", "zoo", "\xE9t\xE9"}));
}

TEST_F(Sorting, EqualKeysKeepThePanelOrderBothWays)
{
    fill({"b 1", "a 2", "c 1", "d 2"});
    EXPECT_EQ(sorted(" ", 0, 1, SORT_TEXTUAL), (std::vector<std::string>{"b 1", "c 1", "a 2", "d 2"}));
    // Descending is not the ascending result reversed: "a 2" still precedes "d 2", as in the
    // panel.
    EXPECT_EQ(sorted(" ", 0, 0, SORT_UNSIGNED_NUMERIC), (std::vector<std::string>{"a 2", "d 2", "b 1", "c 1"}));
}

TEST_F(Sorting, EmptyPlainPatternKeysOnTheWholeLine)
{
    fill({"pear", "apple", "fig"});
    EXPECT_EQ(sorted("", 0, 1, SORT_TEXTUAL), (std::vector<std::string>{"apple", "fig", "pear"}));
}

TEST_F(Sorting, ExpressionKeyStartsAfterTheLongestMatch)
{
    fill({"id: 7 n", "id:   3 n", "id:5 n"});
    // The match takes in all the blanks, leaving the keys "3 n", "5 n" and "7 n". If blanks stayed
    // in the keys, "id: 7 n" would come before "id:5 n".
    EXPECT_EQ(sorted("id: *", 1, 1, SORT_TEXTUAL), (std::vector<std::string>{"id:   3 n", "id:5 n", "id: 7 n"}));
}

TEST_F(Sorting, SignedAndUnsignedReadMinusFiveDifferently)
{
    fill({"v 0", "v -5", "v 7", "v x", "v 0x10", "v 010"});
    std::string suffix;
    EXPECT_EQ(sorted("v", 0, 1, SORT_SIGNED_NUMERIC, &suffix)[0], "v -5");
    EXPECT_EQ(suffix, ", signed-numeric sort v asc");
    // Read as unsigned, -5 wraps to near the largest number and moves from first to last.
    std::vector<std::string> u = sorted("v", 0, 1, SORT_UNSIGNED_NUMERIC, &suffix);
    EXPECT_EQ(suffix, ", unsigned-numeric sort v asc");
    // A key that is no number reads as 0 and ties with "v 0"; ties keep
    // their order in the panel.
    EXPECT_EQ(u, (std::vector<std::string>{"v 0", "v x", "v 7", "v 010", "v 0x10", "v -5"}));
    EXPECT_EQ(sorted("v", 0, 0, SORT_SIGNED_NUMERIC, &suffix),
              (std::vector<std::string>{"v 0x10", "v 010", "v 7", "v 0", "v x", "v -5"}));
    EXPECT_EQ(suffix, ", signed-numeric sort v desc");
}

TEST_F(Sorting, SortKeyAsksItsThreeQuestions)
{
    fill({"n 2", "n 10", "n 1"});
    p.title_suffix = ", include n";
    // Pattern; Enter on "yes"; "u" selects "unsigned-numeric".
    memory_console::push_text("n\r\ru\r");
    EXPECT_EQ(p.handle_key('S'), 1);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(sort_ascending, 1);
    EXPECT_EQ(sort_comparison, SORT_UNSIGNED_NUMERIC);
    EXPECT_EQ(std::string(pushed[0]->title_suffix.text()), ", include n, unsigned-numeric sort n asc");
    // As text, "10" would come before "2"; last place shows that the numeric choice took effect.
    EXPECT_EQ(std::string(pushed[0]->lines.nth(2)->text().text()), "n 10");
    // The original panel keeps its order.
    EXPECT_EQ(std::string(p.lines.nth(0)->text().text()), "n 2");
}

TEST_F(Sorting, EscAtALaterQuestionAbortsTheSort)
{
    fill({"a"});
    const std::int32_t esc = key::esc;
    // The first run presses Esc at the direction question, the second at the comparison question.
    for (std::vector<std::int32_t> keys : {std::vector<std::int32_t>{'a', '\r', esc},
                                           std::vector<std::int32_t>{'a', '\r', '\r', esc}}) {
        // Cleared on each round so that the check below sees what this abort did.
        skip_line_redraw = 0;
        for (std::int32_t k : keys)
            memory_console::push_key(k);
        EXPECT_EQ(p.handle_key('S'), 1);
        EXPECT_EQ(memory_console::row_trimmed(2), "aborted");
        EXPECT_EQ(skip_line_redraw, 1);
        EXPECT_TRUE(pushed.empty());
    }
}

}  // namespace

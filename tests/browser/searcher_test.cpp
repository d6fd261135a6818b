/*
 * Checks the pattern matching behind the line searches. accept stores a pattern with two flags,
 * expression or plain and case-sensitive or not; matches then tells whether a text contains it,
 * and match_extent also gives where the first match lies. prompt asks for the pattern on the
 * console and replaces the stored one only if the answer is accepted. The prompt tests queue their
 * keys before the call, because prompt reads them while it runs, and find its messages on row 2 of
 * the memory console.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <random>
#include <string>

#include "browser/browser_settings.h"
#include "browser/searcher.h"
#include "foundation/console.h"
#include "tests/support/memory_console.h"

namespace {

// start counts from 0 and end is one past the last matched character: "main" in "x = MAIN();"
// gives 4 and 8. An empty pattern matches at 0 with no length. Where matches is 0, start and end
// are not checked.
struct MatchCase {
    const char* pattern;
    int ere, case_sensitive;
    const char* stored;
    const char* text;
    int matches;
    int start, end;  // of the first match when it matches
};

// A plain pattern that ignores case is stored in lower case, with bytes outside ASCII left alone.
// Among expression matches starting at the same place the longest wins: a|ab on "xab" gives 1 to
// 3, not 1 to 2.
const MatchCase match_cases[] = {
    {"MaIn", 0, 0, "main", "x = MAIN();", 1, 4, 8},
    {"MaIn", 0, 0, "main", "MAIN()", 1, 0, 4},
    {"Main", 0, 1, "Main", "main", 0, 0, 0},
    {"Main", 0, 1, "Main", "int Main(", 1, 4, 8},
    {"ab+", 1, 0, "ab+", "xABBBy", 1, 1, 5},
    {"ab+", 1, 1, "ab+", "xABBBy", 0, 0, 0},
    {"b", 0, 1, "b", "abcb", 1, 1, 2},
    {"", 0, 1, "", "anything", 1, 0, 0},
    {"", 0, 0, "", "", 1, 0, 0},
    {"a+b", 0, 1, "a+b", "aab a+b", 1, 4, 7},
    {"a|ab", 1, 1, "a|ab", "xab", 1, 1, 3},
    {"^b", 1, 1, "^b", "ab", 0, 0, 0},
    {"[0-9]+$", 1, 1, "[0-9]+$", "n 12 345", 1, 5, 8},
    {"\\<is\\>", 1, 1, "\\<is\\>", "this is", 1, 5, 7},
    {"(a)\\1", 1, 1, "(a)\\1", "xaab", 1, 1, 3},
    {"\xC4X", 0, 0, "\xC4x", "\xC4xy", 1, 0, 2},
};

class SearcherMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(SearcherMatching, StoresPatternAndFindsFirstMatch)
{
    const MatchCase& c = GetParam();
    Searcher s;
    const char* error = nullptr;
    ASSERT_EQ(s.accept(c.pattern, c.ere, c.case_sensitive, &error), 1);
    EXPECT_EQ(s.is_set(), 1);
    EXPECT_EQ(s.is_ere(), c.ere);
    EXPECT_EQ(s.case_sensitive(), c.case_sensitive);
    EXPECT_STREQ(s.pattern(), c.stored);
    EXPECT_EQ(s.matches(c.text), c.matches);
    int start = -1, end = -1;
    EXPECT_EQ(s.match_extent(c.text, &start, &end), c.matches);
    if (c.matches) {
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SearcherMatching, ::testing::ValuesIn(match_cases));

TEST(Searcher, LowerCaseTouchesOnlyAsciiCapitals)
{
    // The characters @ [ ` { stand right beside the two letter ranges, so a range check that is
    // off by one would show. 0xC4 and 0xE4 differ by 0x20, as ASCII capitals and small letters do,
    // yet must stay as they are.
    char text[] = "AZaz09@[`{\xC4\xE4";
    lower_case_in_place(text);
    EXPECT_STREQ(text, "azaz09@[`{\xC4\xE4");
}

TEST(Searcher, CaseInsensitiveSearchSeesTheWholeOfALongText)
{
    Searcher plain, ere;
    const char* error = nullptr;
    ASSERT_EQ(plain.accept("NeedLE", 0, 0, &error), 1);
    ASSERT_EQ(ere.accept("need(le)+", 1, 0, &error), 1);
    // The match lies behind 700 other characters, so lowering only a first part of the text would
    // miss it.
    std::string text(700, 'x');
    text += "NEEDLE";
    int start = 0, end = 0;
    EXPECT_EQ(plain.matches(text.c_str()), 1);
    EXPECT_EQ(ere.match_extent(text.c_str(), &start, &end), 1);
    EXPECT_EQ(start, 700);
    EXPECT_EQ(end, 706);
}

TEST(Searcher, ClearForgetsThePatternAndItsProgram)
{
    Searcher s;
    const char* error = nullptr;
    ASSERT_EQ(s.accept("a*", 1, 1, &error), 1);
    s.clear();
    EXPECT_EQ(s.is_set(), 0);
    EXPECT_EQ(s.is_ere(), 0);
    // Set again after a clear, a plain pattern has no program left over.
    ASSERT_EQ(s.accept("q", 0, 1, &error), 1);
    EXPECT_EQ(s.is_ere(), 0);
    // A leftover a* would match here.
    EXPECT_EQ(s.matches("aaa"), 0);
}

TEST(Searcher, LongAnswerIsCutToTheLimit)
{
    Searcher s;
    const char* error = nullptr;
    // An answer that is too long is shortened and accepted, not refused.
    std::string answer(search_pattern_limit + 20, 'k');
    ASSERT_EQ(s.accept(answer.c_str(), 0, 1, &error), 1);
    EXPECT_EQ(std::string(s.pattern()), std::string(search_pattern_limit, 'k'));
}

// Works on its own copy, so the caller's string keeps its case for the comparison.
std::string lowered(std::string text)
{
    lower_case_in_place(text.data());
    return text;
}

// Over random patterns and texts of a few letters of both cases: ignoring
// case is the case-sensitive search of the lowered pattern in the lowered
// text, and the line test agrees with the extent on whether there is a match.
TEST(Searcher, IgnoringCaseIsSearchingLoweredTexts)
{
    // The fixed seed repeats the same rounds on a given standard library, so a failure can be run
    // again.
    std::mt19937 random(20261227);
    const char pattern_chars[] = "aAbB.*+?|()";
    const char text_chars[] = "aAbB ";
    // Gives a string of 0 to n characters, so empty patterns and texts occur too. Both ends of the
    // distribution are inclusive, hence the - 1 on the index.
    auto pick = [&](const char* from, std::size_t n) {
        std::string out;
        for (std::size_t i = std::uniform_int_distribution<std::size_t>(0, n)(random); i > 0; --i)
            out += from[std::uniform_int_distribution<std::size_t>(0, std::strlen(from) - 1)(random)];
        return out;
    };
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        const int ere = round % 2;
        // Plain patterns are drawn from the letters of the texts, which makes matches frequent;
        // only expressions get the operators.
        const std::string pattern = pick(ere ? pattern_chars : text_chars, 5);
        Searcher ignoring, model;
        const char* error = nullptr;
        // Random operators often form no valid expression, such as a lone "(", and such rounds are
        // passed over. Once a pattern is accepted, its lowered form must be accepted as well.
        if (!ignoring.accept(pattern.c_str(), ere, 0, &error))
            continue;
        ASSERT_EQ(model.accept(lowered(pattern).c_str(), ere, 1, &error), 1) << pattern;
        for (int k = 0; k < 4; ++k) {
            const std::string text = pick(text_chars, 12);
            const std::string low = lowered(text);
            int s1 = -1, e1 = -1, s2 = -1, e2 = -1;
            const int found = ignoring.match_extent(text.c_str(), &s1, &e1);
            ASSERT_EQ(found, model.match_extent(low.c_str(), &s2, &e2)) << pattern << " / " << text;
            ASSERT_EQ(ignoring.matches(text.c_str()), found) << pattern << " / " << text;
            if (found) {
                ASSERT_EQ(s1, s2) << pattern << " / " << text;
                ASSERT_EQ(e1, e2) << pattern << " / " << text;
            }
            // For plain patterns std::string::find serves as a second model, independent of
            // Searcher.
            if (!ere) {
                const std::size_t at = low.find(lowered(pattern));
                ASSERT_EQ(found, at != std::string::npos) << pattern << " / " << text;
                if (found) {
                    ASSERT_EQ(s1, static_cast<int>(at));
                }
            }
            ++compared;
        }
    }
    // The 1500 plain rounds give at most 6000 comparisons, so passing this needs some expressions
    // to have been accepted and compared too.
    EXPECT_GT(compared, 6000);
}

class SearcherPrompt : public ::testing::Test {
protected:
    void SetUp() override
    {
        memory_console::reset(80, 25);
        console_columns = 80;
        console_rows = 25;
    }
};

// Global because the key hook is a free function with no object to keep its result in.
std::string row_at_first_key;
// Keeps the row only at the first key. The added bar makes even a blank row non-empty, so later
// keys don't overwrite it, and marks where the trimmed text ends.
void look_at_prompt(std::int32_t)
{
    if (row_at_first_key.empty())
        row_at_first_key = memory_console::row_trimmed(2) + "|";
}

TEST_F(SearcherPrompt, PromptNamesTheFlagsOfThePatternToCome)
{
    struct Case {
        int ere, case_sensitive;
        const char* shown;
    } cases[] = {
        {0, 1, "find:|"},
        {1, 1, "find ERE:|"},
        {0, 0, "find I:|"},
        {1, 0, "find ERE I:|"},
    };
    memory_console::set_key_hook(look_at_prompt);
    for (const Case& c : cases) {
        Searcher s;
        // Must be emptied for each case, or the hook would keep the row of the previous one.
        row_at_first_key.clear();
        memory_console::push_key(key::enter);
        EXPECT_EQ(s.prompt("find", c.ere, c.case_sensitive), 1);
        EXPECT_EQ(row_at_first_key, c.shown);
    }
    // Without this the hook would go on running for the keys of later tests.
    memory_console::set_key_hook(nullptr);
}

TEST_F(SearcherPrompt, AcceptedAnswerReplacesThePattern)
{
    Searcher s;
    memory_console::push_text("Ab+\r");
    ASSERT_EQ(s.prompt("find", 1, 0), 1);
    // An expression keeps its capitals even when case is ignored, unlike a plain pattern.
    EXPECT_STREQ(s.pattern(), "Ab+");
    EXPECT_EQ(s.is_ere(), 1);
    EXPECT_EQ(s.case_sensitive(), 0);
    EXPECT_EQ(s.matches("xaBBy"), 1);
}

TEST_F(SearcherPrompt, BadExpressionKeepsThePreviousPattern)
{
    Searcher s;
    memory_console::push_text("abc\r");
    ASSERT_EQ(s.prompt("find", 0, 1), 1);
    memory_console::push_text("(\r");
    // The new expression has to compile before anything is replaced: text, flags and matching all
    // stay those of "abc".
    EXPECT_EQ(s.prompt("find", 1, 1), 0);
    EXPECT_EQ(memory_console::row_trimmed(2), "bad ERE: unfinished sub-expression");
    EXPECT_STREQ(s.pattern(), "abc");
    EXPECT_EQ(s.is_ere(), 0);
    EXPECT_EQ(s.matches("xabcx"), 1);
}

TEST_F(SearcherPrompt, EscKeepsEverythingAndSaysAborted)
{
    Searcher s;
    memory_console::push_text("x+\r");
    ASSERT_EQ(s.prompt("find", 1, 1), 1);
    memory_console::push_text("other");
    memory_console::push_key(key::esc);
    // Both the typed text and the new flags are dropped.
    EXPECT_EQ(s.prompt("find", 0, 0), 0);
    EXPECT_EQ(memory_console::row_trimmed(2), "aborted");
    EXPECT_STREQ(s.pattern(), "x+");
    EXPECT_EQ(s.is_ere(), 1);
    EXPECT_EQ(s.case_sensitive(), 1);
}

TEST_F(SearcherPrompt, EmptyAnswerIsAPattern)
{
    Searcher s;
    memory_console::push_key(key::enter);
    ASSERT_EQ(s.prompt("sort after", 0, 1), 1);
    // An empty pattern counts as set, so is_set can't be judged by the pattern's length.
    EXPECT_EQ(s.is_set(), 1);
    EXPECT_EQ(s.matches(""), 1);
}

}  // namespace

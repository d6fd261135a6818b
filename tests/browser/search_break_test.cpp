// A break stops a search that is slow inside one line: find, tagging, the
// filters and the sort all end with "interrupted" and change nothing.
#include "foundation/polling.h"
#include "tests/browser/line_search_fixture.h"

namespace {

// The walk for this pattern on a line of x's doubles with every x: on 34 it
// would run for most of an hour. The xy at the end gets the line past the
// quick test for a y after some x; no split of the x's before the w is
// followed by its first part and a y.
const char* const hopeless_pattern = "(x+)*\\1y";
const std::string no_match_after_the_xs = "wxy";
const std::string hopeless_line = std::string(34, 'x') + no_match_after_the_xs;

class SearchBreak : public LineSearchFixture {
protected:
    void SetUp() override
    {
        LineSearchFixture::SetUp();
        ere_searching = 1;
    }
    int press(Panel& panel, std::int32_t k, const std::string& typed)
    {
        memory_console::push_text(typed.c_str());
        return panel.handle_key(k);
    }
    std::vector<int> tags(const Panel& panel)
    {
        std::vector<int> out;
        for (Line* l = panel.lines.first(); l; l = static_cast<Line*>(l->next))
            out.push_back(l->tag);
        return out;
    }
};

struct Command {
    std::int32_t key;
    const char* answers_after_pattern;  // the prompts that follow the pattern's
};
// Find (forwards), tag, untag, include, exclude, sort (ascending, textual).
const Command commands[] = {
    {'/', "\r"}, {'T', ""}, {'U', ""}, {'i', ""}, {'x', ""}, {'S', "\r\r"},
};

TEST_F(SearchBreak, BreakInsideOneLineStopsEveryLineSearch)
{
    for (const Command& c : commands) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)));
        Panel p;
        // The first line matches, so a tag run has work to lose.
        p.append_line(new LineText("xxxy"));
        p.append_line(new BreakingLine(hopeless_line.c_str()));
        p.append_line(new LineText("xxy"));
        p.lines.nth(0)->tag = c.key == 'U' ? 1 : 0;
        const std::vector<int> tags_before = tags(p);
        memory_console::press_break();  // pressed before the search: dropped
        EXPECT_EQ(press(p, c.key, std::string(hopeless_pattern) + "\r" + c.answers_after_pattern), 1);
        EXPECT_EQ(message(), "interrupted");
        EXPECT_EQ(p.current, 0);
        EXPECT_EQ(tags(p), tags_before);
        EXPECT_TRUE(pushed.empty());
        // The break was spent on this search; none is left for the next.
        EXPECT_EQ(break_requested(), 0);
    }
}

TEST_F(SearchBreak, SlowLinesWithoutABreakAreSearchedToTheEnd)
{
    // Tens of thousands of steps on each line: the walk polls for a break
    // many times over and goes on.
    const std::string slow(16, 'x');
    Panel p;
    p.append_line(new LineText("start"));
    p.append_line(new LineText((slow + no_match_after_the_xs).c_str()));
    p.append_line(new LineText((slow + "y").c_str()));
    EXPECT_EQ(press(p, '/', std::string(hopeless_pattern) + "\r\r"), 1);
    EXPECT_EQ(message(), "found pattern ok");
    EXPECT_EQ(p.current, 2);
    EXPECT_EQ(press(p, 'T', std::string(hopeless_pattern) + "\r"), 1);
    EXPECT_EQ(message(), "1 matches");
    EXPECT_EQ(tags(p), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(press(p, 'x', std::string(hopeless_pattern) + "\r"), 1);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0]->line_count(), 2);
}

}  // namespace

/*
 * Runs the line commands of a panel, which are find, tag, include, exclude and snapshot, by
 * queueing the answers to their prompts and then sending the key. Finds and tag searches move the
 * current line, while filters and snapshots leave the panel as it was and build a new one, which
 * most tests pick up from the fixture's pushed list. The find pattern and its direction are shared
 * state outside the panel, so a later key depends on the find before it. The last tests use lines
 * that record the screen or change their text, to check when a line is rendered.
 */
#include "tests/browser/line_search_fixture.h"

namespace {

class LineSearch : public LineSearchFixture {
protected:
    void fill(std::initializer_list<const char*> texts)
    {
        for (const char* t : texts)
            p.append_line(new LineText(t));
    }
    // A key with the answers its prompts read.
    int press(std::int32_t k, const char* typed = "")
    {
        // Queued first, since handle_key reads the prompts before it returns. Each \r in typed
        // ends one prompt, so a find needs two: pattern and direction.
        memory_console::push_text(typed);
        return p.handle_key(k);
    }
    std::vector<std::string> texts(const Panel& panel)
    {
        // Text is rendered here, at the call, so a line whose text can change shows its present
        // state.
        std::vector<std::string> out;
        for (Line* l = panel.lines.first(); l; l = static_cast<Line*>(l->next))
            out.push_back(l->text().text());
        return out;
    }
    std::vector<int> tags()
    {
        std::vector<int> out;
        for (Line* l = p.lines.first(); l; l = static_cast<Line*>(l->next))
            out.push_back(l->tag);
        return out;
    }
    Panel p;
};

TEST_F(LineSearch, FindMovesToTheNextMatchWithoutWrapping)
{
    fill({"alpha", "beta", "gamma", "alphabet", "delta"});
    // Pattern, then Enter on the preselected "yes".
    EXPECT_EQ(press('/', "alpha\r\r"), 1);
    EXPECT_EQ(p.current, 3);
    EXPECT_EQ(message(), "found pattern ok");
    EXPECT_EQ(find_forwards, 1);
    EXPECT_EQ(press('n'), 1);
    EXPECT_EQ(p.current, 3);
    EXPECT_EQ(message(), "not found pattern");
    EXPECT_EQ(press('\\'), 1);
    EXPECT_EQ(message(), "next 'find-next' will scan backwards");
    EXPECT_EQ(press(key::f10), 1);
    EXPECT_EQ(p.current, 0);
    EXPECT_EQ(press('\\'), 1);
    EXPECT_EQ(message(), "next 'find-next' will scan forwards");
}

// The direction chosen at the prompt is kept, so 'n' goes on upwards from 2 to 0 without asking
// again.
TEST_F(LineSearch, FindBackwardsAfterNoAnswer)
{
    fill({"key 1", "x", "key 2", "x", "x"});
    p.set_current(4);
    // "n" selects the "no" item of the direction question.
    EXPECT_EQ(press('f', "key\rn\r"), 1);
    EXPECT_EQ(find_forwards, 0);
    EXPECT_EQ(p.current, 2);
    EXPECT_EQ(press('n'), 1);
    EXPECT_EQ(p.current, 0);
}

TEST_F(LineSearch, FindNeverTestsTheCurrentLine)
{
    fill({"only"});
    EXPECT_EQ(press(key::f9, "only\r\r"), 1);
    EXPECT_EQ(p.current, 0);
    EXPECT_EQ(message(), "not found pattern");
    Panel empty;
    // The pattern typed on p serves this panel as well, as the searcher isn't part of a panel.
    empty.find_next();
    EXPECT_EQ(message(), "not found pattern");
}

TEST_F(LineSearch, FindCaseInsensitiveEreFollowsTheToggles)
{
    fill({"start", "value 0x1F", "VALUE 0X2a"});
    ere_searching = 1;
    case_sensitive_searching = 0;
    EXPECT_EQ(press('/', "value 0x[0-9a-f]*a$\r\r"), 1);
    EXPECT_EQ(p.current, 2);
    EXPECT_STREQ(find_searcher.pattern(), "value 0x[0-9a-f]*a$");
}

TEST_F(LineSearch, EscAtEitherFindPromptAborts)
{
    fill({"a", "b", "c"});
    memory_console::push_text("c");
    memory_console::push_key(key::esc);
    EXPECT_EQ(p.handle_key('/'), 1);
    EXPECT_EQ(message(), "aborted");
    // Esc at the first prompt comes before the pattern is taken over, so there is still no
    // previous search.
    EXPECT_EQ(find_searcher.is_set(), 0);
    // The pattern is accepted this time and Esc answers the direction question; the cursor must
    // not move although "c" is there to be found.
    memory_console::push_text("c\r");
    memory_console::push_key(key::esc);
    EXPECT_EQ(p.handle_key('/'), 1);
    EXPECT_EQ(message(), "aborted");
    EXPECT_EQ(p.current, 0);
}

TEST_F(LineSearch, FindNextAndReverseNeedAPattern)
{
    fill({"a", "b"});
    for (std::int32_t k : {std::int32_t('n'), key::f10, std::int32_t('\\')}) {
        EXPECT_EQ(press(k), 1);
        EXPECT_EQ(message(), "no previous search");
    }
    // The help lists 'n' once a pattern exists, so the keys offered match what would work.
    EXPECT_EQ(std::string(p.key_help().text()).find(",n"), std::string::npos);
    press('/', "b\r\r");
    EXPECT_NE(std::string(p.key_help().text()).find(", p, f,n, i,x"), std::string::npos);
}

// The break comes on the middle line, before the target at index 2 is reached, and the cursor is
// left on 0, not on the line where the search stopped.
TEST_F(LineSearch, BreakDuringFindStopsWhereTheCursorWas)
{
    p.append_line(new LineText("start"));
    p.append_line(new BreakingLine("one"));
    p.append_line(new LineText("target"));
    // A break pressed before the search is dropped.
    memory_console::press_break();
    EXPECT_EQ(press('/', "target\r\r"), 1);
    EXPECT_EQ(message(), "interrupted");
    EXPECT_EQ(p.current, 0);
}

// Like a find, a tag search starts beside the current line and doesn't wrap: 0 to 1 to 3, then it
// fails and stays at 3. Going back from there gives 1.
TEST_F(LineSearch, TagSearchesBothWays)
{
    fill({"a", "b", "c", "d", "e"});
    p.lines.nth(1)->tag = 1;
    p.lines.nth(3)->tag = 1;
    EXPECT_EQ(press(0x7500), 1);  // Ctrl-End
    EXPECT_EQ(p.current, 1);
    EXPECT_EQ(message(), "found tag ok");
    EXPECT_EQ(press(0x7500), 1);
    EXPECT_EQ(p.current, 3);
    EXPECT_EQ(press(0x7500), 1);
    EXPECT_EQ(p.current, 3);
    EXPECT_EQ(message(), "not found tag");
    EXPECT_EQ(press(0x7700), 1);  // Ctrl-Home
    EXPECT_EQ(p.current, 1);
    Panel empty;
    empty.find_tag(1);
    EXPECT_EQ(message(), "not found tag");
}

TEST_F(LineSearch, TaggingCountsEveryMatchingLine)
{
    fill({"ab", "b", "abc", "c"});
    // "ab" is found in "ab" and "abc", so two lines match. The later "b" is also in the line "b",
    // which makes three, although that line had no tag to lose.
    EXPECT_EQ(press('T', "ab\r"), 1);
    EXPECT_EQ(message(), "2 matches");
    EXPECT_EQ(tags(), (std::vector<int>{1, 0, 1, 0}));
    // Lines already untagged still count.
    EXPECT_EQ(press('U', "b\r"), 1);
    EXPECT_EQ(message(), "3 matches");
    EXPECT_EQ(tags(), (std::vector<int>{0, 0, 0, 0}));
    // The pattern of a tag command is not kept.
    EXPECT_EQ(find_searcher.is_set() + filter_searcher.is_set() + sort_searcher.is_set(), 0);
    EXPECT_EQ(press('T', "zzz\r"), 1);
    EXPECT_EQ(message(), "0 matches");
}

// A filter appends to the suffix of the panel it was pressed on, so filtering a filtered panel
// lists both steps in order. The source panel keeps its four lines.
TEST_F(LineSearch, IncludeAndExcludeStackTheirDescriptions)
{
    fill({"int a", "char b", "int c", "long d"});
    p.title_suffix = " (lines)";
    EXPECT_EQ(press('i', "int\r"), 1);
    ASSERT_EQ(pushed.size(), 1u);
    Panel& included = *pushed[0];
    EXPECT_EQ(texts(included), (std::vector<std::string>{"int a", "int c"}));
    EXPECT_EQ(std::string(included.title_suffix.text()), " (lines), include int");
    EXPECT_EQ(included.current, 0);
    EXPECT_EQ(message(), "");
    EXPECT_EQ(texts(p).size(), 4u);

    // The key goes to the included panel, while press would send it to p.
    memory_console::push_text("c\r");
    EXPECT_EQ(included.handle_key('x'), 1);
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(texts(*pushed[1]), (std::vector<std::string>{"int a"}));
    EXPECT_EQ(std::string(pushed[1]->title_suffix.text()), " (lines), include int, exclude c");
}

TEST_F(LineSearch, FilterThatKeepsNothingStillPushesAPanel)
{
    fill({"a", "b"});
    EXPECT_EQ(press('i', "zz\r"), 1);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0]->line_count(), 0);
    // No line to stand on is shown as -1, not 0.
    EXPECT_EQ(pushed[0]->current, -1);
    EXPECT_EQ(std::string(pushed[0]->title_suffix.text()), ", include zz");
}

TEST_F(LineSearch, AbortedFilterPushesNothing)
{
    fill({"a"});
    memory_console::push_key(key::esc);
    EXPECT_EQ(p.handle_key('i'), 1);
    EXPECT_EQ(skip_line_redraw, 1);
    EXPECT_TRUE(pushed.empty());
    ere_searching = 1;
    // Cleared so that the next check sees the flag set by the second abort. There the pattern
    // itself is refused: "[" is an unclosed bracket in an extended expression.
    skip_line_redraw = 0;
    EXPECT_EQ(press('x', "[\r"), 1);
    EXPECT_EQ(skip_line_redraw, 1);
    EXPECT_TRUE(pushed.empty());
}

TEST_F(LineSearch, TaggedLinesKeepTheirTagThroughFiltersAndSnapshots)
{
    fill({"a1", "a2", "b"});
    p.lines.nth(1)->tag = 1;
    press('i', "a\r");
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0]->lines.nth(1)->tag, 1);
    // Pressed on p, not on the filtered panel, so the suffix has no include part.
    EXPECT_EQ(press('N'), 1);
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed[1]->lines.nth(1)->tag, 1);
    EXPECT_EQ(std::string(pushed[1]->title_suffix.text()), ", snapshotted");
}

TEST_F(LineSearch, BuiltPanelsGoOnTopOfTheCurrentSession)
{
    // Puts back the push that the fixture had replaced, so built panels reach the panel manager
    // instead of the pushed list.
    push_built_panel = saved_push;
    const int session = the_panel_manager.current_session;
    Panel* base = new Panel;
    base->append_line(new LineText("a"));
    the_panel_manager.set_bottom(base, session);
    memory_console::push_text("a\r");
    EXPECT_EQ(base->handle_key('x'), 1);
    Panel* top = the_panel_manager.current_top();
    ASSERT_NE(top, base);
    EXPECT_EQ(top->below, base);
    EXPECT_EQ(top->depth, 1);
    // The one line contains "a" and is excluded; the empty panel is still pushed and can itself be
    // snapshotted.
    EXPECT_EQ(top->line_count(), 0);
    EXPECT_EQ(top->handle_key('N'), 1);
    EXPECT_EQ(the_panel_manager.current_top()->depth, 2);
    EXPECT_EQ(std::string(the_panel_manager.current_top()->full_title().text()), ", exclude a, snapshotted");
    the_panel_manager.clear_session(session);
}

// What the screen showed when a line was rendered for the first time.
struct SeenAtRender {
    std::string message;
    // A row of -1 marks that nothing has been recorded yet.
    int column = -1, row = -1, flushes = 0;
};
// Kept outside the line, because text() is const and because commands may render a clone instead
// of the original.
SeenAtRender seen;
class RecordingLine : public LineText {
public:
    RecordingLine() : LineText("x") {}
    RecordingLine* clone() const override { return new RecordingLine(*this); }
    String text() const override
    {
        // Just the first rendering counts: by a later one the command may have put its final
        // message over the progress text.
        if (seen.row < 0) {
            seen.message = memory_console::row_trimmed(2);
            seen.column = memory_console::output_column();
            seen.row = memory_console::output_row();
            seen.flushes = memory_console::flushes();
        }
        return fixed_text;
    }

protected:
    RecordingLine(const RecordingLine&) = default;
};

// A progress text is of use only if it is flushed before the slow part, so the flush count must
// have grown by the first rendering. The cursor is expected at column 79 of row 24, out of the way
// of the text.
TEST_F(LineSearch, ProgressIsOnScreenWhileLinesAreRendered)
{
    struct Case {
        std::int32_t key;
        const char* typed;
        const char* progress;
    } cases[] = {
        {'/', "x\r\r", "searching for pattern ..."},
        {'T', "x\r", "tagging..."},
        {'U', "x\r", "untagging..."},
        {'i', "x\r", "including ..."},
        {'x', "x\r", "excluding ..."},
        {'S', "x\r\r\r", "sorting ..."},
        {'N', "", "snapshotting ..."},
    };
    p.append_line(new LineText("first"));
    p.append_line(new RecordingLine);
    for (const Case& c : cases) {
        // Arms the recording again for this case.
        seen = SeenAtRender();
        const int flushes = memory_console::flushes();
        p.set_current(0);
        EXPECT_EQ(press(c.key, c.typed), 1);
        EXPECT_EQ(seen.message, c.progress);
        EXPECT_EQ(seen.column, 79) << c.progress;
        EXPECT_EQ(seen.row, 24) << c.progress;
        EXPECT_GT(seen.flushes, flushes) << c.progress;
    }
}

// A line whose text is read from a variable at every call.
std::string live_text;
// A clone reads the same variable, so copying the line would not freeze its text; a snapshot has
// to store the text itself.
class LiveLine : public Line {
public:
    LiveLine* clone() const override { return new LiveLine(*this); }
    String text() const override { return String(live_text.c_str()); }
};

TEST_F(LineSearch, SnapshotKeepsTheTextOfItsMoment)
{
    live_text = "before";
    p.append_line(new LiveLine);
    // Called directly, so the panel is returned to the test and not pushed, and the test deletes
    // it.
    Panel* shot = p.snapshot();
    live_text = "after";
    // Moving a snapshot line must not make it read its text again.
    shot->lines.first()->relocate(16);
    EXPECT_EQ(texts(*shot), (std::vector<std::string>{"before"}));
    EXPECT_EQ(texts(p), (std::vector<std::string>{"after"}));
    delete shot;
}

}  // namespace

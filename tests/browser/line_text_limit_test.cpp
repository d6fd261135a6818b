// A field line's text grows with the nesting of its value; what a line shows
// or prints is built only as far as it holds, and is the start of the text.
// The operations that read whole texts see all of a long line, and say so
// when a line reaches the bound that only runaway nesting meets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/front_end.h"
#include "browser/line_datum_fl.h"
#include "browser/panel.h"
#include "browser/panel_data.h"
#include "browser_fixture.h"
#include "tests/browser/line_search_fixture.h"

namespace {

class LineTextLimit : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        define("def t { n32 null ptr t \"l\" n32 null ptr t \"r\" 3 n8 dec width 4 \"w\" }\n");
        add_bytes(0, std::vector<unsigned char>(64));
    }
};

TEST_F(LineTextLimit, ShownTextIsTheStartOfTheWholeText)
{
    Field* l = field("t", "l");
    Field* w = field("t", "w");
    show_address_column = show_offset_column = 1;
    for (int level : {1, 4, 9}) {
        l->open_level = static_cast<std::uint16_t>(level);
        w->open_level = static_cast<std::uint16_t>(level);
        LineDatumFlMember member(0, l);
        LineDatumFlElem element(4, l, 1);
        LineDatumFlLelem list_element(8, w, 2);
        const LineDatumFl* lines[] = {&member, &element, &list_element};
        for (const LineDatumFl* line : lines) {
            const std::string whole = line->text().text();
            for (int limit : {0, 5, 40, line_text_limit, int(whole.size()), int(whole.size()) + 3}) {
                EXPECT_EQ(std::string(line->text_within(limit).text()),
                          whole.substr(0, std::size_t(limit)))
                    << "level " << level << " limit " << limit;
            }
            TextEnd end = TextEnd::bound;
            EXPECT_EQ(std::string(line->whole_text(&end).text()), whole) << "level " << level;
            EXPECT_EQ(end, TextEnd::whole);
        }
    }
    show_address_column = show_offset_column = 0;
}

// Far past what memory could hold whole, the line is there at once: the
// 32-bit program keeps what a line shows, the wide one stops at the bound.
TEST_F(LineTextLimit, DeepValuesAreBoundedTexts)
{
    Field* l = field("t", "l");
    l->open_level = 60;
    LineDatumFlMember member(0, l);
    EXPECT_EQ(member.text_within(line_text_limit).length(), line_text_limit);
    const int whole = member.text().length();
    EXPECT_GE(whole, line_text_limit);
    if (wide_numbers) {
        EXPECT_EQ(std::size_t(whole), line_text_bound);
    } else {
        EXPECT_LE(whole, 600);
    }
}

// The line searches over data panels, with the answers their prompts read.
class WholeLineSearch : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        saved_push = begin_line_searches();
    }
    void TearDown() override
    {
        end_line_searches(saved_push);
        line_text_bound_in_force = line_text_bound;
        memory_console::break_every(0);
        BrowserTest::TearDown();
    }
    int press(Panel& panel, std::int32_t k, const char* typed)
    {
        memory_console::push_text(typed);
        return panel.handle_key(k);
    }
    std::string message() { return memory_console::row_trimmed(2); }
    // Element lines of two self-pointers opened 60 levels: texts that no
    // memory could hold whole.
    void fill_runaway(Panel& panel, int lines)
    {
        mem_section_list->clear();
        reset_definition_store();
        define("def t { n32 null ptr t \"l\" n32 null ptr t \"r\" }\n");
        add_bytes(0, std::vector<unsigned char>(64));
        Field* l = field("t", "l");
        l->open_level = 60;
        for (int i = 0; i < lines; ++i)
            panel.append_line(new LineDatumFlElem(Number(4 * i), l, std::uint32_t(i)));
    }
    void (*saved_push)(Panel*) = nullptr;
};

// A find for the last value of an element line of a million characters
// (250 records of 250 numbers each, opened four levels more) lands on it in
// the wide program; the 32-bit one shows and searches 500 characters.
TEST_F(WholeLineSearch, FindSeesTheLastValueOfAMillionCharacterLine)
{
    const char* number = wide_numbers ? "n64" : "n32";
    const int size = wide_numbers ? 8 : 4;
    define(("def big { 250 " + std::string(number) + " \"v\" }\ndef rec { 250 big \"b\" }\ndef main { 3 rec \"r\" }\n")
               .c_str());
    std::vector<unsigned char> bytes(std::size_t(3) * 250 * 250 * size);
    const std::size_t last_of_element_1 = (std::size_t(2) * 250 * 250 - 1) * size;
    put_le(bytes, last_of_element_1, 0x5A5A5A5AA5A5A5A5ull, size);
    add_bytes(0, std::move(bytes));
    std::unique_ptr<Panel> panel(make_initial_panel(def("main"), field("main", "r"), 0, 4));
    ASSERT_EQ(panel->line_count(), 3);
    const std::string marker = wide_numbers ? "0x5a5a5a5aa5a5a5a5" : "0xa5a5a5a5";
    TextEnd end = TextEnd::bound;
    const std::string line_1 = panel->lines.nth(1)->whole_text(&end).text();
    EXPECT_EQ(end, TextEnd::whole);
    if (wide_numbers) {
        EXPECT_GT(line_1.size(), 1000000u);
        EXPECT_EQ(line_1.find(marker), line_1.rfind(marker));
        EXPECT_GT(line_1.find(marker), line_1.size() - 100);
    }
    EXPECT_EQ(press(*panel, '/', (marker + "\r\r").c_str()), 1);
    EXPECT_EQ(message(), wide_numbers ? "found pattern ok" : "not found pattern");
    EXPECT_EQ(panel->current, wide_numbers ? 1 : 0);
}

// Each operation over lines that pass the bound: find stops on each such
// line in turn, the others do their work on the texts up to the bound and
// say how many were cut. The 32-bit program never comes near the bound.
struct CutCase {
    std::int32_t key;
    const char* typed;
    const char* wide_message;
    const char* narrow_message;
    int built_lines;  // lines of the panel pushed, -1: none pushed
};

TEST_F(WholeLineSearch, LinesPastTheBoundAreToldNotMissed)
{
    line_text_bound_in_force = 1 << 16;
    const CutCase cases[] = {
        {'/', "zzz\r\r", "not found pattern in this line's first 65536 characters", "not found pattern", -1},
        {'T', "zzz\r", "0 matches; 3 line texts cut at 65536 characters", "0 matches", -1},
        {'T', "0x\r", "3 matches; 3 line texts cut at 65536 characters", "3 matches", -1},
        {'i', "zzz\r", "3 line texts cut at 65536 characters", "", 0},
        {'x', "zzz\r", "3 line texts cut at 65536 characters", "", 3},
        {'S', "\r\r\r", "3 line texts cut at 65536 characters", "", 3},
        {'N', "", "3 line texts cut at 65536 characters", "", 3},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + " " + c.typed);
        Panel panel;
        fill_runaway(panel, 3);
        pushed.clear();
        EXPECT_EQ(press(panel, c.key, c.typed), 1);
        EXPECT_EQ(message(), wide_numbers ? c.wide_message : c.narrow_message);
        if (c.built_lines < 0) {
            EXPECT_TRUE(pushed.empty());
        } else {
            ASSERT_EQ(pushed.size(), 1u);
            EXPECT_EQ(pushed[0]->line_count(), c.built_lines);
        }
        if (c.key == 'N' && wide_numbers) {
            EXPECT_EQ(std::size_t(pushed[0]->lines.first()->text().length()), line_text_bound_in_force);
        }
    }
}

TEST_F(WholeLineSearch, FindNextGoesOnPastACutLine)
{
    line_text_bound_in_force = 1 << 16;
    Panel panel;
    panel.append_line(new LineText("start"));
    fill_runaway(panel, 2);
    panel.append_line(new LineText("zzz"));
    const int stops[] = {1, 2, 3};
    EXPECT_EQ(press(panel, '/', "zzz\r\r"), 1);
    for (int i = 0; i < (wide_numbers ? 3 : 1); ++i) {
        if (i > 0) {
            EXPECT_EQ(press(panel, 'n', ""), 1);
        }
        EXPECT_EQ(panel.current, wide_numbers ? stops[i] : 3);
        EXPECT_EQ(message(), wide_numbers && i < 2 ? "not found pattern in this line's first 65536 characters"
                                                   : "found pattern ok");
    }
}

// A break while one long text is built stops every operation, with nothing
// changed: the building polls for it, not only the loop over the lines.
TEST_F(WholeLineSearch, BreakStopsTheBuildingOfALongText)
{
    if (!wide_numbers)
        GTEST_SKIP() << "the 32-bit program builds no long field texts";
    line_text_bound_in_force = 1 << 20;
    const CutCase cases[] = {
        {'/', "zzz\r\r", "interrupted", "", -1}, {'T', "0x\r", "interrupted", "", -1},
        {'i', "0x\r", "interrupted", "", -1},    {'S', "\r\r\r", "interrupted", "", -1},
        {'N', "", "interrupted", "", -1},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.key)) + " " + c.typed);
        Panel panel;
        fill_runaway(panel, 2);
        pushed.clear();
        // The first poll comes before the search, the second after the line
        // searched: only a poll within the building of its text is third.
        memory_console::break_every(3);
        EXPECT_EQ(press(panel, c.key, c.typed), 1);
        memory_console::break_every(0);
        EXPECT_EQ(message(), c.wide_message);
        EXPECT_EQ(panel.current, 0);
        EXPECT_EQ(panel.lines.first()->tag, 0);
        EXPECT_TRUE(pushed.empty());
    }
}

}  // namespace

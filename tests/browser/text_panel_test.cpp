/*
 * Builds text panels from streams or by hand and compares the display text of their lines, from
 * tab expansion and the column limit to titles and copies. Most tests go through read_panel, which
 * fills a panel from a string and hands it to texts. The title test also draws on the in-memory
 * console, which has to be reset and opened before the draw.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "browser/panel_text.h"
#include "foundation/console.h"
#include "tests/support/memory_console.h"

namespace mc = memory_console;

namespace {

std::vector<std::string> texts(const Panel& p)
{
    std::vector<std::string> out;
    for (Line* l = p.lines.first(); l; l = static_cast<Line*>(l->next))
        out.push_back(l->text().text());
    return out;
}

std::vector<std::string> read_panel(const std::string& file)
{
    std::istringstream in(file);
    // The temporary panel lives until the end of this full expression, by which time texts has
    // copied the lines into strings of its own.
    return texts(PanelText(String("f"), in));
}

TEST(TextPanel, EachLineOfTheStreamIsOneLineInItsDisplayForm)
{
    // A line holds 500 columns and a longer one continues on the next, so 600 characters give 500
    // and 100. A newline right after the 500th adds no empty line.
    const std::string x500(500, 'x');
    struct Case {
        std::string file;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one\n", {"one"}},
        {"one\ntwo", {"one", "two"}},
        {"one\n\n", {"one", ""}},
        {"\n", {""}},
        {"a\tb\n", {"a       b"}},
        {std::string(600, 'x'), {x500, std::string(100, 'x')}},
        {x500 + "\ny\n", {x500, "y"}},
        {x500 + x500 + "\n", {x500, x500}},
        {std::string(496, 'x') + "\tab\n", {std::string(496, 'x')}},
        {std::string(495, 'x') + "\tab", {std::string(495, 'x') + " ab"}},
        {std::string("a\0b\n", 4), {"a.b"}},
        {"\f\n", {console_displayable('\f') ? "\f" : "."}},
    };
    // A tab that would pass column 500 ends the line's text: after 496 characters it would reach
    // 504, so it and "ab" are dropped. After 495 it fills one column and "ab" still fits.
    for (const Case& c : cases)
        EXPECT_EQ(read_panel(c.file), c.lines) << c.file.substr(0, 20) << " (" << c.file.size() << ")";
}

TEST(TextPanel, AStreamAlreadyFailedGivesNoLines)
{
    std::istringstream in("text\n");
    // The stream has text but is marked failed before the panel reads it, so the first read yields
    // nothing.
    in.setstate(std::ios::failbit);
    EXPECT_EQ(PanelText(String("f"), in).line_count(), 0);
}

TEST(TextPanel, AnEmptyPanelStillShowsItsName)
{
    mc::reset(80, 25);
    console_open(0, 0, 0);
    std::istringstream in("");
    PanelText p(String("help /usr/share/zj.hlp"), in);
    EXPECT_STREQ(p.title().text(), "help /usr/share/zj.hlp");
    p.draw_title_row();
    // rfind with position 0 tests for a prefix. The space after the name shows that the drawn name
    // ends there.
    EXPECT_EQ(mc::row_text(0).rfind("help /usr/share/zj.hlp ", 0), 0u);
    console_close();
}

TEST(TextPanel, CopiesKeepTheNameAndCloneTheLines)
{
    std::istringstream in("a\nb\n");
    PanelText p(String("inifile zj.ini"), in);
    p.set_current(1);
    // The caller owns what clone and empty_copy return.
    std::unique_ptr<Panel> copy(p.clone());
    std::unique_ptr<Panel> empty(p.empty_copy());
    EXPECT_STREQ(copy->title().text(), "inifile zj.ini");
    EXPECT_EQ(texts(*copy), (std::vector<std::string>{"a", "b"}));
    // Different first lines show that the clone has line objects of its own rather than sharing
    // the source's list.
    EXPECT_NE(copy->lines.first(), p.lines.first());
    EXPECT_EQ(copy->current, 1);
    EXPECT_STREQ(empty->title().text(), "inifile zj.ini");
    EXPECT_EQ(empty->line_count(), 0);
}

TEST(TextPanel, CreatorsFillAnEmptyPanelWithAnyLines)
{
    PanelText p(String("sessions"));
    p.append_line(new LineText(String("session 0"), 1));
    EXPECT_EQ(texts(p), std::vector<std::string>{"session 0"});
    // The first line appended becomes the current one without a call to set_current.
    EXPECT_EQ(p.current_line()->tag, 1);
}

TEST(TextPanel, ExpansionStopsAtTheColumnLimit)
{
    struct Case {
        const char* text;
        int limit;
        const char* expanded;
    } cases[] = {
        {"abc", 2, "ab"}, {"abc", 3, "abc"}, {"\t", 7, ""}, {"\t", 8, "        "},
        {"ab\tc", 9, "ab      c"}, {"", 5, ""},
    };
    for (const Case& c : cases) {
        // The longest result is 9 characters and a terminator. A tab is written whole or not at
        // all: at limit 7 it gives nothing, at 8 eight spaces, and in "ab\tc" it adds six, so c is
        // the ninth column.
        char out[16];
        expand_text_line(c.text, out, c.limit);
        EXPECT_STREQ(out, c.expanded) << c.text << " " << c.limit;
    }
}

}  // namespace

/*
 * Turns byte ranges in memory into text lines and checks where they are cut, how a line reads and
 * what a step does to its address. The tests put bytes in memory with add_bytes, build a panel or
 * single lines over them, then compare lengths or displayed strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/line_datum_line.h"
#include "browser/panel_data_lines.h"
#include "browser_fixture.h"

namespace {

class TextLines : public BrowserTest {
protected:
    std::vector<Number> lengths(const Panel& p)
    {
        std::vector<Number> out;
        // The cast is unchecked, so this helper fits panels whose lines are all LineDatumLine.
        for (Line* l = p.lines.first(); l; l = static_cast<Line*>(l->next))
            out.push_back(static_cast<LineDatumLine*>(l)->length);
        return out;
    }
};

TEST_F(TextLines, RangesAreCutAtLineEnds)
{
    // CR LF, a lone CR, a lone LF and a zero byte end a line and count in its length: from 0x107,
    // "e\r", "f\0" and "g" give 2, 2 and 1. From 0x10a the lines stop after g, where the readable
    // bytes end, although 10 were asked for.
    add_bytes(0x100, {'a', 'b', '\r', '\n', 'c', 'd', '\n', 'e', '\r', 'f', 0, 'g'});
    struct Case {
        Number address, length;
        std::vector<Number> expected;
    } cases[] = {
        {0x100, 7, {4, 3}}, {0x100, 5, {4, 1}}, {0x100, 0, {}}, {0x107, 5, {2, 2, 1}},
        {0x50, 10, {}},     {0x10a, 10, {1, 1}},
    };
    for (const Case& c : cases) {
        PanelDataLines p(c.address, c.length);
        EXPECT_EQ(lengths(p), c.expected) << std::hex << c.address << " " << c.length;
    }
}

TEST_F(TextLines, LongRunsContinueOnTheNextLine)
{
    // No line end occurs, so the cut comes from the limit of 470 bytes; the remaining 30 form a
    // second line.
    add_bytes(0, std::vector<unsigned char>(500, 'x'));
    PanelDataLines p(0, 500);
    EXPECT_EQ(lengths(p), (std::vector<Number>{470, 30}));
    EXPECT_EQ(text_line_length(470), 30u);
}

TEST_F(TextLines, TextShowsBytesUpToTheFirstUnreadable)
{
    add_bytes(0x10, {'a', 0, 'b'});
    show_offset_column = 1;
    EXPECT_EQ(std::string(LineDatumLine(1, 0x10, 0, 2).text().text()), "+0x00000000 : [0x001] : \"a.\"");
    EXPECT_EQ(std::string(LineDatumLine(0, 0x10, 1, 0).text().text()), "+0x00000001 : [0x000] : \"\"");
    EXPECT_EQ(std::string(LineDatumLine(0, 0x10, 1, 4).text().text()), "+0x00000001 : [0x000] : \".b???");
}

TEST_F(TextLines, SteppingMovesTheBaseAndKeepsOffsets)
{
    std::vector<unsigned char> bytes(0x20, '-');
    // After the step the line still has offset 0 but reads from 0x10, which makes this byte its
    // second character.
    bytes[0x11] = 'Z';
    add_bytes(0, bytes);
    PanelDataLines p(0, 4);
    ASSERT_EQ(p.line_count(), 1);
    p.step(0x10);
    EXPECT_EQ(std::string(p.lines.first()->text().text()), "[0x000] : \"-Z--\"");
    EXPECT_EQ(std::string(p.title().text()), "text length 0x00000004 at 0x00000010");
    Panel* copy = p.empty_copy();
    EXPECT_EQ(std::string(copy->title().text()), "text length 0x00000004 at 0x00000010");
    delete copy;
}

}  // namespace

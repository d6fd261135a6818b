// Field, maplet and byte-range lines inside the data panel kinds: the keys
// they leave to the panel, the limits of what they show, and the copies the
// filters and the sort start from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/browser_settings.h"
#include "browser/line_datum_fl.h"
#include "browser/line_datum_line.h"
#include "browser/line_datum_maplet.h"
#include "browser/message_line.h"
#include "browser/panel_data_elems.h"
#include "browser/panel_data_lelems.h"
#include "browser/panel_data_lines.h"
#include "browser/panel_data_map.h"
#include "browser/panel_data_members.h"
#include "browser/panel_data_parents.h"
#include "browser/panel_manager.h"
#include "browser_fixture.h"
#include "foundation/console.h"
#include "tests/support/memory_console.h"

namespace {

// Gives the lines in list order, so that two panels can be compared as a whole.
std::vector<std::string> texts(const Panel& p)
{
    std::vector<std::string> out;
    for (Line* l = p.lines.first(); l; l = static_cast<Line*>(l->next))
        out.push_back(l->text().text());
    return out;
}

// The definitions cover the edge cases: a map and a def with nothing in them, a def that links to
// itself, and one field of each kind in keys. The last def has a 54-character name and holds a
// node at offset 4, which makes it node's only parent.
class LineAndPanelKinds : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        memory_console::reset(80, 25);
        ASSERT_EQ(console_open(0, 80, 25), 1);
        define("map none { }\n"
               "map nib { \"hi3\" 0x30 : 0xF0 }\n"
               "def node { n32 \"v\" n32 ptr node \"next\" }\n"
               "def hollow { }\n"
               "def keys { n8 \"c\" expr \"1\" \"e\" 2 buf 2 \"bufs\" n16 \"w\" n8 map nib \"m\" }\n"
               "def aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeeeffff { n32 \"pad\" node \"n\" }\n");
    }
    void TearDown() override
    {
        the_panel_manager.clear_session(the_panel_manager.current_session);
        console_close();
        BrowserTest::TearDown();
    }
    std::string message() { return memory_console::row_trimmed(message_row); }
};

// A result of 0 hands the key back for the panel to try, and then the line must not have written a
// message. A refusal with a message, as for the expression, still counts as taken.
TEST_F(LineAndPanelKinds, KeysAFieldLineLeavesGoOnToThePanel)
{
    add_bytes(0, std::vector<unsigned char>(16, 0));
    struct Case {
        const char* field;
        std::int32_t key;
        int taken;
        const char* message;
    } cases[] = {
        {"c", 'g', 0, ""},  // one byte has no byte order
        {"c", 'l', 0, ""},
        {"e", 'g', 1, "expressions have no endianness of their own"},
        {"bufs", '=', 0, ""},  // an array of buffers is edited element by element
        {"bufs", 'd', 0, ""},  // buffers have no number display modes
        {"bufs", 's', 0, ""},
        {"w", 'M', 0, ""},  // not shown through its map
        {"w", 'c', 0, ""},  // not a code address
        {"c", 'Q', 0, ""},
        {"m", 'm', 1, "display number via mapping table"},
    };
    for (const Case& c : cases) {
        // The message row keeps its text from case to case, so it is emptied before each key.
        show_message("");
        Field* f = field("keys", c.field);
        LineDatumFlMember line(f->offset, f);
        EXPECT_EQ(line.handle_key(c.key), c.taken) << c.field << " " << char(c.key);
        EXPECT_EQ(message(), c.message) << c.field << " " << char(c.key);
    }
}

TEST_F(LineAndPanelKinds, LoweringMaxDepthLeavesOnlyLessDetail)
{
    Field* w = field("keys", "w");
    // The level is set above the limit on purpose, as happens when max_depth is lowered while a
    // field is open. The '+' key is then refused but does not pull the level down to the limit.
    // The help offers '+' again only once the level is below 2.
    w->open_level = 3;
    max_depth = 2;
    LineDatumFlMember line(0, w);
    EXPECT_EQ(std::string(line.key_help().text()).substr(0, 10), ", -, t, w,");
    EXPECT_EQ(line.handle_key('+'), 1);
    EXPECT_EQ(message(), "no more detail allowed");
    EXPECT_EQ(w->open_level, 3);
    line.handle_key('-');
    EXPECT_EQ(w->open_level, 2);
    EXPECT_EQ(std::string(line.key_help().text()).substr(0, 10), ", -, t, w,");
    line.handle_key('-');
    EXPECT_EQ(w->open_level, 1);
    EXPECT_EQ(std::string(line.key_help().text()).substr(0, 12), ", +,-, t, w,");
}

TEST_F(LineAndPanelKinds, ADisplayChangeShowsInEveryPanelOfTheField)
{
    // The first node, at 0x100, has v 10. The second, at 0x108, has v 20, but its link at 0x10c
    // lies beyond these 12 bytes, so only the first line of each panel is read here.
    add_bytes(0x100, {10, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0});
    PanelDataMembers first(def("node"), 0x100);
    PanelDataMembers second(def("node"), 0x108);
    // Built the way a filter builds its result: an empty copy that receives clones of the lines.
    // The clone refers to the same Field, and the display mode is kept there, so a key pressed in
    // one panel changes the text in all three.
    std::unique_ptr<Panel> filtered(second.empty_copy());
    filtered->append_line(second.lines.first()->clone());
    EXPECT_EQ(first.lines.first()->handle_key('d'), 1);
    EXPECT_EQ(message(), "display number in decimal");
    EXPECT_EQ(std::string(first.lines.first()->text().text()), "v    : 10");
    EXPECT_EQ(std::string(second.lines.first()->text().text()), "v    : 20");
    EXPECT_EQ(std::string(filtered->lines.first()->text().text()), "v    : 20");
}

TEST_F(LineAndPanelKinds, KindsWithNothingToListStillHaveTheirTitles)
{
    Field* m = field("keys", "m");
    PanelDataMembers hollow(def("hollow"), 0x40);
    // The map is passed separately from the field, so a field whose own map is nib can be shown
    // through none. The title then names the map passed in.
    PanelDataMap none(m, 0x40, find_map(String("none")));
    EXPECT_EQ(hollow.line_count(), 0);
    EXPECT_EQ(std::string(hollow.title().text()), "members of hollow at 0x00000040");
    EXPECT_EQ(none.line_count(), 0);
    EXPECT_EQ(std::string(none.title().text()), "maplets of none at 0x00000040");
}

TEST_F(LineAndPanelKinds, EmptyCopiesAndClonesKeepTheTitle)
{
    add_bytes(0x1000, std::vector<unsigned char>(16, 0));
    Field* m = field("keys", "m");
    Field* next = field("node", "next");
    Field* bufs = field("keys", "bufs");
    std::vector<std::unique_ptr<Panel>> panels;
    panels.emplace_back(new PanelDataMembers(def("keys"), 0x1000));
    panels.emplace_back(new PanelDataElems(bufs, 0x1000));
    panels.emplace_back(new PanelDataParents(def("node"), 0x1000));
    panels.emplace_back(new PanelDataMap(m, 0x1000, m->map));
    panels.emplace_back(new PanelDataLelems(next, 0x1000, 1));
    panels.emplace_back(new PanelDataLines(0x1000, 3));
    for (const auto& p : panels) {
        // Kept as a std::string, so that it outlives the String that title() returns.
        const std::string title = p->title().text();
        // A panel without lines would make the check that its empty copy has none meaningless.
        ASSERT_GT(p->line_count(), 0) << title;
        std::unique_ptr<Panel> empty(p->empty_copy());
        std::unique_ptr<Panel> clone(p->clone());
        EXPECT_EQ(empty->line_count(), 0) << title;
        EXPECT_EQ(std::string(empty->title().text()), title);
        EXPECT_EQ(std::string(clone->title().text()), title);
        EXPECT_EQ(texts(*clone), texts(*p)) << title;
        // Stepping a copy leaves the panel it was made from where it was.
        static_cast<PanelData*>(empty.get())->step(0x10);
        EXPECT_EQ(std::string(p->title().text()), title);
    }
}

TEST_F(LineAndPanelKinds, ParentTitlesCutTheDefName)
{
    show_address_column = show_offset_column = 1;
    // Covers 0xff0 to 0x100f, which takes in the whole parent starting at 0xffc as well as the
    // node inside it at 0x1000.
    add_bytes(0xff0, std::vector<unsigned char>(32, 0));
    PanelDataParents p(def("node"), 0x1000);
    EXPECT_EQ(std::string(p.title().text()), "parents of node at 0x00001000");
    ASSERT_EQ(p.line_count(), 1);
    // The member at offset 4 puts the parent 4 bytes below the address.
    EXPECT_EQ(std::string(p.lines.first()->text().text()).substr(0, 26), "0x00000ffc : -0x00000004 :");
    PanelDataParents of_hollow(def("hollow"), 0);
    // No def has a member of kind hollow, so there is no parent to list.
    EXPECT_EQ(of_hollow.line_count(), 0);
    PanelDataParents long_name(def("aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeeeffff"), 0);
    // The name is cut from 54 characters to 50, which drops the four f's, and the address after it
    // stays whole.
    EXPECT_EQ(std::string(long_name.title().text()),
              "parents of aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeee at 0x00000000");
}

TEST_F(LineAndPanelKinds, AltPOnAFullSessionOpensNothing)
{
    const int session = the_panel_manager.current_session;
    the_panel_manager.set_bottom(new PanelDataMembers(def("node"), 0), session);
    // A bottom panel has to be in place first, because the loop reads the depth of the current
    // top. It ends because each push adds a level.
    while (the_panel_manager.current_top()->depth < panel_depth_limit)
        the_panel_manager.push(new PanelDataMembers(def("node"), 0));
    Panel* top = the_panel_manager.current_top();
    // The key counts as taken even though no panel can be opened.
    EXPECT_EQ(top->handle_key(0x1900), 1);
    EXPECT_EQ(the_panel_manager.current_top(), top);
    EXPECT_EQ(top->depth, panel_depth_limit);
}

TEST_F(LineAndPanelKinds, ANullLinkIsFollowedOnlyWhenNullIsAllowed)
{
    // Two nodes at 0: the first links to the second, whose link is 0.
    std::vector<unsigned char> bytes(16, 0);
    // Writes the value 8 as four bytes at offset 4, the link of the first node. The second node's
    // link, at offset 12, stays 0.
    put_le(bytes, 4, 8, 4);
    add_bytes(0, bytes);
    Field* next = field("node", "next");
    // The message gives the address where the null link is stored, 8 + 4 = 0xc, not the link's
    // value.
    EXPECT_EQ(PanelDataLelems(next, 0, 1).lines.last()->text().text(),
              std::string("... can't follow null pointer at 0x0000000c"));
    next->attributes |= ATTR_NULL;
    PanelDataLelems allowed(next, 0, 1);
    // With null allowed, the second link is followed to address 0 like any other. The first node
    // is already there, so the list has two nodes and a closing line about the loop.
    EXPECT_EQ(allowed.line_count(), 3);
    EXPECT_EQ(allowed.lines.last()->text().text(), std::string("... looped back to 0x00000000"));
}

TEST_F(LineAndPanelKinds, TextLinesStopAtMaxLines)
{
    max_lines = max_lines_lowest;
    // Each newline byte ends a line of its own, so the number of bytes read equals the number of
    // lines.
    add_bytes(0, std::vector<unsigned char>(max_lines + 1, '\n'));
    struct Case {
        Number length;
        int lines;
        bool more;
    } cases[] = {
        {Number(max_lines), max_lines, false},
        {Number(max_lines) + 1, max_lines + 1, true},
        {Number(max_lines) + 100, max_lines + 1, true},
    };
    for (const Case& c : cases) {
        // The "... more" line comes on top of max_lines, hence the extra one in the count. The
        // longest case reaches 99 bytes past the end of the section, but the limit stops the
        // reading before that matters.
        PanelDataLines p(0, c.length);
        ASSERT_EQ(p.line_count(), c.lines) << c.length;
        EXPECT_EQ(std::string(p.lines.last()->text().text()) == "... more", c.more) << c.length;
    }
}

TEST_F(LineAndPanelKinds, MapletLinesLeaveOtherKeysToTheLineBase)
{
    // The maplet hi3 stands for 0x30 under the mask 0xF0. 0x35 & 0xF0 is 0x30, so the line starts
    // out as 1.
    add_bytes(0, {0x35});
    Field* m = field("keys", "m");
    LineDatumMaplet line(0, m, m->map->maplets.first(), 3);
    EXPECT_EQ(std::string(line.key_help().text()), ", 0/1");
    EXPECT_EQ(line.handle_key('Q'), 0);
    EXPECT_EQ(line.handle_key(key::alt_t), 1);
    EXPECT_EQ(line.tag, 1);
    EXPECT_EQ(line.handle_key(0x3100), 1);
    EXPECT_EQ(line.handle_key(0x3100), 1);
    EXPECT_EQ(std::string(line.text().text()), "hi3 : ( 1 )");
    EXPECT_EQ(line.handle_key(0x1F00), 1);
    EXPECT_EQ(std::string(line.text().text()), "hi3 : 1");
    EXPECT_EQ(line.handle_key('0'), 1);
    EXPECT_EQ(message(), "");
    // The '0' key changed the byte in memory, so its masked bits no longer equal 0x30.
    EXPECT_EQ(std::string(line.text().text()), "hi3 : 0");
}

TEST_F(LineAndPanelKinds, LongTextsAreCutOnlyWhereNumbersAreNarrow)
{
    define("def wide { 60 n32 \"a\" }\n");
    // Each n32 reads as 0x78787878, ten characters in hex or in decimal, so the 60 elements need
    // at least 600 and are sure to pass the limit of 500. The parentheses with their spaces add 4
    // outside that limit, giving 504.
    add_bytes(0, std::vector<unsigned char>(470, 'x'));
    Field* b = field("wide", "a");
    b->attributes |= ATTR_SUPPRESS;
    b->open_level = 2;
    std::string value = LineDatumFl(0, b).text().text();
    ASSERT_EQ(value.substr(value.size() - 2), " )") << value;
    if (wide_numbers)
        EXPECT_GT(value.size(), 504u) << value;
    else
        EXPECT_EQ(value.size(), 504u);  // the marks around the value stay

    // The 470 characters and two quotes come to only 472. The leading columns are needed to push
    // the line past 500, where the cut removes the closing quote.
    show_address_column = show_offset_column = show_length_column = 1;
    const std::string line = LineDatumLine(0, 0, 0, 470).text().text();
    if (wide_numbers)
        EXPECT_EQ(line.back(), '"');
    else
        EXPECT_EQ(line.size(), 500u);
}

}  // namespace

namespace {

class ByteRangeText : public BrowserTest {};

TEST_F(ByteRangeText, EveryNonZeroByteShowsAsItselfWhereTheConsoleShowsIt)
{
    std::vector<unsigned char> bytes(256);
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    add_bytes(0x300, bytes);
    // Without the index column the text is nothing but the quoted bytes.
    show_index_column = 0;
    std::string expected = "\".";
    // Byte 0 is already in expected as the dot after the opening quote. Quotes and backslashes
    // among the bytes are expected as they are, without escapes.
    for (int i = 1; i < 256; ++i)
        expected += console_displayable(i) ? static_cast<char>(i) : '.';
    expected += '"';
    EXPECT_EQ(std::string(LineDatumLine(0, 0x300, 0, 256).text().text()), expected);
    // The memory console, like the DOS one, shows every code but 0.
    EXPECT_EQ(expected.substr(2, 255), std::string(bytes.begin() + 1, bytes.end()));
}

}  // namespace

/*
 * Checks the lines and titles that data panels build for members, elements, lists, parents and
 * maplets, and which kind of panel a session starts with. Tests lay bytes in memory, build a panel
 * over a definition or field and compare its text. Where the line limit cuts a panel short or a
 * list ends, a note line follows the entries and counts as a line. Lines read memory when their
 * text is asked for, so stepping a panel changes what its existing lines show. Settings such as
 * max_lines must be set before the constructor runs, since that is when the lines are made.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "browser/front_end.h"
#include "browser/line_datum_fl.h"
#include "browser/panel_data_elems.h"
#include "browser/panel_data_lelems.h"
#include "browser/panel_data_map.h"
#include "browser/panel_data_members.h"
#include "browser/panel_data_parents.h"
#include "browser_fixture.h"

namespace {

// Collects the text of the lines in order, notes included, so that a comparison covers order and
// count as well.
std::vector<std::string> texts(const Panel& p)
{
    std::vector<std::string> out;
    for (Line* l = p.lines.first(); l; l = static_cast<Line*>(l->next))
        out.push_back(l->text().text());
    return out;
}

class DataPanels : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        define("def node { n32 \"v\" n32 ptr node \"next\" }\n"
               "def inner { n8 \"q\" }\n"
               "def outer { n32 \"pad\" inner \"in1\" }\n"
               "def other { inner \"x\" inner \"y\" }\n"
               "def big { 4097 n8 \"many\" 4096 n8 \"exact\" 0 n8 \"none\" n16 tag \"t\" }\n"
               "map masks { \"A\" 1 : 1 \"B\" 2 : 2 }\n"
               "def flags { n8 map masks \"f\" }\n"
               "def aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeeeffff { n8 \"z\" }\n");
    }
    // Nodes of 8 bytes at base: value i + 1 and the given links.
    void nodes(Number base, std::vector<std::uint32_t> links)
    {
        // A node is a 4-byte value and a 4-byte link, so the link of node i lies at base + 8 * i +
        // 4.
        std::vector<unsigned char> bytes(8 * links.size());
        for (std::size_t i = 0; i < links.size(); ++i) {
            put_le(bytes, 8 * i, i + 1, 4);
            put_le(bytes, 8 * i + 4, links[i], 4);
        }
        add_bytes(base, bytes);
    }
};

TEST_F(DataPanels, MembersListEveryFieldWithItsTitle)
{
    add_bytes(0x100, {1, 2, 3, 4, 5, 6, 7, 8});
    PanelDataMembers p(def("node"), 0x100);
    EXPECT_EQ(texts(p), (std::vector<std::string>{"v    : 0x04030201", "next : 0x08070605->node"}));
    EXPECT_EQ(std::string(p.title().text()), "members of node at 0x00000100");
    EXPECT_EQ(p.current, 0);
    // The name has 54 characters, of which the title keeps the first 50.
    PanelDataMembers longname(def("aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeeeffff"), 0);
    EXPECT_EQ(std::string(longname.title().text()),
              "members of aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeee at 0x00000000");
}

TEST_F(DataPanels, ElementsStopAtMaxLinesWithAMoreNote)
{
    add_bytes(0, std::vector<unsigned char>(9000, 0x5A));
    // The limit is 4096 here: many gives that many elements and a note, exact fills it without a
    // note, and none has no lines at all.
    struct Case {
        const char* name;
        int lines;
        bool more;
    } cases[] = {{"many", 4097, true}, {"exact", 4096, false}, {"none", 0, false}};
    for (const Case& c : cases) {
        Field* f = field("big", c.name);
        PanelDataElems p(f, f->offset);
        ASSERT_EQ(p.line_count(), c.lines) << c.name;
        if (c.lines == 0)
            continue;
        EXPECT_EQ(std::string(p.lines.last()->text().text()), c.more ? "... more" : "[0xfff] : 0x5a");
        EXPECT_EQ(std::string(p.lines.first()->text().text()), "[0x000] : 0x5a");
    }
    max_lines = 300;
    PanelDataElems cut(field("big", "many"), 0);
    EXPECT_EQ(cut.line_count(), 301);
}

TEST_F(DataPanels, ElementFieldIsThePanelsOwnCopy)
{
    add_bytes(0x200, {1, 0, 2, 0});
    Field* t = field("big", "t");
    t->count = 2;
    t->attributes |= ATTR_TAG | ATTR_VALID;
    t->validity_text = "0";
    PanelDataElems p(t, 0x200);
    auto* first = static_cast<LineDatumFlElem*>(p.lines.first());
    // The line itself remembers that the field is a tag, since the panel's copy has lost that
    // attribute.
    EXPECT_EQ(first->tag, 1);
    EXPECT_NE(first->field, t);
    // A line stands for one element, so the copy has a count of 1 where t has 2.
    EXPECT_EQ(first->field->count, 1u);
    EXPECT_EQ(first->field->attributes & (ATTR_TAG | ATTR_VALID), 0u);
    EXPECT_EQ(texts(p), (std::vector<std::string>{"[0x000] : 0x0001", "[0x001] : 0x0002"}));
    // Both lines use the same copy, so decimal set through the first shows in the last, while t
    // stays hexadecimal.
    first->field->attributes = with_display_mode(first->field->attributes, ATTR_DEC);
    EXPECT_EQ(std::string(p.lines.last()->text().text()), "[0x001] : 2");
    EXPECT_EQ(t->attributes & ATTR_DISPLAY_MASK, ATTR_HEX);
    EXPECT_EQ(std::string(p.title().text()), "elements of t at 0x00000200");
}

TEST_F(DataPanels, ClonesShareTheSynthesizedFields)
{
    add_bytes(0x200, {1, 0, 2, 0});
    Field* t = field("big", "t");
    t->count = 2;
    auto* p = new PanelDataElems(t, 0x200);
    Panel* copy = p->clone();
    Panel* empty = p->empty_copy();
    EXPECT_EQ(empty->line_count(), 0);
    EXPECT_EQ(std::string(empty->title().text()), "elements of t at 0x00000200");
    // The panel that built the fields goes first, and the clone must still be able to read through
    // them.
    delete p;
    EXPECT_EQ(texts(*copy), (std::vector<std::string>{"[0x000] : 0x0001", "[0x001] : 0x0002"}));
    delete copy;
    delete empty;
}

TEST_F(DataPanels, SteppingMovesLinesAndTitleButNotNotes)
{
    add_bytes(0, std::vector<unsigned char>{0, 1, 2, 3, 4, 5, 6, 7});
    Field* many = field("big", "many");
    max_lines = 256;
    // The index width follows max_lines, two hex digits at 256, so the formats are worked out
    // again after the change.
    update_index_formats();
    PanelDataElems p(many, 0);
    p.step(2);
    EXPECT_EQ(std::string(p.lines.first()->text().text()), "[0x00] : 0x02");
    EXPECT_EQ(std::string(p.lines.last()->text().text()), "... more");
    EXPECT_EQ(std::string(p.title().text()), "elements of many at 0x00000002");
    // number_all_ones acts as -1, so three steps from 2 wrap past 0 to the highest address.
    p.step(number_all_ones);
    p.step(number_all_ones);
    p.step(number_all_ones);
    EXPECT_EQ(p.address, number_all_ones);
    EXPECT_STREQ(p.step_for_key(')'), "stepped forwards by 1");
    EXPECT_EQ(p.address, 0u);
    step_size = 16;
    const std::string forwards =
        wide_numbers ? "stepped forwards by 0x0000000000000010" : "stepped forwards by 0x00000010";
    EXPECT_EQ(p.step_for_key('>'), forwards);
    EXPECT_EQ(p.address, 16u);
    // This goes from 16 back to 0, and the next key steps one lower and wraps again.
    p.step_for_key('<');
    p.step_for_key('(');
    EXPECT_EQ(p.address, number_all_ones);
    // A key that is no step key gives null instead of a message.
    EXPECT_EQ(p.step_for_key('x'), nullptr);
    // step_size is global and is set back by hand.
    step_size = 4;
}

TEST_F(DataPanels, ParentsLayTheHolderOverTheAddress)
{
    show_address_column = show_offset_column = 1;
    add_bytes(0xff0, std::vector<unsigned char>(32, 0));
    // A parent starts at the address minus the offset of the member: in1 lies 4 bytes into outer,
    // so 0x1000 gives 0xffc, and y at offset 1 of other gives 0xfff.
    PanelDataParents p(def("inner"), 0x1000);
    EXPECT_EQ(p.line_count(), 3);
    // Bucket order, then definition order: outer and other share a bucket.
    EXPECT_EQ(texts(p), (std::vector<std::string>{
                            "0x00000ffc : -0x00000004 : in1                  : outer",
                            "0x00001000 : +0x00000000 : x                    : other",
                            "0x00000fff : -0x00000001 : y                    : other",
                        }));
    EXPECT_EQ(std::string(p.title().text()), "parents of inner at 0x00001000");
    // None of the definitions has a member of type outer, so there is nothing to list.
    PanelDataParents none(def("outer"), 0);
    EXPECT_EQ(none.line_count(), 0);
}

TEST_F(DataPanels, MapletsOfAField)
{
    add_bytes(0x10, {3});
    Field* f = field("flags", "f");
    // The value 3 has both bits set, and each maplet compares under its own mask, so A and B both
    // show 1.
    PanelDataMap p(f, 0x10, f->map);
    EXPECT_EQ(texts(p), (std::vector<std::string>{"A : 1", "B : 1"}));
    EXPECT_EQ(std::string(p.title().text()), "maplets of masks at 0x00000010");
}

TEST_F(DataPanels, ListsEndWithTheirNotes)
{
    Field* next = field("node", "next");
    // A loop is reported with the address of the node met again, which need not be the first. The
    // null note names the place of the link, 0x108 + 4. In the last case the node at 0x900 gets
    // its line before its link at 0x904 proves unreadable, hence 3 elements.
    struct Case {
        const char* what;
        std::vector<std::uint32_t> links;
        int elements;
        const char* note;
    } cases[] = {
        {"loop to the second", {0x108, 0x110, 0x108}, 3, "... looped back to 0x00000108"},
        {"loop to itself", {0x100}, 1, "... looped back to 0x00000100"},
        {"null link", {0x108, 0}, 2, "... can't follow null pointer at 0x0000010c"},
        {"unreadable link", {0x108, 0x900}, 3, "... can't fetch value at 0x00000904"},
    };
    for (const Case& c : cases) {
        // The cases use the same addresses, so the nodes of the one before have to go first.
        mem_section_list->clear();
        nodes(0x100, c.links);
        PanelDataLelems p(next, 0x100, 2);
        ASSERT_EQ(p.line_count(), c.elements + 1) << c.what;
        EXPECT_EQ(std::string(p.lines.last()->text().text()), c.note) << c.what;
        EXPECT_EQ(std::string(p.lines.first()->text().text()),
                  "[0x000] : {0x00000001," + std::string(c.links[0] == 0x100 ? "0x00000100" : "0x00000108") +
                      "->node}")
            << c.what;
    }
    EXPECT_EQ(std::string(PanelDataLelems(next, 0x100, 1).title().text()),
              "list of node linked by next at 0x00000100");
}

TEST_F(DataPanels, LongListStopsAtMaxLines)
{
    max_lines = 256;
    std::vector<std::uint32_t> links;
    // Each node links to the one 8 bytes further on, and the last link leads past the section; the
    // limit of 256 ends the walk well before that.
    for (int i = 0; i < 300; ++i)
        links.push_back(0x1000 + 8 * (i + 1));
    nodes(0x1000, links);
    PanelDataLelems p(field("node", "next"), 0x1000, 1);
    EXPECT_EQ(p.line_count(), 257);
    EXPECT_EQ(std::string(p.lines.last()->text().text()), "... more");
}

TEST_F(DataPanels, InitialPanelKinds)
{
    nodes(0x100, {0x108, 0});
    // Without a field the panel lists the members. The test owns the panel it gets and deletes it.
    PanelData* members = make_initial_panel(def("node"), nullptr, 0x100, 3);
    EXPECT_NE(dynamic_cast<PanelDataMembers*>(members), nullptr);
    EXPECT_EQ(field("node", "v")->open_level, 1);
    delete members;

    Field* next = field("node", "next");
    // next points to the definition that holds it, so the panel follows the list: two nodes and
    // the note for the null link.
    PanelData* list = make_initial_panel(def("node"), next, 0x100, 1);
    ASSERT_NE(dynamic_cast<PanelDataLelems*>(list), nullptr);
    EXPECT_EQ(next->open_level, 2);
    EXPECT_EQ(list->line_count(), 3);
    delete list;
    // A second session on the same field does not raise it again.
    delete make_initial_panel(def("node"), next, 0x100, 1);
    EXPECT_EQ(next->open_level, 2);

    Field* in1 = field("outer", "in1");
    // in1 is no pointer, so the panel shows its elements, starting at 0x100 plus its offset 4. The
    // requested level of 70 is cut to 64.
    PanelData* elems = make_initial_panel(def("outer"), in1, 0x100, 70);
    ASSERT_NE(dynamic_cast<PanelDataElems*>(elems), nullptr);
    EXPECT_EQ(elems->address, 0x104u);
    EXPECT_EQ(in1->open_level, 64);
    delete elems;
}

}  // namespace

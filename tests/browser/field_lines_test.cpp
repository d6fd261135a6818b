/*
 * Checks how single lines for fields, array elements, list elements and maplets turn memory into
 * text, and how display and detail keys alter a Field. Lines are mostly built by hand on an
 * address and a Field, without a panel or prompts, and their text is compared whole. Text is
 * worked out from memory and from the Field at the time of the call, so the tests change either
 * one and ask again. Key functions report through a taken flag and an optional message, and their
 * effects stay on the shared Field from one step to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "browser/line.h"
#include "browser/line_datum_fl.h"
#include "browser/line_datum_maplet.h"
#include "browser_fixture.h"

namespace {

class FieldLines : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // In rec, a is at +0, bb at +4 and c at +6, so with the section at 0x100 they are read
        // from 0x100, 0x104 and 0x106. The bytes of a are stored low first, as 01 02 03 04.
        define("def rec { n32 \"a\" n16 \"bb\" n8 \"c\" }\n"
               "map masks { \"A\" 1 : 1 \"B\" 2 : 2 \"C\" 4 : 4 }\n"
               "def flags { n8 map masks \"f\" }\n");
        std::vector<unsigned char> bytes(16);
        put_le(bytes, 0, 0x04030201, 4);
        put_le(bytes, 4, 0xBEEF, 2);
        bytes[6] = 0x7F;
        add_bytes(0x100, bytes);
    }
    // The base is the address of the whole rec; the field's offset is added here, as a line takes
    // the address of its own datum.
    std::string member_text(const char* name, Number base = 0x100)
    {
        Field* f = field("rec", name);
        return LineDatumFlMember(base + f->offset, f).text().text();
    }
};

// Names are padded to the longest in the def, which is "bb" here, so a gets one extra blank.
TEST_F(FieldLines, MemberShowsColumnsNameAndValue)
{
    EXPECT_EQ(member_text("a"), "a  : 0x04030201");
    EXPECT_EQ(member_text("bb"), "bb : 0xbeef");
    show_address_column = show_offset_column = show_length_column = 1;
    EXPECT_EQ(member_text("bb"), "0x00000104 : +0x00000004 : L 0x00000002 : bb : 0xbeef");
}

TEST_F(FieldLines, OpenLevelSuppressionAndValidityShapeTheValue)
{
    Field* a = field("rec", "a");
    // At level 0 the type and display mode stand in for the value.
    a->open_level = 0;
    EXPECT_EQ(member_text("a"), "a  : n32 hex");
    a->open_level = 1;
    a->attributes |= ATTR_SUPPRESS;
    EXPECT_EQ(member_text("a"), "a  : ( 0x04030201 )");
    a->attributes &= ~ATTR_SUPPRESS;
    // In a validity check the dot is the field's address, not its value: it holds at 0x100,
    // although a contains 0x04030201, and fails at 0x101.
    a->validity_text = ". == 0x100";
    a->attributes |= ATTR_VALID;
    EXPECT_EQ(member_text("a"), "a  : ++ 0x04030201");
    // Just the first eight characters are compared, as reading from 0x101 gives a different number
    // after the mark.
    EXPECT_EQ(member_text("a", 0x101).substr(0, 8), "a  : -- ");
}

TEST_F(FieldLines, TextIsReadAfreshFromMemory)
{
    Field* c = field("rec", "c");
    LineDatumFlMember line(0x106, c);
    EXPECT_EQ(std::string(line.text().text()), "c  : 0x7f");
    // Index 6 is address 0x106 less the section's start. The line is not told of the change, so a
    // cached text would still show 0x7f.
    static_cast<BytesSection*>(mem_section_list->first())->bytes[6] = 0x80;
    EXPECT_EQ(std::string(line.text().text()), "c  : 0x80");
    line.relocate(Number(0) - 0x1000);
    EXPECT_EQ(std::string(line.text().text()), "c  : ???");
}

// The index in brackets comes from the last argument and doesn't move the address or offset:
// element 2 still shows +4. A list element leaves the offset column out even when it is switched
// on.
TEST_F(FieldLines, ElementAndListElementColumns)
{
    show_address_column = show_offset_column = show_length_column = 1;
    Field* bb = field("rec", "bb");
    LineDatumFlElem elem(0x104, bb, 2);
    LineDatumFlLelem lelem(0x104, bb, 3);
    EXPECT_EQ(std::string(elem.text().text()),
              "0x00000104 : +0x00000004 : L 0x00000002 : [0x002] : 0xbeef");
    EXPECT_EQ(std::string(lelem.text().text()), "0x00000104 : L 0x00000002 : [0x003] : 0xbeef");
}

// The byte at 0x100 is 0x01. A maplet shows 1 when the byte under its mask equals its value, so A
// (1 : 1) is present and B (2 : 2) is not. The last argument is the width of the name column: 3
// gives "A   :", 1 gives "A :".
TEST_F(FieldLines, MapletLinesShowPresence)
{
    Field* f = field("flags", "f");
    Map* map = f->map;
    ASSERT_NE(map, nullptr);
    std::string texts;
    for (Maplet* m = map->maplets.first(); m; m = static_cast<Maplet*>(m->next))
        texts += std::string(LineDatumMaplet(0x100, f, m, 3).text().text()) + "|";
    EXPECT_EQ(texts, "A   : 1|B   : 0|C   : 0|");
    Maplet* a = map->maplets.first();
    LineDatumMaplet line(0x100, f, a, 1);
    EXPECT_EQ(line.handle_key(0x1F00), 1);
    EXPECT_EQ(std::string(line.text().text()), "A : ( 1 )");
    // Suppression survives the move, so the unreadable value is shown in brackets too.
    line.relocate(0x1000);
    EXPECT_EQ(std::string(line.text().text()), "A : ( ??? )");
}

TEST_F(FieldLines, AltTTagsEveryKindAndClonesKeepTheTag)
{
    Field* a = field("rec", "a");
    // The lines are never put in a panel, so the loop deletes each of them and its clone.
    Line* lines[] = {new LineText("t"), new LineDatumText("... more"), new LineDatumFlMember(0x100, a),
                     new LineDatumFlElem(0x100, a, 0), new LineDatumFlLelem(0x100, a, 0)};
    for (Line* l : lines) {
        EXPECT_EQ(l->handle_key(key::alt_t), 1);
        EXPECT_EQ(l->tag, 1);
        // Cloned while the tag is on, so a clone that started untagged would be noticed.
        Line* copy = l->clone();
        EXPECT_EQ(copy->tag, 1);
        EXPECT_EQ(std::string(copy->text().text()), l->text().text());
        EXPECT_EQ(l->handle_key(key::alt_t), 1);
        EXPECT_EQ(l->tag, 0);
        EXPECT_EQ(l->handle_key('Q'), 0);
        delete copy;
        delete l;
    }
}

// Byte order (g/l) is offered where a number has more than one byte, so "one" lacks it. Level 0
// drops '-' and level 8 drops '+'. An array loses '*' and '=', an expression loses '=', and a
// nested def has no display modes.
TEST_F(FieldLines, KeyHelpFollowsTypeCountAndDetail)
{
    define("def inner { n8 \"q\" }\n"
           "def k { n8 \"one\" n32 ptr k \"p\" 3 n16 \"arr\" buf 4 \"b\" expr \"1\" \"e\" inner \"sub\" }");
    struct Case {
        const char* field;
        int open_level;
        const char* expected;
    } cases[] = {
        {"one", 1, ", +,-, t, w, s/u, a/e/b/o/d/h/k/y, *, ="},
        {"p", 0, ", +, t, w, g/l, s/u, a/e/b/o/d/h/k/y, *, =, Enter"},
        {"arr", 8, ", -, t, w, g/l, s/u, a/e/b/o/d/h/k/y, Enter"},
        {"b", 1, ", +,-, t, w, a/e/h, z, ="},
        {"e", 1, ", +,-, t, w, s/u, a/e/b/o/d/h/k/y, *"},
        {"sub", 1, ", +,-, t, w, Enter"},
    };
    for (const Case& c : cases) {
        Field* f = field("k", c.field);
        f->open_level = static_cast<std::uint16_t>(c.open_level);
        EXPECT_EQ(std::string(LineDatumFlMember(0, f).key_help().text()), c.expected) << c.field;
    }
}

// A taken key need not change anything. 'm' on a number without a map is taken silently and leaves
// it in hex, and 'l' on an expression just explains itself. Byte order on a single byte isn't
// taken at all.
TEST_F(FieldLines, DisplayKeysChangeTheSharedField)
{
    define("def d { n8 \"small\" n32 \"big\" expr \"1\" \"e\" buf 4 \"b\" }");
    Field* small = field("d", "small");
    Field* big = field("d", "big");
    Field* e = field("d", "e");
    Field* b = field("d", "b");
    struct Case {
        Field* f;
        int key;
        int taken;
        const char* message;
    } cases[] = {
        {big, 'd', 1, "display number in decimal"},
        {big, 'g', 1, "number is big-endian"},
        {big, 's', 1, "number is signed"},
        {small, 'g', 0, nullptr},
        {small, 'm', 1, nullptr},
        {e, 'l', 1, "expressions have no endianness of their own"},
        {big, 'q', 0, nullptr},
    };
    for (const Case& c : cases) {
        FieldKeyResult r = number_display_key(*c.f, c.key);
        EXPECT_EQ(r.taken, c.taken) << char(c.key);
        EXPECT_STREQ(r.message ? r.message : "", c.message ? c.message : "") << char(c.key);
    }
    // Display mode, byte order and sign are kept in separate bits, so 'g' and 's' after 'd' leave
    // decimal in place.
    EXPECT_EQ(big->attributes & ATTR_DISPLAY_MASK, ATTR_DEC);
    EXPECT_TRUE(big->attributes & ATTR_BE);
    EXPECT_TRUE(big->attributes & ATTR_SIGNED);
    EXPECT_EQ(small->attributes & ATTR_DISPLAY_MASK, ATTR_HEX);
    EXPECT_FALSE(e->attributes & ATTR_BE);

    // 'z' flips between the two states, so the same key gives two messages.
    EXPECT_STREQ(buffer_display_key(*b, 'z').message, "display buffer until zero terminator");
    EXPECT_STREQ(buffer_display_key(*b, 'z').message, "display buffer past zero terminator");
    EXPECT_STREQ(buffer_display_key(*b, 'a').message, "display buffer in ASCII");
    EXPECT_EQ(b->attributes & ATTR_DISPLAY_MASK, ATTR_ASC);
}

TEST_F(FieldLines, DetailValiditySuppressionKeys)
{
    Field* a = field("rec", "a");
    max_depth = 2;
    // The level starts at 1, so one step reaches the limit of 2 and the next is refused.
    EXPECT_STREQ(field_state_key(*a, '+').message, "more detail");
    EXPECT_STREQ(field_state_key(*a, '+').message, "no more detail allowed");
    EXPECT_EQ(a->open_level, 2);
    // Lowering the limit leaves the level at 2. Two steps down still pass, 2 to 1 to 0, and the
    // third is refused.
    max_depth = 1;
    EXPECT_STREQ(field_state_key(*a, '-').message, "less detail");
    EXPECT_STREQ(field_state_key(*a, '-').message, "less detail");
    EXPECT_STREQ(field_state_key(*a, '-').message, "no less detail allowed");
    EXPECT_STREQ(field_state_key(*a, 'v').message, "no validity check defined");
    a->validity_text = "1";
    EXPECT_STREQ(field_state_key(*a, 'v').message, "validity check enabled");
    EXPECT_STREQ(field_state_key(*a, 'v').message, "validity check disabled");
    EXPECT_STREQ(field_state_key(*a, 0x1F00).message, "suppressed");
    EXPECT_STREQ(field_state_key(*a, 0x1F00).message, "no longer suppressed");
    // Unlike 0x1F00, which toggles, 0x3100 always suppresses, so a second press changes nothing.
    EXPECT_STREQ(field_state_key(*a, 0x3100).message, "suppressed");
    EXPECT_STREQ(field_state_key(*a, 0x3100).message, "suppressed");
    EXPECT_EQ(field_state_key(*a, 'x').taken, 0);
}

}  // namespace

namespace {

class MapletKeys : public BrowserTest {};

TEST_F(MapletKeys, ZeroAndOneRewriteTheMapletsBits)
{
    define("map nib { \"hi3\" 0x30 : 0xF0 }\n"
           "def m { n8 map nib \"v\" expr \"1\" map nib \"e\" }\n");
    BytesSection* s = add_bytes(0x10, {0x5A});
    Field* v = field("m", "v");
    Maplet* hi3 = v->map->maplets.first();
    LineDatumMaplet line(0x10, v, hi3, 3);
    // A null result means stored. Setting hi3 clears the bits under 0xF0 and puts in 0x30, so 0x5A
    // becomes 0x3A; clearing it leaves those bits zero, 0x0A. The low four bits are kept both
    // times.
    EXPECT_EQ(line.store_maplet(true), nullptr);
    EXPECT_EQ(s->bytes[0], 0x3A);
    EXPECT_EQ(line.store_maplet(false), nullptr);
    EXPECT_EQ(s->bytes[0], 0x0A);
    LineDatumMaplet expression(0x10, field("m", "e"), hi3, 3);
    EXPECT_STREQ(expression.store_maplet(true), "can't change expression");
    EXPECT_EQ(std::string(expression.key_help().text()), "");
    line.relocate(0x100);
    EXPECT_STREQ(line.store_maplet(true), "can't fetch value");
}

}  // namespace

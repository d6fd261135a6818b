/*
 * Parses short definition texts, most of them declaring a def named d, and checks what the parser
 * stored or reported. Results are looked up in the global definition store and compared as a
 * layout string, as a type written back to text, as single Field members or as whole diagnostics.
 * Since the store outlives a parse, it is reset around each test and again between the rows of a
 * table that define d anew.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "language/field_format.h"
#include "tests/language/ini_text.h"

namespace {

class FieldsTest : public ::testing::Test {
protected:
    void SetUp() override { reset_definition_store(); }
    void TearDown() override { reset_definition_store(); }
};

// "name@offset" for every field (with "*count" when not 1 and "=size" for
// buffers and nested defs), then "/" and the def's size.
std::string layout(const char* def_name)
{
    // A def that was not stored gives a text no row expects, so a failed parse shows up as a
    // mismatch and not as a null dereference.
    Defn* d = find_defn(def_name);
    if (d == nullptr)
        return "no def";
    std::ostringstream out;
    ListIterOf<Field> it(d->fields);
    for (Field* f = it.first(); f != nullptr; f = it.next()) {
        out << trimmed_name(f) << '@' << std::uint64_t(f->offset);
        if (f->count != 1)
            out << '*' << std::uint64_t(f->count);
        if (f->type == FT_BUF || f->type == FT_DEF)
            out << '=' << std::uint64_t(f->element_size);
        // Each field ends with its own space, so a def without fields gives just "/0".
        out << ' ';
    }
    out << '/' << std::uint64_t(d->size);
    return out.str();
}

struct LayoutCase {
    const char* text;
    const char* expected;
};

TEST_F(FieldsTest, LaysOutFieldsBlocksAndAlignments)
{
    // Fields are packed unless an align statement says otherwise: n32 after n8 sits at 1, or at 4
    // after align n32 4. Union members share a start and the next field follows the largest. In an
    // expression the dot is the current offset, so buf . + 4 at offset 2 is 6 bytes long. Going
    // back with at 0 does not shrink the def, whose size is the furthest end reached. Aligning }
    // pads that end, here from 1 to 8, and aligning { moves the start of a block. The 3-byte e
    // repeated twice from 8 ends at 14, without padding between the two.
    const LayoutCase cases[] = {
        {R"~(def d { n8 "a" n32 "b" })~", "a@0 b@1 /5"},
        {R"~(align n32 4 def d { n8 "a" n32 "b" })~", "a@0 b@4 /8"},
        {R"~(def d { union { n8 "a" n32 "b" } n8 "c" })~", "a@0 b@0 c@4 /5"},
        {R"~(def d { n8 "a" union { n16 "b" n8 "c" } struct { n8 "e" n8 "f" } })~", "a@0 b@1 c@1 e@3 f@4 /5"},
        {R"~(def d { n8 "a" at . + 16 n8 "b" })~", "a@0 b@17 /18"},
        {R"~(def d { n16 "a" n8 "b" at 0 n8 "c" })~", "a@0 b@2 c@0 /3"},
        {R"~(def d { n8 "a" 0 n32 "b" n8 "c" })~", "a@0 b@1*0 c@1 /2"},
        {R"~(def d { n16 "a" buf . + 4 "b" })~", "a@0 b@2=6 /8"},
        {R"~(def d { n8 "a" align 4 n8 "b" align 3 n8 "c" })~", "a@0 b@4 c@6 /7"},
        {R"~(align } 8 def d { n8 "a" })~", "a@0 /8"},
        {R"~(align { 4 def d { n8 "a" { n8 "b" } })~", "a@0 b@4 /5"},
        {R"~(align n32 3 def d { n8 "a" n32 "b" })~", "a@0 b@3 /7"},
        {R"~(def d { n16 "a" n32 "b" align 3 n8 "c" })~", "a@0 b@2 c@6 /7"},
        {R"~(def e { n16 "x" n8 "y" } align def 4 def d { n8 "a" e "b" 2 e "c" })~", "a@0 b@4=3 c@8*2=3 /14"},
        {R"~(set v 3 def d { v n8 "a" n8 "b" })~", "a@0*3 b@3 /4"},
        {R"~(set v 2 def d { v * 2 n16 "a" ; ; n8 "b" })~", "a@0*4 b@8 /9"},
        {R"~(def d { 3 expr "1" "a" n8 "b" })~", "a@0 b@0 /1"},
        {R"~(def d { n8 "a" at 100 })~", "a@0 /100"},
        {R"~(def d { n8 id2str(x concat y) n8 expr2str(2 * 3) })~", "xy@0 6@1 /2"},
        {R"~(def d { })~", "/0"},
    };
    for (const auto& c : cases) {
        // Each row defines d again, so the one from the row before has to go first; the reset also
        // drops alignments and variables that row had set.
        reset_definition_store();
        IniTextResult r = read_ini_text(c.text);
        EXPECT_TRUE(r.ok) << c.text << "\n" << r.messages;
        EXPECT_EQ(layout("d"), c.expected) << c.text;
    }
}

TEST_F(FieldsTest, AtBeforeTheNamePlacesTheFieldAtThatSymbol)
{
    // The string after at serves as both symbol and field name. No such symbol exists, so nosym
    // supplies the address: 0x40 is 64, the n16 ends at 66 where b begins, and b ends at 67.
    IniTextResult r = read_ini_text(R"~(set nosym 0x40 def d { n8 "a" n16 at "nowhere" n8 "b" })~");
    ASSERT_TRUE(r.ok) << r.messages;
    EXPECT_EQ(layout("d"), "a@0 nowhere@64 b@66 /67");
    EXPECT_NE(r.messages.find("Warning: can't find nowhere in symbol table"), std::string::npos)
        << r.messages;
}

// The attributes of one field declaration as its type is written back.
struct AttributeCase {
    const char* prefix;  // statements before the def
    // Everything between the opening brace and the name "f", which the loop appends. It may hold
    // complete earlier fields, but must end in a declaration that still lacks its name.
    const char* declaration;
    const char* expected_type;
};

TEST_F(FieldsTest, AppliesAttributesInTheOrderWritten)
{
    // A later attribute of the same group replaces the earlier one, so dec hex prints hex, whereas
    // repeated add, mult and valid combine: 4 and -6 make -0x2, 3 and 5 make 0xf, and two
    // conditions are joined with &&. The type is printed in a fixed order whatever order was
    // written, and attributes that mean nothing for a type are dropped, such as be on n8. A width
    // of 1000 is cut to 500. In add . the dot is the field's aligned offset, 4 after one byte.
    const AttributeCase cases[] = {
        {"", R"~(n32)~", "n32 hex"},
        {"", R"~(n32 dec hex)~", "n32 hex"},
        {"", R"~(n32 hex dec)~", "n32 dec"},
        {"", R"~(n16 be signed bits 11:4 oct)~", "n16 be bits 11:4 signed oct"},
        {"", R"~(n8 be)~", "n8 hex"},
        {"", R"~(n16 be le)~", "n16 hex"},
        {"", R"~(expr "1" be sym)~", R"~(expr "1" sym)~"},
        {"", R"~(n32 ptr T)~", "n32 hex ptr T"},
        {"", R"~(n32 ptr T align 8 null mul rel seg)~", "n32 hex ptr T null mul rel segoff align 8"},
        {"", R"~(n32 ptr T add 4 add 0 - 6 mult 3 mult 5)~", "n32 hex ptr T mult 0xf add -0x2"},
        {"", R"~(n32 ptr T add 16)~", "n32 hex ptr T add 0x10"},
        {"align n32 4 ", R"~(n8 "a" n32 ptr T add .)~", "n32 hex ptr T add 0x4"},
        {"align n32 4 ", R"~(n8 "a" n32 ptr T mult .)~", "n32 hex ptr T mult 0x4"},
        {"", R"~(n32 code lj glue)~", "n32 hex code lj"},
        {"", R"~(n32 code lj sym)~", "n32 sym code lj"},
        {"", R"~(n32 code glue)~", "n32 hex code glue"},
        {"", R"~(n8 width 1000)~", "n8 hex width 500"},
        {"", R"~(n8 width 7 tag)~", "n8 hex width 7 tag"},
        {"", R"~(n8 valid "a" valid "b")~", R"~(n8 hex valid "( a ) && ( b )")~"},
        {"", R"~(n8 valid "x == \"q\"")~", R"~(n8 hex valid "x == \"q\"")~"},
        {R"~(map m { "A" 1 } )~", R"~(n8 map m)~", "n8 map m"},
        {R"~(map m { "A" 1 } )~", R"~(n8 map m dec)~", "n8 dec"},
        {"", R"~(buf 4)~", "buf 4 hex"},
        {"", R"~(buf 4 dec signed be zterm tag)~", "buf 4 hex zterm tag"},
        {"", R"~(buf 4 asc zterm)~", "buf 4 asc zterm"},
        {"", R"~(buf 4 ebc)~", "buf 4 ebc"},
        {R"~(def e { n8 "x" } )~", R"~(e hex be signed suppress tag)~", "e tag"},
        {"hex ", R"~(n8)~", "n8 hex"},
        {"dec be signed ", R"~(n16)~", "n16 be signed dec"},
        {"dec be signed ", R"~(n16 unsigned le)~", "n16 dec"},
    };
    for (const auto& c : cases) {
        reset_definition_store();
        std::string text = std::string(c.prefix) + "def d { " + c.declaration + " \"f\" }";
        IniTextResult r = read_ini_text(text);
        ASSERT_TRUE(r.ok) << text << "\n" << r.messages;
        Field* f = field_named("d", "f");
        // Stops before print_type is called through a null pointer.
        ASSERT_NE(f, nullptr) << text;
        std::ostringstream out;
        f->print_type(out);
        EXPECT_EQ(out.str(), c.expected_type) << text;
    }
}

TEST_F(FieldsTest, OpenLevelStopsAtThree)
{
    // A field starts at level 1 and each open adds one up to the limit, so four of them give 3 and
    // not 5.
    ASSERT_TRUE(read_ini_text(R"~(def d { n8 open "a" n8 open open open open "b" n8 "c" })~").ok);
    EXPECT_EQ(field_named("d", "a")->open_level, 2);
    EXPECT_EQ(field_named("d", "b")->open_level, 3);
    EXPECT_EQ(field_named("d", "c")->open_level, 1);
}

TEST_F(FieldsTest, TypesSetSizeBitRangeAndExpression)
{
    // One text covers the kinds of type that fill Field differently: plain numeric, expression,
    // nested def and bit range. The spaces in bits 3 : 1 are part of the check.
    ASSERT_TRUE(read_ini_text(R"~(def e { n16 "x" n8 "y" } def d { n24 "a" expr "a + 1" "b" buf 5 "c" e "n" n8 bits 3 : 1 "m" })~").ok);
    Field* a = field_named("d", "a");
    EXPECT_EQ(a->type, FT_N24);
    EXPECT_EQ(a->element_size, 3u);
    // The top bit follows from the size: 3 bytes are 24 bits, numbered 23 to 0. Without a bits
    // attribute the range starts at that top bit.
    EXPECT_EQ(a->bit_range.top, 23);
    EXPECT_EQ(a->bit_range.ms, 23);
    Field* b = field_named("d", "b");
    EXPECT_EQ(b->type, FT_EXPR);
    // An expression occupies no space in the def, yet its value has the full width of a Number.
    EXPECT_EQ(b->element_size, 0u);
    EXPECT_EQ(b->bit_range.top, number_bits - 1);
    EXPECT_STREQ(b->expression_text.text(), "a + 1");
    Field* n = field_named("d", "n");
    EXPECT_EQ(n->type, FT_DEF);
    EXPECT_EQ(n->nested_def, find_defn("e"));
    // The default display attribute, hex here, is not copied to a field whose type is a def.
    EXPECT_EQ(n->attributes, 0u);
    Field* m = field_named("d", "m");
    EXPECT_EQ(m->bit_range.ms, 3);
    EXPECT_EQ(m->bit_range.ls, 1);
    EXPECT_EQ(m->owner, find_defn("d"));
}

TEST_F(FieldsTest, DefaultAttributesInABlockEndWithIt)
{
    // dec is written twice: inside the inner block it reaches b but not c, and in d itself it
    // reaches e but not h in the following def.
    ASSERT_TRUE(read_ini_text(R"~(def d { n8 "a" { dec n8 "b" } n8 "c" dec n8 "e" } def g { n8 "h" })~").ok);
    EXPECT_EQ(field_named("d", "a")->attributes & ATTR_DISPLAY_MASK, ATTR_HEX);
    EXPECT_EQ(field_named("d", "b")->attributes & ATTR_DISPLAY_MASK, ATTR_DEC);
    EXPECT_EQ(field_named("d", "c")->attributes & ATTR_DISPLAY_MASK, ATTR_HEX);
    EXPECT_EQ(field_named("d", "e")->attributes & ATTR_DISPLAY_MASK, ATTR_DEC);
    EXPECT_EQ(field_named("g", "h")->attributes & ATTR_DISPLAY_MASK, ATTR_HEX);
    // Checks the global as well as the fields, so a default left behind by a block would show even
    // with no further field to receive it.
    EXPECT_EQ(default_attrs, ATTR_HEX);
}

// Whole diagnostics of declarations that warn or fail.
struct DiagnosticCase {
    const char* text;
    // Stays true for a declaration that merely warns, as the first two rows do.
    bool ok;
    const char* messages;
};

TEST_F(FieldsTest, ReportsEachFaultOfADeclaration)
{
    // Messages are compared whole, position included. The column is that of the last character of
    // the token the parser had reached, which is often the one after the culprit: the unknown e at
    // column 9 is reported at 13, the closing quote of "a". At the end of the input it is one past
    // the last character.
    const DiagnosticCase cases[] = {
        {R"~(def d { 3 expr "1" "a" })~", true, "t.ini(1:22) Warning: count of expressions should be 1\n"},
        {R"~(def d { n32 code lj glue "a" })~", true, "t.ini(1:28) Warning: lj and glue shouldn't be used together\n"},
        {R"~(def d { n32 align 8 ptr T "a" })~", false, "t.ini(1:19) Error: only numeric pointer fields have alignments\n"},
        {R"~(def d { buf 4 ptr T align 8 "a" })~", false, "t.ini(1:27) Error: only numeric pointer fields have alignments\n"},
        {R"~(def d { n32 ptr T align 12 "a" })~", false, "t.ini(1:30) Error: only alignments of 1, 2, 4, 8, 16, 32 or 64 supported\n"},
        {R"~(def d { n8 map q "a" })~", false, "t.ini(1:20) Error: q is not a previously defined map\n"},
        {R"~(def d { e "a" })~", false, "t.ini(1:13) Error: e is not a previously defined def\n"},
        {R"~(def d { v n8 "a" })~", false, "t.ini(1:12) Error: v is not a previously defined def\n"},
        {R"~(def d { n8 a })~", false, "t.ini(1:12) Error: Expected string, hexstring, id2str(id) or expr2str(id), found a\n"},
        {R"~(def d { 4 })~", false, "t.ini(1:11) Error: Expected datatype, found }\n"},
        {R"~(def d { n8 "a" align 0 n8 "b" })~", false, "t.ini(1:25) Error: strange alignment\n"},
        {R"~(def d [ n8 "a" ])~", false, "t.ini(1:7) Error: expected {, struct or union\n"},
        {R"~(def d { n8 "a")~", false, "t.ini(1:15) Error: Expected datatype, found end of file/input\n"},
        {R"~(def d { n8 bits 9:0 "a" })~", false, "t.ini(1:18) Error: bad ms bit value\n"},
    };
    for (const auto& c : cases) {
        reset_definition_store();
        IniTextResult r = read_ini_text(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.messages, c.messages) << c.text;
    }
}

TEST_F(FieldsTest, NarrowBuildRefusesWideNumbers)
{
    // One text serves both builds, and wide_numbers selects the outcome to expect.
    IniTextResult r = read_ini_text(R"~(def d { n64 "a" })~");
    if (wide_numbers) {
        EXPECT_TRUE(r.ok) << r.messages;
        EXPECT_EQ(field_named("d", "a")->element_size, 8u);
    } else {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.messages, "t.ini(1:11) Error: this version of ZJ does not support >32 bit numbers\n");
        // The refused declaration must not leave a partly built d in the store.
        EXPECT_EQ(find_defn("d"), nullptr);
    }
}

}  // namespace

/*
 * Checks how the definition store finds things by name and what a reset restores. Field and maplet
 * names are compared without their outer spaces and must be unique, while defs, maps, variables
 * and macros are matched with case respected. The store is global state, so the fixture empties it
 * before and after each of its tests. Objects are made with new and handed to the store, and no
 * test deletes them. The last test needs no store and ties the type codes and attribute bits to
 * the number width.
 */
#include <gtest/gtest.h>

#include "language/definition_store.h"

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { reset_definition_store(); }
    void TearDown() override { reset_definition_store(); }

    // Builds a def whose fields carry only a name and an owner, then adds it to the store. Fields
    // keep the order of the list, so the tests can name them as first and last.
    static Defn* def_with_fields(const char* name, std::initializer_list<const char*> fields)
    {
        Defn* d = new Defn(name);
        for (const char* f : fields) {
            Field* field = new Field;
            field->name = f;
            field->owner = d;
            d->fields.append(field);
        }
        add_defn(d);
        return d;
    }
};

TEST_F(StoreTest, TrimmedNameComparison)
{
    // Only spaces at the two ends are ignored. Inner spaces, tabs and case count, and a name of
    // nothing but spaces equals the empty one.
    struct Case {
        const char* searched;
        const char* stored;
        bool equal;
    } cases[] = {
        {"len", "len   ", true},   {"  len  ", "len", true}, {"le n", "len   ", false},
        {"len", "Len", false},     {"   ", " ", true},        {"", "    ", true},
        {" ", "x", false},         {"len\t", "len", false},  {"a b", " a b ", true},
        {"lenx", "len", false},    {"len", "\tlen", false}, {"len", "len\t", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names_equal_trimmed(c.searched, c.stored), c.equal)
            << "'" << c.searched << "' '" << c.stored << "'";
}

TEST_F(StoreTest, FieldsAreFoundByTrimmedUniqueName)
{
    Defn* d = def_with_fields("rec", {"len  ", "dup", "dup ", "count"});
    EXPECT_EQ(find_field(d, "  len  "), d->fields.first());
    EXPECT_EQ(find_field(d, "le n"), nullptr);
    // Once trimmed, both dup entries have the same name, so the lookup gives null rather than the
    // first match.
    EXPECT_EQ(find_field(d, "dup"), nullptr);
    EXPECT_EQ(find_field(d, "count"), d->fields.last());
    EXPECT_EQ(find_field(d, "cou"), nullptr);
}

TEST_F(StoreTest, DefsAreBucketedAndFoundExactly)
{
    Defn* upper = def_with_fields("Abc", {});
    Defn* lower = def_with_fields("abc", {});
    Defn* empty = def_with_fields("", {});
    // 'A' and 'a' share a bucket; only the exact name matches.
    EXPECT_EQ(name_bucket("Abc"), name_bucket("abc"));
    // A bucket keeps the order of adding, so Abc stays in front of abc.
    EXPECT_EQ(defn_table[name_bucket("abc")].first(), upper);
    EXPECT_EQ(find_defn("Abc"), upper);
    EXPECT_EQ(find_defn("abc"), lower);
    EXPECT_EQ(find_defn("ABC"), nullptr);
    EXPECT_EQ(find_defn("abc "), nullptr);
    // An empty name is a valid def name and lands in bucket 0.
    EXPECT_EQ(find_defn(""), empty);
    EXPECT_EQ(defn_table[0].first(), empty);
}

TEST_F(StoreTest, MapletsAcrossMaps)
{
    Map* m1 = new Map("colours");
    m1->maplets.append(new Maplet("red", 1));
    m1->maplets.append(new Maplet("green ", 2));
    m1->maplets.append(new Maplet("twice", 3));
    m1->maplets.append(new Maplet("twice", 4));
    add_map(m1);
    Map* m2 = new Map("lights");
    m2->maplets.append(new Maplet("green", 9));
    add_map(m2);
    Map* m3 = new Map("colourful");
    add_map(m3);

    EXPECT_EQ(find_map("colours"), m1);
    EXPECT_EQ(find_map("colourful"), m3);
    EXPECT_EQ(find_map("colour"), nullptr);
    EXPECT_EQ(find_map("Colours"), nullptr);
    EXPECT_EQ(find_maplet(m1, "red")->value, Number(1));
    EXPECT_EQ(find_maplet(m1, " green")->value, Number(2));
    EXPECT_EQ(find_maplet(m2, "green")->value, Number(9));
    // A name held twice by one map is ambiguous, and neither entry is returned.
    EXPECT_EQ(find_maplet(m1, "twice"), nullptr);

    Number v = 0;
    EXPECT_TRUE(find_maplet_value("red", &v));
    EXPECT_EQ(v, Number(1));
    // Present once in each of two maps: not unique, the value of the last.
    EXPECT_FALSE(find_maplet_value("green", &v));
    EXPECT_EQ(v, Number(9));
    // A failed search may still write v, as green did above. A name repeated within one map, or
    // absent from all of them, leaves it alone, which the 77 shows.
    v = 77;
    EXPECT_FALSE(find_maplet_value("twice", &v));
    EXPECT_FALSE(find_maplet_value("blue", &v));
    EXPECT_EQ(v, Number(77));
}

TEST_F(StoreTest, VariablesComeAndGo)
{
    Var* a = new Var("a", 1);
    add_var(a);
    add_var(new Var("b", 2));
    EXPECT_EQ(find_var("a"), a);
    EXPECT_EQ(find_var("A"), nullptr);
    remove_var(a);
    EXPECT_EQ(find_var("a"), nullptr);
    // The new a goes to the end of the list, behind b, instead of taking the old place.
    add_var(new Var("a", 3));
    EXPECT_EQ(find_var("a")->value, Number(3));
    EXPECT_EQ(var_list.last()->name.text(), std::string("a"));
}

TEST_F(StoreTest, MacrosAreFoundExactly)
{
    Macro* m = new Macro("mac");
    add_macro(m);
    EXPECT_EQ(find_macro("mac"), m);
    EXPECT_EQ(find_macro(String("mac")), m);
    EXPECT_EQ(find_macro("Mac"), nullptr);
    EXPECT_EQ(find_macro("ma"), nullptr);
    EXPECT_EQ(m->busy, 0u);
}

TEST_F(StoreTest, FieldCopiesShareTextsButNotLinks)
{
    Defn* d = def_with_fields("rec", {"a", "b"});
    Field* f = d->fields.first();
    f->expression_text = "1+2";
    // The copy belongs to no list until it is appended, so its links must be null; copied links
    // would point at neighbours that do not know it. The owner is kept.
    Field copy(*f);
    EXPECT_EQ(copy.next, nullptr);
    EXPECT_EQ(copy.prev, nullptr);
    EXPECT_TRUE(copy.expression_text.shares_with(f->expression_text));
    EXPECT_EQ(copy.owner, d);
}

TEST_F(StoreTest, ResetRestoresTheDefaultAttributes)
{
    // Starts from values other than the default, so that the reset has something to undo.
    default_attrs = ATTR_DEC | ATTR_BE;
    reset_definition_store();
    EXPECT_EQ(default_attrs, ATTR_HEX);
}

TEST(TypeCodeTest, CodesFollowTheNumberTypes)
{
    EXPECT_EQ(int(FT_EXPR), number_type_count);
    EXPECT_EQ(int(FT_BUF), number_type_count + 1);
    EXPECT_EQ(int(FT_DEF), number_type_count + 2);
    // The codes after the number types shift with the width: 64-bit numbers give 8 number types,
    // otherwise there are 4.
    EXPECT_EQ(FT_EXPR, number_bits == 64 ? 8 : 4);
    EXPECT_EQ(ATTR_DISPLAY_MASK, 0x1FFu);
    // The alignment code sits above the display bits: 0x3000000 is 3 shifted left by 24, and
    // ATTR_HEX does not disturb it.
    EXPECT_EQ(attr_align_code(0x3000000 | ATTR_HEX), 3u);
    // Changing the display mode replaces hex by decimal and keeps the byte order bit.
    EXPECT_EQ(with_display_mode(ATTR_HEX | ATTR_BE, ATTR_DEC), ATTR_DEC | ATTR_BE);
}

} // namespace

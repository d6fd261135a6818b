#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eval_support.h"
#include "language/evaluator.h"
#include "memory_fixture.h"

namespace {

// def pair { n8 lo; n8 hi }
// def node { n32 value; n32 ptr node next; n16 arr[3]; buf 4 name; pair p;
//            n32 ptr node nullp; n32 ptr ghost nowhere; n8 len;
//            expr "value * 2" twice; expr "self + 1" self }
// Three nodes at 0x1000, 0x1020 and 0x1040 linked through next.
class EvaluatorFieldsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        pair = new Defn("pair");
        add(pair, "lo", FT_N8, 0);
        add(pair, "hi", FT_N8, 1);
        pair->size = 2;
        add_defn(pair);

        node = new Defn("node");
        add(node, "value", FT_N32, 0);
        add(node, "next", FT_N32, 4)->pointer_target_name = "node";
        Field* arr = add(node, "arr", FT_N16, 8);
        arr->count = 3;
        Field* name = add(node, "name", FT_BUF, 14);
        name->element_size = 4;
        Field* p = add(node, "p", FT_DEF, 18);
        p->nested_def = pair;
        p->element_size = 2;
        add(node, "nullp", FT_N32, 20)->pointer_target_name = "node";
        add(node, "nowhere", FT_N32, 24)->pointer_target_name = "ghost";
        add(node, "len", FT_N8, 28);
        add(node, "twice", FT_EXPR, 0)->expression_text = "value * 2";
        add(node, "self", FT_EXPR, 0)->expression_text = "self + 1";
        for (Field* f : {find_field(node, "next"), find_field(node, "nullp"),
                         find_field(node, "nowhere")})
            f->attributes |= ATTR_PTR;
        node->size = 32;
        add_defn(node);

        std::vector<unsigned char> bytes(0x60, 0);
        for (int i = 0; i < 3; ++i) {
            Number at = 0x20 * i;
            put32(bytes, at, 0x11 * (i + 1));
            put32(bytes, at + 4, i < 2 ? 0x1000 + 0x20 * (i + 1) : 0);
            for (int k = 0; k < 3; ++k)
                bytes[at + 8 + 2 * k] = static_cast<unsigned char>(k + 1 + 10 * i);
            bytes[at + 14] = 'a';
            bytes[at + 18] = static_cast<unsigned char>(0x41 + i);
            bytes[at + 19] = static_cast<unsigned char>(0x51 + i);
            put32(bytes, at + 24, 0x1000);
            bytes[at + 28] = 7;
        }
        memory.add(0x1000, bytes);
    }

    // Names are padded the way the field parser pads them.
    Field* add(Defn* def, const char* name, int type, Number offset)
    {
        auto* f = new Field;
        f->name = String(name).fixed_width(7);
        f->type = static_cast<std::uint8_t>(type);
        f->offset = offset;
        if (type < number_type_count) {
            f->element_size = Number(number_type_size(type));
            f->bit_range = whole_bit_range(8 * number_type_size(type) - 1);
        } else if (type == FT_EXPR) {
            f->bit_range = whole_bit_range(number_bits - 1);
        }
        f->attributes = ATTR_HEX;
        f->owner = def;
        def->fields.append(f);
        return f;
    }

    static void put32(std::vector<unsigned char>& b, Number at, Number v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }

    MemoryFixture memory;
    Defn* pair = nullptr;
    Defn* node = nullptr;
};

TEST_F(EvaluatorFieldsTest, FieldPaths)
{
    const EvalCase cases[] = {
        {"value", 0x11, 0x11},
        {"next->value", 0x22, 0x22},
        {"next->next->value", 0x33, 0x33},
        {"next -> next -> arr[2]", 23, 23},
        {"arr", 1, 1},
        {"arr[1] + arr[2]", 5, 5},
        {"arr[1 + 1]", 3, 3},
        {"p.hi", 0x51, 0x51},
        {"next->p.lo", 0x42, 0x42},
        {"next->valof \"value\"", 0x22, 0x22},
        {"twice", 0x22, 0x22},
        {"next->twice", 0x44, 0x44},
        {"valof \"value\"", 0x11, 0x11},
        {"valof \"  value \"", 0x11, 0x11},
        {"next->next->next->value", 0, 0,
         "Error: \"next\" from within def node is a null pointer  "},
        {"nullp->value", 0, 0, "\"nullp\" from within def node is a null pointer"},
        {"p", 0, 0, "\"p\" from within def node needs .subfield"},
        {"p.5", 0, 0, "bad nested field name"},
        {"name", 0, 0, "\"name\" from within def node is not numeric"},
        {"value->lo", 0, 0, "\"value\" from within def node isn't a pointer"},
        {"nowhere->lo", 0, 0, "\"nowhere\" from within def node points to undefined def"},
        {"next->nosuch", 0, 0, "\"nosuch\" does not uniquely identify a field in def node"},
        {"next->5", 0, 0, "bad nested field name"},
        {"p.hi.x", 0, 0, "Expected end of file/input, found ."},
        {"valof \"zzz\"", 0, 0, "\"zzz\" does not uniquely identify a field in def node"},
        {"valof 5", 0, 0, "Expected string, hexstring"},
        {"offsetof node \"arr\"", 8, 8},
        {"offsetof node \"  arr\" + sizeof pair", 10, 10},
        {"offsetof ghost \"x\"", 0, 0, "ghost is not a previously defined def"},
        {"offsetof node \"zz\"", 0, 0, "\"zz\" does not uniquely identify a field in def node"},
    };
    for (const EvalCase& c : cases)
        expect_case(c, nullptr, node, 0x1000);
}

// A field of the def context hides a variable of the same name.
TEST_F(EvaluatorFieldsTest, FieldsComeBeforeVariables)
{
    add_var(new Var("len", 99));
    expect_case({"len", 7, 7}, nullptr, node, 0x1000);
    expect_case({"len", 99, 99});
}

// offsetof with no string: the reader's message, then what was expected,
// and nothing about fields.
TEST_F(EvaluatorFieldsTest, OffsetofNeedsAString)
{
    Outcome r = evaluate("offsetof node 5");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages,
              "Error: Expected string, hexstring, id2str(id) or expr2str(id), found 5  "
              "Error: Expected string constant, found 5  ");
}

// An expr field that names itself stops at the nesting limit; the inner
// messages stay in their own streams, and the count is back at 0.
TEST_F(EvaluatorFieldsTest, SelfReferenceStopsAtTheNestingLimit)
{
    Outcome r = evaluate("self", nullptr, node, 0x1000);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages, "Error: \"self\" from within def node can't be evaluated  ");
    EXPECT_EQ(field_nesting, 0);
    expect_case({"value", 0x11, 0x11}, nullptr, node, 0x1000);
}

// A path of more than 20 steps is stopped by the nesting limit as well.
TEST_F(EvaluatorFieldsTest, LongPathsStopAtTheNestingLimit)
{
    // Make the last node point back to the first: a cycle.
    Number first = 0x1000;
    Number dummy;
    ASSERT_TRUE(find_field(node, "next")->fetch(&dummy, 0x1044));
    ASSERT_TRUE(find_field(node, "next")->store(0x1044, first));
    std::string path = "value";
    for (int i = 0; i < 19; ++i)
        path = "next->" + path;
    expect_case({path.c_str(), 0x22, 0x22}, nullptr, node, 0x1000);
    path = "next->" + path;
    expect_case({path.c_str(), 0, 0, "too much nesting of evaluation of field values"}, nullptr,
                node, 0x1000);
    EXPECT_EQ(field_nesting, 0);
}

}  // namespace

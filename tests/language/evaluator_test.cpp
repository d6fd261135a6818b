#include <string>

#include <gtest/gtest.h>

#include "eval_support.h"
#include "language/evaluator.h"
#include "memory_fixture.h"

namespace {

class EvaluatorTest : public StoreTest {
protected:
    MemoryFixture memory;
};

// Operators and their precedence, wrapping, shifts, literals and messages.
// Each pair of values is what the 64-bit and the 32-bit build give.
const EvalCase operator_cases[] = {
    // Every level against its neighbours.
    {"1 + 2 * 3", 7, 7},
    {"2 * 3 + 1", 7, 7},
    {"2 + 3 * 4 % 5", 4, 4},
    {"7 - 2 - 1", 4, 4},
    {"100 / 10 / 2", 5, 5},
    {"1 << 2 + 1", 8, 8},
    {"1 < 2 << 3", 1, 1},
    {"8 >> 1 < 5", 1, 1},
    {"3 > 2 > 1", 0, 0},
    {"2 == 2 < 3", 0, 0},
    {"1 == 1 != 0", 1, 1},
    {"4 & 4 == 4", 0, 0},
    {"6 ^ 3 & 5", 7, 7},
    {"1 | 2 ^ 3", 1, 1},
    {"0 && 1 | 2", 0, 0},
    {"1 ^^ 0 && 0", 1, 1},
    {"1 ^^ 1 || 1", 1, 1},
    {"1 || 0 && 0", 1, 1},
    {"0 || 1 ? 5 : 6", 5, 5},
    // The conditional groups to the left and its branches are level 2.
    {"0 ? 1 : 2 ? 3 : 4", 3, 3},
    {"1 ? 2 : 3 + 1", 2, 2},
    {"1 ? 2 : 0 ? 7 : 8", 7, 7},
    {"1 ? 2", 0, 0, "Expected :, found end of file/input"},
    // Comparisons and logic give exactly 0 or 1.
    {"5 && 7", 1, 1},
    {"5 ^^ 7", 0, 0},
    {"0 ^^ 7", 1, 1},
    {"5 || 0", 1, 1},
    {"2 <= 2", 1, 1},
    {"1 >= 2", 0, 0},
    {"3 != 4", 1, 1},
    // Unsigned arithmetic modulo the width.
    {"0 - 1", ones64, ones32},
    {"0 - 1 > 1", 1, 1},
    {"0xFFFFFFFF + 1", 0x100000000ull, 0},
    {"7 / 2", 3, 3},
    {"(0 - 7) / 2", 9223372036854775804ull, 2147483644ull},
    {"7 % 3", 1, 1},
    {"5 / 0", 0, 0, "Error: Divide by 0  "},
    {"5 % 0", 0, 0, "Error: Modulo 0  "},
    {"0x10000 * 0x10000", 0x100000000ull, 0},
    // Shifts: the wide build takes the count modulo 64, the 32-bit build
    // shifts everything out from 32 on.
    {"1 << 0", 1, 1},
    {"1 << 31", 0x80000000ull, 0x80000000ull},
    {"1 << 32", 0x100000000ull, 0},
    {"1 << 63", 0x8000000000000000ull, 0},
    {"1 << 64", 1, 0},
    {"1 << 65", 2, 0},
    {"(0 - 1) >> 60", ones64, ones32},
    {"(0 - 1) >>> 60", 15, 0},
    {"(0 - 16) >> 2", ones64 - 3, ones32 - 3},
    {"256 >>> 64", 256, 0},
    {"0x80 >> 65", 0x40, 0},
    {"0x80 >>> 0", 0x80, 0x80},
    // Prefix operators apply to the following primary.
    {"-2 * 3", ones64 - 5, ones32 - 5},
    {"-1 + 2", 1, 1},
    {"- - 3", 3, 3},
    {"+4", 4, 4},
    {"!5", 0, 0},
    {"!0", 1, 1},
    {"~0", ones64, ones32},
    {"~0 >>> 1", ones64 >> 1, ones32 >> 1},
    // Literals and character constants.
    {"0x1F", 31, 31},
    {"0b101", 5, 5},
    {"0o17", 15, 15},
    {"017", 15, 15},
    {"0", 0, 0},
    {"0x123456789", 0x123456789ull, 0x23456789ull},
    {"18446744073709551615", ones64, ones32},
    {"'A'", 65, 65},
    {"'AB'", 16706, 16706},
    {"'ABCDEFGHI'", 0x4243444546474849ull, 0x46474849ull},
    {"'\\x01\\x02'", 0x102, 0x102},
    {"(((3)))", 3, 3},
    // No primary, or text left over.
    {"", 0, 0, "Error: bad number or numeric expression  "},
    {"1 +", 0, 0, "bad number or numeric expression"},
    {"\"text\"", 0, 0, "bad number or numeric expression"},
    {"@41", 0, 0, "bad number or numeric expression"},
    {"1 2", 0, 0, "Error: Expected end of file/input, found 2  "},
    {"(1", 0, 0, "Expected ), found end of file/input"},
    {".", 0, 0, ". is not valid here"},
    {"valof \"x\"", 0, 0, "valof used when not appropriate"},
    {"nosuch + 1", 0, 0, "Error: nosuch is not valid  "},
};

TEST_F(EvaluatorTest, OperatorTable)
{
    for (const EvalCase& c : operator_cases)
        expect_case(c);
}

// An operand whose value does not matter is still evaluated, and its
// failure fails the whole expression.
TEST_F(EvaluatorTest, NoOperandIsSkipped)
{
    const EvalCase cases[] = {
        {"1 ? 5 : [n8 0x9000]", 0, 0, "unable to fetch from address in [ ] expression"},
        {"1 || [n8 0x9000]", 0, 0, "unable to fetch from address in [ ] expression"},
        {"0 && 5 / 0", 0, 0, "Divide by 0"},
        {"0 ? nosuch : 1", 0, 0, "nosuch is not valid"},
    };
    for (const EvalCase& c : cases)
        expect_case(c);
}

TEST_F(EvaluatorTest, DotIsTheCallersValue)
{
    Number dot = 0x100;
    expect_case({".+4", 0x104, 0x104}, &dot);
    expect_case({". * 2 + .", 0x300, 0x300}, &dot);
}

TEST_F(EvaluatorTest, DeepNestingIsRefusedNotCrashed)
{
    // Far more than any stack holds.
    constexpr std::size_t hostile_depth = 1000000;
    std::string deep(hostile_depth, '(');
    deep += "1";
    deep += std::string(hostile_depth, ')');
    Outcome r = evaluate(deep.c_str());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.messages.find("expression nested too deeply"), std::string::npos);

    std::string negations(hostile_depth, '-');
    negations += "1";
    EXPECT_FALSE(evaluate(negations.c_str()).ok);

    std::string shallow(300, '(');
    shallow += "1";
    shallow += std::string(300, ')');
    EXPECT_TRUE(evaluate(shallow.c_str()).ok);
}

// Variables, symbols and maplets by name, the default form and sizeof.
TEST_F(EvaluatorTest, NamesResolveInOrder)
{
    add_var(new Var("len", 5));
    add_var(new Var("both", 6));
    auto* colours = new Map("colours");
    colours->maplets.append(new Maplet("red", 1));
    colours->maplets.append(new Maplet("green", 2));
    colours->maplets.append(new Maplet("both", 3));
    add_map(colours);
    auto* shades = new Map("shades");
    shades->maplets.append(new Maplet("green", 20));
    add_map(shades);
    auto* point = new Defn("point");
    point->size = 12;
    add_defn(point);

    const EvalCase cases[] = {
        {"len * 2", 10, 10},
        {"both", 6, 6},
        {"red", 1, 1},
        {"green", 0, 0, "green is not valid"},
        {"map colours \"green\"", 2, 2},
        {"map shades \"  green \"", 20, 20},
        {"map colours \"blue\"", 0, 0,
         "\"blue\" does not uniquely identify a maplet in map colours"},
        {"map hues \"red\"", 0, 0, "hues is not a previously defined map"},
        {"`len 9`", 5, 5},
        {"`absent 9`", 9, 9},
        {"`absent 9", 0, 0, "Expected `, found end of file/input"},
        {"`len nosuch`", 0, 0, "nosuch is not valid"},
        {"sizeof point", 12, 12},
        {"sizeof po concat int", 12, 12},
        {"sizeof line", 0, 0, "line is not a previously defined def"},
        {"l concat en", 5, 5},
        {"l concat expr2id(0)", 0, 0, "l0 is not valid"},
    };
    for (const EvalCase& c : cases)
        expect_case(c);
}

// Names that name no symbol are warned about (up to a limit) and stand for
// nosym, or all ones without it; the warning of a success is never shown.
TEST_F(EvaluatorTest, AddrOfUnknownSymbol)
{
    unknown_symbol_warnings = 0;
    expect_case({"addr \"no_such_symbol\"", ones64, ones32});
    add_var(new Var("nosym", 0x1000));
    expect_case({"addr \"no_such_symbol\"", 0x1000, 0x1000});
    // A failure shows the warning before the error, on one line.
    Outcome r = evaluate("addr \"no_such_symbol\" + [n8 0x9000]");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages.rfind("Warning: can't find no_such_symbol in symbol table  ", 0), 0u)
        << r.messages;
}

}  // namespace

// The evaluator against a slow model of the expression rules: random trees
// are printed with only the parentheses the precedence rules need, then
// evaluated both ways.
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "eval_support.h"

namespace {

// One node of an expression tree, owning its operands. A unary node uses a, a binary node a and b,
// and a conditional has its condition in a and its branches in b and c. Literals use value and
// leave op and the children empty.
struct Node {
    enum Kind { literal, unary, binary, conditional } kind;
    Number value = 0;
    std::string op;
    // Unary nodes keep 13 too, so the level tests in print leave them without parentheses as
    // operands of a binary operator.
    int level = 13;  // precedence level; 13 for primaries
    std::unique_ptr<Node> a, b, c;
};

struct Operator {
    const char* text;
    int level;
};

// From the loosest binary level (2) to the tightest (12).
const Operator binary_operators[] = {
    {"||", 2}, {"^^", 3}, {"&&", 4}, {"|", 5},   {"^", 6},   {"&", 7},   {"==", 8},
    {"!=", 8}, {"<", 9},  {">", 9},  {"<=", 9},  {">=", 9},  {"<<", 10}, {">>", 10},
    {">>>", 10}, {"+", 11}, {"-", 11}, {"*", 12}, {"/", 12}, {"%", 12},
};

// Chosen around the edges: 0 makes divisions fail, 31 to 32 and 63 to 65 straddle the shift limits
// of both widths, and 0xFFFFFFFF wraps in 32-bit arithmetic.
const Number interesting[] = {0, 1, 2, 3, 7, 8, 31, 32, 63, 64, 65, 255, 0x8000, 0xFFFFFFFF};

// Out of ten picks three give a literal, one a unary, one a conditional and five a binary node.
// Each child gets depth - 1 and depth 0 forces a literal, so the recursion ends.
std::unique_ptr<Node> random_tree(std::mt19937& rng, int depth)
{
    auto n = std::make_unique<Node>();
    int pick = depth <= 0 ? 0 : int(rng() % 10);
    if (pick <= 2) {
        n->kind = Node::literal;
        n->value = interesting[rng() % std::size(interesting)];
    } else if (pick == 3) {
        n->kind = Node::unary;
        const char* ops[] = {"-", "~", "!", "+"};
        n->op = ops[rng() % 4];
        n->a = random_tree(rng, depth - 1);
    } else if (pick == 4) {
        n->kind = Node::conditional;
        n->level = 1;
        n->a = random_tree(rng, depth - 1);
        n->b = random_tree(rng, depth - 1);
        n->c = random_tree(rng, depth - 1);
    } else {
        n->kind = Node::binary;
        const Operator& op = binary_operators[rng() % std::size(binary_operators)];
        n->op = op.text;
        n->level = op.level;
        n->a = random_tree(rng, depth - 1);
        n->b = random_tree(rng, depth - 1);
    }
    return n;
}

std::string print(const Node& n);

std::string wrapped(const Node& n, bool parenthesise)
{
    return parenthesise ? "(" + print(n) + ")" : print(n);
}

std::string print(const Node& n)
{
    switch (n.kind) {
    case Node::literal:
        return std::to_string(static_cast<unsigned long long>(n.value));
    case Node::unary:
        // A prefix operator binds to the next primary alone, so binary and conditional operands
        // need parentheses: -(1 + 2), but --3.
        return n.op + wrapped(*n.a, n.a->kind != Node::literal && n.a->kind != Node::unary);
    // Subtracting 2 - 1 from 7 prints 7 - (2 - 1), while subtracting 1 from 7 - 2 prints 7 - 2 -
    // 1.
    case Node::binary:
        // Left-grouping: the right operand needs parentheses at its own level.
        return wrapped(*n.a, n.a->level < n.level) + " " + n.op + " " +
               wrapped(*n.b, n.b->level <= n.level);
    case Node::conditional:
        // The condition may be a conditional (the chain groups to the left);
        // the branches are level 2 expressions.
        return print(*n.a) + " ? " + wrapped(*n.b, n.b->level < 2) + " : " +
               wrapped(*n.c, n.c->level < 2);
    }
    return "";
}

// Returns the count to shift by, and sets out when everything is shifted out. With 64-bit numbers
// 65 becomes 1 and out stays false. With 32-bit numbers a count from 32 on sets out, and the
// caller must then not shift by it, as C++ leaves such a shift undefined.
Number shift_count_limit(Number count, bool* out)
{
    if (wide_numbers) {
        *out = false;
        return count % 64;
    }
    *out = count >= 32;
    return count;
}

// Every operand is evaluated; any failure fails the whole.
bool model(const Node& n, Number* r)
{
    Number x = 0, y = 0, z = 0;
    switch (n.kind) {
    case Node::literal:
        *r = n.value;
        return true;
    case Node::unary:
        if (!model(*n.a, &x))
            return false;
        *r = n.op == "-" ? Number(~x + 1) : n.op == "~" ? Number(~x) : n.op == "!" ? Number(x == 0) : x;
        return true;
    case Node::conditional: {
        // The three calls finish before their results are combined, so a failure in the branch not
        // taken still counts. Calling them inside the && below would skip some.
        bool ok_a = model(*n.a, &x), ok_b = model(*n.b, &y), ok_c = model(*n.c, &z);
        *r = x ? y : z;
        return ok_a && ok_b && ok_c;
    }
    case Node::binary:
        break;
    }
    bool ok_a = model(*n.a, &x), ok_b = model(*n.b, &y);
    if (!ok_a || !ok_b)
        return false;
    const std::string& op = n.op;
    bool all_out;
    // The casts bring results back to the width of Number, which gives the wrap-around. A zero
    // divisor returns false, matching the evaluator's error.
    if (op == "*") *r = Number(x * y);
    else if (op == "/") { if (!y) return false; *r = x / y; }
    else if (op == "%") { if (!y) return false; *r = x % y; }
    else if (op == "+") *r = Number(x + y);
    else if (op == "-") *r = Number(x - y);
    else if (op == "<<") { Number c = shift_count_limit(y, &all_out); *r = all_out ? 0 : Number(x << c); }
    else if (op == ">>>") { Number c = shift_count_limit(y, &all_out); *r = all_out ? 0 : Number(x >> c); }
    else if (op == ">>") {
        Number c = shift_count_limit(y, &all_out);
        // Number is unsigned, so the sign is copied by hand. For -16 >> 2 the plain shift clears
        // the top two bits and ~(number_all_ones >> 2) sets them again, giving -4.
        bool negative = (x >> (number_bits - 1)) & 1;
        if (all_out)
            *r = negative ? number_all_ones : 0;
        else
            *r = c == 0 ? x : Number((x >> c) | (negative ? ~(number_all_ones >> c) : 0));
    }
    else if (op == "<") *r = x < y;
    else if (op == ">") *r = x > y;
    else if (op == "<=") *r = x <= y;
    else if (op == ">=") *r = x >= y;
    else if (op == "==") *r = x == y;
    else if (op == "!=") *r = x != y;
    else if (op == "&") *r = x & y;
    else if (op == "^") *r = x ^ y;
    else if (op == "|") *r = x | y;
    else if (op == "&&") *r = x && y;
    else if (op == "^^") *r = (x != 0) != (y != 0);
    else if (op == "||") *r = x || y;
    return true;
}

TEST(EvaluatorModelTest, RandomExpressionsAgreeWithTheModel)
{
    // The fixed seed yields the same trees on each run, so a failing expression can be reproduced.
    std::mt19937 rng(20261227);
    for (int i = 0; i < 3000; ++i) {
        // Depths cycle from 1 to 6, mixing short texts with deeply nested ones.
        std::unique_ptr<Node> tree = random_tree(rng, 1 + i % 6);
        std::string text = print(*tree);
        Number expected = 0;
        bool ok = model(*tree, &expected);
        Outcome r = evaluate(text.c_str());
        // Success is compared first because the model's result has no meaning after a failure. The
        // printed text is enough to repeat the case alone.
        ASSERT_EQ(r.ok, ok) << text << ": " << r.messages;
        if (ok) {
            ASSERT_EQ(r.value, expected) << text;
        }
    }
}

}  // namespace

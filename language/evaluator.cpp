// The expression evaluator: a ladder of precedence levels working straight
// on the token stream, each level reading its operands from the current
// token. Every operand is evaluated, so a failing operand fails the whole
// expression even where its value would not matter.
#include "language/definition_store.h"
#include "language/evaluator.h"

#include "language/parser.h"
#include "language/stack_guard.h"
#include "language/token_set.h"

std::int32_t field_nesting = 0;
std::int32_t deepest_field_nesting = 0;

namespace {

TokenSet single_kind(int kind) { return TokenSet().add(kind); }

const TokenSet logical_or_operators = single_kind(SYM_OR_OR);
const TokenSet logical_xor_operators = single_kind(SYM_XOR_XOR);
const TokenSet logical_and_operators = single_kind(SYM_AND_AND);
const TokenSet bit_or_operators = single_kind(SYM_BAR);
const TokenSet bit_xor_operators = single_kind(SYM_CARET);
const TokenSet bit_and_operators = single_kind(SYM_AMP);

// Shift counts: the wide build takes the count modulo its width; the 32-bit
// build shifts everything out from 32 on.
Number shift_left(Number a, Number count)
{
    if constexpr (wide_numbers)
        return Number(a << (count & (number_bits - 1)));
    else
        return count >= Number(number_bits) ? 0 : Number(a << count);
}

Number shift_right_arithmetic(Number a, Number count)
{
    if constexpr (wide_numbers)
        count &= number_bits - 1;
    else if (count >= Number(number_bits))
        count = number_bits - 1;
    return Number(SNumber(a) >> count);
}

Number shift_right_logical(Number a, Number count)
{
    if constexpr (wide_numbers)
        return Number(a >> (count & (number_bits - 1)));
    else
        return count >= Number(number_bits) ? 0 : Number(a >> count);
}

// The value of a op b, or the message of an operation that has none.
const char* apply_binary(int op, Number a, Number b, Number* out)
{
    switch (op) {
    case SYM_STAR: *out = Number(a * b); return nullptr;
    case SYM_SLASH:
        if (b == 0)
            return "Divide by 0";
        *out = a / b;
        return nullptr;
    case SYM_PERCENT:
        if (b == 0)
            return "Modulo 0";
        *out = a % b;
        return nullptr;
    case SYM_PLUS: *out = Number(a + b); return nullptr;
    case SYM_MINUS: *out = Number(a - b); return nullptr;
    case SYM_SHIFT_LEFT: *out = shift_left(a, b); return nullptr;
    case SYM_SHIFT_RIGHT: *out = shift_right_arithmetic(a, b); return nullptr;
    case SYM_SHIFT_RIGHT_LOGICAL: *out = shift_right_logical(a, b); return nullptr;
    case SYM_LESS: *out = a < b; return nullptr;
    case SYM_GREATER: *out = a > b; return nullptr;
    case SYM_LESS_EQUAL: *out = a <= b; return nullptr;
    case SYM_GREATER_EQUAL: *out = a >= b; return nullptr;
    case SYM_EQUAL: *out = a == b; return nullptr;
    case SYM_NOT_EQUAL: *out = a != b; return nullptr;
    case SYM_AMP: *out = a & b; return nullptr;
    case SYM_CARET: *out = a ^ b; return nullptr;
    case SYM_BAR: *out = a | b; return nullptr;
    case SYM_AND_AND: *out = a != 0 && b != 0; return nullptr;
    case SYM_XOR_XOR: *out = (a != 0) != (b != 0); return nullptr;
    case SYM_OR_OR: *out = a != 0 || b != 0; return nullptr;
    default: return "bad number or numeric expression";
    }
}

}  // namespace

Number combine_sum(Number a, Number b) { return Number(a + b); }
Number combine_xor(Number a, Number b) { return a ^ b; }

bool Parser::evaluate(Number* result, Number* dot_, Defn* def, Number base_)
{
    dot = dot_;
    def_context = def;
    base = base_;
    bool ok = eval_expression(result);
    dot = nullptr;
    def_context = nullptr;
    return ok;
}

bool Parser::expect_end()
{
    if (current.kind == SYM_EOF)
        return true;
    expected_kind(SYM_EOF);
    return false;
}

// level := next-level { operator next-level }
bool Parser::eval_binary(Number* result, bool (Parser::*next)(Number*), const TokenSet& operators)
{
    if (!(this->*next)(result))
        return false;
    while (operators.contains(current.kind)) {
        int op = current.kind;
        advance();
        Number right;
        if (!(this->*next)(&right))
            return false;
        if (const char* message = apply_binary(op, *result, right, result)) {
            error(message);
            return false;
        }
    }
    return true;
}

// expression := logical-or { "?" logical-or ":" logical-or }
// The branches are not full expressions, so a chain groups to the left.
bool Parser::eval_expression(Number* result)
{
    if (!eval_logical_or(result))
        return false;
    while (current.kind == SYM_QUESTION) {
        advance();
        Number if_true, if_false;
        if (!eval_logical_or(&if_true) || !expect(SYM_COLON) || !eval_logical_or(&if_false))
            return false;
        *result = *result != 0 ? if_true : if_false;
    }
    return true;
}

// logical-or := logical-xor { "||" logical-xor }
bool Parser::eval_logical_or(Number* result)
{
    return eval_binary(result, &Parser::eval_logical_xor, logical_or_operators);
}

// logical-xor := logical-and { "^^" logical-and }
bool Parser::eval_logical_xor(Number* result)
{
    return eval_binary(result, &Parser::eval_logical_and, logical_xor_operators);
}

// logical-and := bit-or { "&&" bit-or }
bool Parser::eval_logical_and(Number* result)
{
    return eval_binary(result, &Parser::eval_bit_or, logical_and_operators);
}

// bit-or := bit-xor { "|" bit-xor }
bool Parser::eval_bit_or(Number* result)
{
    return eval_binary(result, &Parser::eval_bit_xor, bit_or_operators);
}

// bit-xor := bit-and { "^" bit-and }
bool Parser::eval_bit_xor(Number* result)
{
    return eval_binary(result, &Parser::eval_bit_and, bit_xor_operators);
}

// bit-and := equality { "&" equality }
bool Parser::eval_bit_and(Number* result)
{
    return eval_binary(result, &Parser::eval_equality, bit_and_operators);
}

// equality := relational { ( "==" | "!=" ) relational }
bool Parser::eval_equality(Number* result)
{
    return eval_binary(result, &Parser::eval_relational, equality_operators);
}

// relational := shift { ( "<" | ">" | "<=" | ">=" ) shift }
bool Parser::eval_relational(Number* result)
{
    return eval_binary(result, &Parser::eval_shift, relational_operators);
}

// shift := additive { ( "<<" | ">>" | ">>>" ) additive }
bool Parser::eval_shift(Number* result)
{
    return eval_binary(result, &Parser::eval_additive, shift_operators);
}

// additive := multiplicative { ( "+" | "-" ) multiplicative }
bool Parser::eval_additive(Number* result)
{
    return eval_binary(result, &Parser::eval_multiplicative, additive_operators);
}

// multiplicative := primary { ( "*" | "/" | "%" ) primary }
bool Parser::eval_multiplicative(Number* result)
{
    return eval_binary(result, &Parser::eval_primary, multiplicative_operators);
}

// primary := integer | character | name | "." | "(" expression ")"
//          | ( "+" | "-" | "~" | "!" ) primary | "`" name expression "`"
//          | "addr" string | "sizeof" name | "offsetof" name string
//          | "valof" string | "map" name string
//          | "[" memory-type [sep] expression [sep] [expression] "]"
//          | "[[" byte-string [sep] expression [sep] expression [sep]
//                 [expression [sep] [expression]] "]]"
//          | "strlen" "(" expression ")"
//          | ( "sym_base" | "sym_offset" ) "(" expression ")"
//          | ( "sum" | "xor" ) "(" memory-type "," expression "," expression
//                 [ "," expression [ "," expression ] ] ")"
// sep := "," | ";"
bool Parser::eval_primary(Number* result)
{
    // Every nested expression passes through here, so this one check keeps
    // the whole ladder off the end of the stack.
    if (stack_nearly_full()) {
        error("expression nested too deeply");
        return false;
    }
    switch (current.kind) {
    case SYM_INTEGER:
        *result = current.value;
        advance();
        return true;
    case SYM_CHAR: {
        // Earlier characters are shifted out at the top, so only the last
        // number_bytes survive.
        Number value = 0;
        for (const char* c = current.text; *c; ++c)
            value = Number(value << 8) | static_cast<unsigned char>(*c);
        *result = value;
        advance();
        return true;
    }
    case SYM_IDENT:
        return eval_name(result);
    case SYM_DOT:
        if (!dot) {
            error(". is not valid here");
            return false;
        }
        *result = *dot;
        advance();
        return true;
    case SYM_LPAREN:
        advance();
        return eval_expression(result) && expect(SYM_RPAREN);
    case SYM_PLUS:
    case SYM_MINUS:
    case SYM_TILDE:
    case SYM_NOT: {
        int op = current.kind;
        advance();
        if (!eval_primary(result))
            return false;
        if (op == SYM_MINUS)
            *result = Number(0 - *result);
        else if (op == SYM_TILDE)
            *result = Number(~*result);
        else if (op == SYM_NOT)
            *result = *result == 0;
        return true;
    }
    case SYM_BACKQUOTE: {
        advance();
        String name;
        if (!parse_name(name) || !eval_expression(result))
            return false;
        if (Var* var = find_var(name))
            *result = var->value;
        return expect(SYM_BACKQUOTE);
    }
    case KW_ADDR: {
        advance();
        String name;
        if (!parse_printable_string(name))
            return false;
        symbol_address(name.text(), result);
        return true;
    }
    case KW_SIZEOF: {
        advance();
        String name;
        if (!parse_name(name))
            return false;
        Defn* def = find_defn(name);
        if (!def) {
            error(name + " is not a previously defined def");
            return false;
        }
        *result = def->size;
        return true;
    }
    case KW_OFFSETOF:
        return eval_offsetof(result);
    case KW_VALOF:
        return eval_valof(result);
    case KW_MAP:
        return eval_map_value(result);
    case SYM_LBRACKET:
        return eval_memory_reference(result);
    case SYM_LBRACKET2:
        return eval_memory_search(result);
    case KW_STRLEN:
        return eval_strlen(result);
    case KW_SYM_BASE:
    case KW_SYM_OFFSET:
        return eval_symbol_part(result);
    case KW_SUM:
        return eval_sum_xor(result, combine_sum);
    case KW_XOR:
        return eval_sum_xor(result, combine_xor);
    default:
        error("bad number or numeric expression");
        return false;
    }
}

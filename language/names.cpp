// Readers of the non-numeric pieces of expressions: assembled names, string
// expressions, byte strings, memory-reference types and bit ranges, and the
// address of a symbol by name.
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/number_text.h"
#include "language/definition_store.h"
#include "language/evaluator.h"
#include "language/parser.h"
#include "sources/symbol_table.h"

// Failed lookups of symbol_address over all calls; the count decides when its warnings fall
// silent.
std::int32_t unknown_symbol_warnings = 0;

namespace {

String decimal_text(Number value)
{
    // Even a 64 bit number has at most 20 decimal digits, which leaves room for the zero written
    // where format_decimal says the digits end.
    char digits[24];
    *format_decimal(digits, value) = 0;
    return String(digits);
}

bool is_printable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

// A code outside the numeric types gives 0, so callers need not check the range first.
Number type_size(int type)
{
    return type >= 0 && type < number_type_count ? Number(number_type_size(type)) : 0;
}

// The nested expression of expr2id and expr2str has no '.' and no def
// context of its own, but the expression around it keeps both.
bool Parser::evaluate_detached(Number* result)
{
    // Saved before and put back after evaluate, on failure too, so that whatever the nested run
    // leaves in these members does not reach the outer expression.
    Number* outer_dot = dot;
    Defn* outer_def = def_context;
    Number outer_base = base;
    bool ok = evaluate(result, nullptr, nullptr, 0);
    dot = outer_dot;
    def_context = outer_def;
    base = outer_base;
    return ok;
}

// name := identifier { "concat" ( identifier | "expr2id" "(" expression ")" ) }
bool Parser::parse_name(String& out)
{
    if (current.kind != SYM_IDENT) {
        expected_kind(SYM_IDENT);
        return false;
    }
    // Parts gather in a growing buffer: adding each to a String would copy
    // the whole name every time.
    std::string name = current.text;
    advance();
    while (current.kind == KW_CONCAT) {
        advance();
        if (current.kind == SYM_IDENT) {
            name += current.text;
            advance();
        } else if (current.kind == KW_EXPR2ID) {
            advance();
            Number value;
            if (!expect(SYM_LPAREN) || !evaluate_detached(&value) || !expect(SYM_RPAREN))
                return false;
            name += decimal_text(value).text();
        } else {
            expected_kind(SYM_IDENT);
            return false;
        }
        // Tested after each joined part, so the buffer never grows beyond the limit by more than
        // one part.
        if (name.size() > max_assembled_length)
            return error("name too long");
    }
    out = name.c_str();
    return true;
}

// string := part { "concat" part }
// part := string-constant | hex-string | "id2str" "(" name ")"
//       | "expr2str" "(" expression ")"
bool Parser::parse_string(String& out)
{
    std::string text;
    for (;;) {
        switch (current.kind) {
        case SYM_STRING:
            text += current.text;
            advance();
            break;
        case SYM_HEX: {
            // The bytes are not NUL-terminated: take exactly its length.
            std::string bytes(current.text, current.length);
            // The result is handed on as zero-terminated text, where a zero byte would silently
            // drop everything behind it.
            if (bytes.find('\0') != std::string::npos) {
                error("hexstring has got a NUL in it");
                return false;
            }
            text += bytes.c_str();
            advance();
            break;
        }
        case KW_ID2STR: {
            advance();
            String name;
            if (!expect(SYM_LPAREN) || !parse_name(name) || !expect(SYM_RPAREN))
                return false;
            text += name.text();
            break;
        }
        case KW_EXPR2STR: {
            advance();
            Number value;
            if (!expect(SYM_LPAREN) || !evaluate_detached(&value) || !expect(SYM_RPAREN))
                return false;
            text += decimal_text(value).text();
            break;
        }
        default:
            expected("string, hexstring, id2str(id) or expr2str(id)");
            return false;
        }
        if (text.size() > max_assembled_length)
            return error("string too long");
        if (current.kind != KW_CONCAT) {
            out = text.c_str();
            return true;
        }
        // After "concat" another part is required; anything else ends in the default case with a
        // message.
        advance();
    }
}

// Unsuitable characters are reported but do not fail the parse: the text is repaired and the
// result is still true. False means that parse_string itself failed.
bool Parser::parse_printable_string(String& out)
{
    if (!parse_string(out))
        return false;
    const char* text = out.text();
    std::size_t n = std::strlen(text);
    bool clean = true;
    for (std::size_t i = 0; i < n; ++i)
        clean = clean && is_printable(static_cast<unsigned char>(text[i]));
    if (clean)
        return true;
    error("unsuitable character(s) in string changed");
    // The whole text is cleaned, however long concat made it.
    std::string cleaned(text, n);
    for (char& c : cleaned) {
        if (c == '\t')
            c = ' ';
        else if (!is_printable(static_cast<unsigned char>(c)))
            c = '?';
    }
    out = cleaned.c_str();
    return true;
}

// byte-string := component { "concat" component }
// component := string-constant | hex-string
bool Parser::read_byte_string(unsigned char* buffer, std::uint32_t* length)
{
    std::uint32_t capacity = *length;
    std::uint32_t stored = 0;
    for (;;) {
        const char* bytes;
        std::uint32_t n;
        if (current.kind == SYM_STRING) {
            bytes = current.text;
            // The terminating zero of a string constant is not part of the bytes.
            n = static_cast<std::uint32_t>(std::strlen(current.text));
        } else if (current.kind == SYM_HEX) {
            bytes = current.text;
            n = current.length;
        } else {
            expected("string or hexstring");
            return false;
        }
        // stored never exceeds capacity, so the subtraction cannot wrap, whereas stored + n could.
        if (n > capacity - stored) {
            error("buffer too long");
            return false;
        }
        std::memcpy(buffer + stored, bytes, n);
        stored += n;
        advance();
        if (current.kind != KW_CONCAT)
            break;
        advance();
    }
    *length = stored;
    return true;
}

bool Parser::parse_byte_string(unsigned char* buffer, std::uint32_t* length)
{
    return read_byte_string(buffer, length);
}

// memory-type := ( "n8" | ... | "n64" ) { "signed" | "unsigned" | "be" | "le" | bit-range }
bool Parser::parse_memory_type(std::uint8_t* type, BitRange* range, std::uint32_t* attributes)
{
    if (current.kind < KW_N8 || current.kind > KW_N64) {
        error("expected n8, n16, ... in memory reference");
        return false;
    }
    int code = number_type_of_kind(current.kind);
    if (code >= number_type_count) {
        error("this version of ZJ does not support > 32 bit numbers");
        return false;
    }
    advance();
    *type = static_cast<std::uint8_t>(code);
    // Without a bit-range the whole number is meant: for n16 the size is 2, so top and ms are 15
    // and ls is 0.
    std::uint16_t top = static_cast<std::uint16_t>(8 * number_type_size(code) - 1);
    *range = BitRange{top, top, 0};
    *attributes = default_attrs;
    // Qualifiers may come in any order and number; of two that contradict each other the later
    // wins.
    while (memory_type_tokens.contains(current.kind)) {
        switch (current.kind) {
        case KW_SIGNED: *attributes |= ATTR_SIGNED; advance(); break;
        case KW_UNSIGNED: *attributes &= ~ATTR_SIGNED; advance(); break;
        case KW_BE: *attributes |= ATTR_BE; advance(); break;
        case KW_LE: *attributes &= ~ATTR_BE; advance(); break;
        case KW_BITS:
            // parse_bit_range steps over "bits" itself, so there is no advance here as in the
            // other cases.
            if (!parse_bit_range(range))
                return false;
            break;
        // Steps over a token of the set that has no case here, as the loop would otherwise never
        // end.
        default:
            advance();
            break;
        }
    }
    return true;
}

// bit-range := "bits" expression ":" expression
bool Parser::parse_bit_range(BitRange* range)
{
    advance();
    Number ms, ls;
    if (!eval_expression(&ms))
        return false;
    if (ms > range->top) {
        error("bad ms bit value");
        return false;
    }
    if (current.kind != SYM_COLON) {
        expected_kind(SYM_COLON);
        return false;
    }
    advance();
    if (!eval_expression(&ls))
        return false;
    if (ls > range->top) {
        error("bad ls bit value");
        return false;
    }
    if (ms < ls) {
        error("bad ms:ls bit range");
        return false;
    }
    range->ms = static_cast<std::uint16_t>(ms);
    range->ls = static_cast<std::uint16_t>(ls);
    return true;
}

// Always delivers a number: the symbol's address, else the value of the variable nosym if there is
// one, else all ones. Callers cannot tell these cases apart.
void Parser::symbol_address(const char* name, Number* result)
{
    if (symbol_table.lookup_name(name, result))
        return;
    // The count stops at its maximum, since wrapping to a negative number would bring the warnings
    // back.
    if (unknown_symbol_warnings < INT32_MAX)
        ++unknown_symbol_warnings;
    if (unknown_symbol_warnings <= max_unknown_symbol_warnings)
        warning(String("can't find ") + name + " in symbol table");
    // Looked up on every call: the variable may be set or unset meanwhile.
    Var* nosym = find_var("nosym");
    *result = nosym ? nosym->value : number_all_ones;
}

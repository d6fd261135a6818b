// Primaries that read target memory: typed references, the pattern search,
// strlen, the symbol of an address, and sum/xor over an array. The scans
// poll the break key so that a runaway scan can be stopped.
#include "foundation/polling.h"
#include "language/evaluator.h"
#include "language/parser.h"
#include "language/typed_access.h"
#include "sources/mem_section.h"
#include "sources/symbol_table.h"

namespace {

// The name buffer lookup_address fills.
inline constexpr int symbol_name_capacity = SYMBOL_NAME_MAX + 1;

}  // namespace

// Returns 1 when all bytes agree, 2 at the first difference and 0 at the first byte that can't be
// read. The order matters: a difference found before an unreadable byte still gives 2, so a scan
// goes on. A length of 0 gives 1 without touching memory.
int match_bytes(const unsigned char* bytes, std::uint32_t length, Number address)
{
    for (std::uint32_t i = 0; i < length; ++i) {
        unsigned char b;
        if (!mem_read_byte(mem_section_list, &b, address + Number(i)))
            return 0;
        if (b != bytes[i])
            return 2;
    }
    return 1;
}

// Takes at most one separator and accepts its absence; a second comma is left for the next parse
// step to deal with.
void Parser::skip_separator()
{
    if (current.kind == SYM_COMMA || current.kind == SYM_SEMICOLON)
        advance();
}

// Records the error itself, so a caller only has to return false.
bool Parser::scan_interrupted()
{
    if (!break_requested())
        return false;
    error("interrupted");
    return true;
}

// "[" memory-type [sep] address [sep] [default] "]"
bool Parser::eval_memory_reference(Number* result)
{
    advance();
    std::uint8_t type;
    BitRange range{number_bits - 1, number_bits - 1, 0};
    std::uint32_t attributes;
    if (!parse_memory_type(&type, &range, &attributes))
        return false;
    skip_separator();
    Number address;
    if (!eval_expression(&address))
        return false;
    skip_separator();
    bool has_default = false;
    Number fallback = 0;
    // Whatever follows the address, other than the closing bracket, is parsed as the default. It
    // is evaluated before the read, so a faulty default fails the whole reference even when the
    // memory is readable.
    if (current.kind != SYM_RBRACKET) {
        if (!eval_expression(&fallback))
            return false;
        has_default = true;
    }
    if (!read_bits(type, range, attributes, address, result)) {
        if (!has_default) {
            error("unable to fetch from address in [ ] expression");
            return false;
        }
        *result = fallback;
    }
    return expect(SYM_RBRACKET);
}

// "[[" pattern [sep] start [sep] end [sep] [step [sep] [default]] "]]"
// The range runs from start up to, not including, end in the direction of
// the step's sign; a step of 0 scans nothing.
bool Parser::eval_memory_search(Number* result)
{
    advance();
    unsigned char pattern[max_search_pattern];
    // Holds the capacity on entry to parse_byte_string and the pattern's length afterwards.
    std::uint32_t length = max_search_pattern;
    if (!parse_byte_string(pattern, &length))
        return false;
    skip_separator();
    Number start, end;
    if (!eval_expression(&start))
        return false;
    skip_separator();
    if (!eval_expression(&end))
        return false;
    skip_separator();
    Number step;
    bool has_default = false;
    Number fallback = 0;
    // With no step given, the scan moves one byte at a time towards end; all ones is -1. A default
    // can only follow an explicit step.
    if (current.kind == SYM_RBRACKET2) {
        step = start < end ? 1 : number_all_ones;
    } else {
        if (!eval_expression(&step))
            return false;
        skip_separator();
        if (current.kind != SYM_RBRACKET2) {
            if (!eval_expression(&fallback))
                return false;
            has_default = true;
        }
    }

    bool forward = SNumber(step) > 0;
    Number stride = forward ? step : Number(0 - step);
    // Stays 0 when the step points away from end: start 0x100, end 0x200 and step -4 scan nothing
    // and count as not found.
    Number span = 0;  // addresses from start to end in the scan's direction
    if (step != 0 && (forward ? start < end : start > end))
        span = forward ? end - start : start - end;
    // Counts the distance from start instead of comparing addresses, so a range that touches the
    // top or bottom of the address space can't wrap into an endless loop.
    for (Number offset = 0; offset < span;) {
        if (scan_interrupted())
            return false;
        Number p = forward ? Number(start + offset) : Number(start - offset);
        int match = match_bytes(pattern, length, p);
        // Only the first byte of a match has to lie in the range; the rest of the pattern may run
        // past end.
        if (match == 1) {
            *result = p;
            return expect(SYM_RBRACKET2);
        }
        // An unreadable byte ends the search rather than being skipped, even if later addresses
        // could match.
        if (match == 0) {
            if (!has_default) {
                error("couldn't read memory in [[ ]] expression");
                return false;
            }
            *result = fallback;
            return expect(SYM_RBRACKET2);
        }
        // Tested before the addition because offset + stride could overflow. With span 10 and
        // stride 4 the offsets are 0, 4 and 8; at 8 only 2 remain, so the loop ends.
        if (span - offset <= stride)
            break;
        offset += stride;
    }
    if (!has_default) {
        error("couldn't find pattern in [[ ]] expression");
        return false;
    }
    *result = fallback;
    return expect(SYM_RBRACKET2);
}

// "strlen" "(" address ")"
bool Parser::eval_strlen(Number* result)
{
    advance();
    Number address;
    if (!expect(SYM_LPAREN) || !eval_expression(&address))
        return false;
    // Has no length limit: it ends at a zero byte, a failed read or a break request.
    for (Number n = 0;; ++n) {
        if (scan_interrupted())
            return false;
        unsigned char b;
        if (!mem_read_byte(mem_section_list, &b, address + n)) {
            error("couldn't read memory in strlen expression");
            return false;
        }
        if (b == 0) {
            *result = n;
            return expect(SYM_RPAREN);
        }
    }
}

// ( "sym_base" | "sym_offset" ) "(" address ")"
bool Parser::eval_symbol_part(Number* result)
{
    // Must be noted before advance replaces the current token.
    bool want_base = current.kind == KW_SYM_BASE;
    advance();
    Number address;
    if (!expect(SYM_LPAREN) || !eval_expression(&address))
        return false;
    char name[symbol_name_capacity];
    Number offset;
    // The name is needed only for the call. If address 0x8010 lies at offset 0x10 in its symbol,
    // sym_base gives 0x8000 and sym_offset 0x10.
    if (!symbol_table.lookup_address(name, address, &offset)) {
        error("can't convert address to symbol+offset");
        return false;
    }
    *result = want_base ? Number(address - offset) : offset;
    return expect(SYM_RPAREN);
}

// ( "sum" | "xor" ) "(" memory-type "," address "," count
//                   [ "," step [ "," default ] ] ")"
bool Parser::eval_sum_xor(Number* result, Combiner combiner)
{
    advance();
    std::uint8_t type;
    BitRange range{number_bits - 1, number_bits - 1, 0};
    std::uint32_t attributes;
    if (!expect(SYM_LPAREN) || !parse_memory_type(&type, &range, &attributes) ||
        !expect(SYM_COMMA))
        return false;
    // Elements lie back to back unless an explicit step overrides this.
    Number step = type_size(type);
    Number address, count;
    if (!eval_expression(&address) || !expect(SYM_COMMA) || !eval_expression(&count))
        return false;
    bool has_default = false;
    Number fallback = 0;
    if (current.kind == SYM_COMMA) {
        advance();
        if (!eval_expression(&step))
            return false;
        if (current.kind == SYM_COMMA) {
            advance();
            if (!eval_expression(&fallback))
                return false;
            has_default = true;
        }
    }
    // The closing parenthesis is consumed before any memory is read, so the returns below need no
    // further expect.
    if (!expect(SYM_RPAREN))
        return false;
    // Zero leaves both a sum and an xor unchanged, and it is the result for a count of 0.
    Number value = 0;
    for (Number i = 0; i < count; ++i) {
        if (scan_interrupted())
            return false;
        Number element;
        // One unreadable element discards the partial value: the default replaces the whole
        // result, not just that element.
        if (!read_bits(type, range, attributes, address, &element)) {
            if (!has_default) {
                error("unable to fetch from memory in sum/xor function");
                return false;
            }
            *result = fallback;
            return true;
        }
        value = combiner(value, element);
        address += step;
    }
    *result = value;
    return true;
}

// The body of a def: blocks, members and field declarations, laid out as
// they are read.
#include <string>

#include "language/definition_store.h"
#include "language/parser.h"
#include "language/stack_guard.h"

namespace {

// Wider requests are cut to this, which also lets the width fit the 16 bits it is stored in.
constexpr Number max_field_width = 500;
// A field starts at level 1 and each "open" adds one; those beyond this level have no effect.
constexpr int max_open_level = 3;

// Any alignment, not only powers of two, is allowed.
Number round_up(Number v, Number a)
{
    if (a == 1)
        return v;
    if (a == 2 || a == 4 || a == 8)
        return (v + a - 1) & ~(a - 1);
    return (v + a - 1) / a * a;
}

// The exponent of a power of two from 1 to 64, so 8 gives 3, and -1 for other values, 0 included.
int pointer_alignment_code(std::uint32_t a)
{
    for (int code = 0; code <= 6; ++code)
        if (a == (1u << code))
            return code;
    return -1;
}

}  // namespace

// block := [ "struct" | "union" ] "{" { member } "}"
bool Parser::parse_block(Defn* def, Number* offset)
{
    bool sequential;
    if (current.kind == KW_STRUCT) {
        sequential = true;
        advance();
    } else if (current.kind == SYM_LBRACE) {
        sequential = true;
    } else if (current.kind == KW_UNION) {
        sequential = false;
        advance();
    } else {
        error("expected {, struct or union");
        return false;
    }
    // Nested blocks recurse through parse_member, so the input decides how deep the stack goes;
    // this turns very deep nesting into an error message.
    if (stack_nearly_full()) {
        error("blocks nested too deeply");
        return false;
    }
    if (!expect(SYM_LBRACE))
        return false;
    // An attribute among the members changes the defaults for what follows in this block; the
    // outer defaults return when the block is complete.
    std::uint32_t saved_attrs = default_attrs;
    *offset = round_up(*offset, alignments[align_block_start]);
    Number furthest = *offset;
    while (current.kind != SYM_RBRACE) {
        // Each member works on a copy of the offset. A struct takes the copy over afterwards,
        // while a union leaves *offset alone, so that its next member starts at the same place.
        Number member_end = *offset;
        if (!parse_member(def, &member_end))
            return false;
        // "at" can move the offset backwards, so the end of the block is the furthest point
        // reached and not the end of the last member.
        if (member_end > furthest)
            furthest = member_end;
        if (sequential)
            *offset = member_end;
    }
    Number end = round_up(furthest, alignments[align_block_end]);
    *offset = end;
    // The size only grows, and blocks inside this one have already raised it for themselves.
    if (end > def->size)
        def->size = end;
    default_attrs = saved_attrs;
    return expect(SYM_RBRACE);
}

// member := block | "at" expression | "align" expression | ";"
//         | attribute | field
bool Parser::parse_member(Defn* def, Number* offset)
{
    switch (current.kind) {
    case SYM_LBRACE:
    case KW_STRUCT:
    case KW_UNION:
        return parse_block(def, offset);
    case KW_AT: {
        advance();
        // '.' in the expression stands for the current offset. It needs a copy, since the result
        // is written to *offset itself.
        Number dot = *offset;
        return evaluate(offset, &dot, nullptr, 0);
    }
    case KW_ALIGN: {
        advance();
        Number a;
        if (!evaluate(&a, nullptr, nullptr, 0))
            return false;
        if (a == 0) {
            error("strange alignment");
            return false;
        }
        *offset = round_up(*offset, a);
        return true;
    }
    case SYM_SEMICOLON:
        advance();
        return true;
    default:
        // An attribute standing alone sets a default for later fields; what is not one must be a
        // field.
        if (parse_attribute_default())
            return true;
        return parse_field(def, offset);
    }
}

// field := [ count ] type { attribute } [ "at" ] name
// type := n8 .. n64 | "buf" expression | "expr" string | def-name
bool Parser::parse_field(Defn* def, Number* offset)
{
    Number count = 1;
    String def_name;
    bool have_def_name = false;
    if (count_starters.contains(current.kind)) {
        if (!evaluate(&count, nullptr, nullptr, 0))
            return false;
    } else if (current.kind == SYM_IDENT) {
        // A leading name is a count when it names a variable, else the type.
        String name;
        if (!parse_name(name))
            return false;
        if (find_var(name) != nullptr) {
            // parse_name has read past the name to the token behind it. That token goes back to
            // the lexer and the assembled name becomes current again, so that evaluate sees the
            // count expression from its start.
            push_back(current);
            current = Sym::identifier(name.text());
            if (!evaluate(&count, nullptr, nullptr, 0))
                return false;
        } else {
            def_name = name;
            have_def_name = true;
        }
    }

    std::uint8_t type;
    Number size;
    int top = number_bits - 1;
    Number alignment = 1;
    Defn* nested = nullptr;
    String expression_text;
    int kind = current.kind;
    if (have_def_name || kind == SYM_IDENT) {
        if (!have_def_name && !parse_name(def_name))
            return false;
        nested = find_defn(def_name);
        if (nested == nullptr) {
            error(def_name + " is not a previously defined def");
            return false;
        }
        type = FT_DEF;
        // The size is taken over now, so the nested def must already have its final layout.
        size = nested->size;
        alignment = alignments[align_def];
    } else if (kind >= KW_N8 && kind <= KW_N64) {
        int code = kind - KW_N8;
        if (code >= number_type_count) {
            error("this version of ZJ does not support >32 bit numbers");
            return false;
        }
        advance();
        type = std::uint8_t(code);
        // The kinds from n8 upwards follow each other in steps of one byte: n32 has code 3, size 4
        // and top bit 31.
        size = Number(code + 1);
        top = 8 * (code + 1) - 1;
        alignment = alignments[code];
    } else if (kind == KW_BUF) {
        advance();
        Number dot = *offset;
        if (!evaluate(&size, &dot, nullptr, 0))
            return false;
        type = FT_BUF;
    } else if (kind == KW_EXPR) {
        advance();
        if (!parse_printable_string(expression_text))
            return false;
        type = FT_EXPR;
        // An expression takes no room in the layout, so the offset stays where it is.
        size = 0;
        if (count != 1) {
            warning("count of expressions should be 1");
            count = 1;
        }
    } else {
        expected("datatype");
        return false;
    }

    *offset = round_up(*offset, alignment);

    BitRange bits{std::uint16_t(top), std::uint16_t(top), 0};
    std::uint32_t attrs = default_attrs;
    String target_name;
    Number add = 0;
    Number mult = 1;
    Map* map = nullptr;
    int open_level = 1;
    Number width = 0;
    // Each valid attribute wraps all before it: the opening parentheses
    // are counted and put in front once, so that many attributes still
    // take linear time.
    std::string validity;
    std::size_t validity_wraps = 0;
    while (field_attribute_tokens.contains(current.kind)) {
        kind = current.kind;
        if (kind == KW_BITS) {
            if (!parse_bit_range(&bits))
                return false;
            // parse_bit_range has already consumed its tokens; a further advance would swallow the
            // next attribute.
            continue;
        }
        if (apply_attribute_keyword(kind, &attrs)) {
            advance();
            continue;
        }
        advance();
        switch (kind) {
        case KW_MAP: {
            // A field has one display mode, so a mode chosen earlier is cleared first.
            attrs = (attrs & ~ATTR_DISPLAY_MASK) | ATTR_MAP;
            String map_name;
            if (!parse_name(map_name))
                return false;
            map = find_map(map_name);
            if (map == nullptr) {
                error(map_name + " is not a previously defined map");
                return false;
            }
            break;
        }
        case KW_PTR:
            attrs |= ATTR_PTR;
            // The name is kept without a lookup, so a pointer may name its own def or one that
            // comes later. A map, in contrast, must already exist.
            if (!parse_name(target_name))
                return false;
            break;
        case KW_ADD:
        case KW_MULT: {
            // The offset is aligned by now, so '.' is the position of the field itself, unless
            // "at" moves it later.
            Number dot = *offset;
            Number v;
            if (!evaluate(&v, &dot, nullptr, 0))
                return false;
            // Repeated attributes combine: "add 2 add 3" adds 5, and "mult 2 mult 3" multiplies by
            // 6.
            if (kind == KW_ADD)
                add += v;
            else
                mult *= v;
            break;
        }
        case KW_ALIGN: {
            // Tested against the attributes read so far, so "ptr" has to come before "align"
            // unless the defaults already contain it.
            if (type >= number_type_count || !(attrs & ATTR_PTR)) {
                error("only numeric pointer fields have alignments");
                return false;
            }
            Number a;
            if (!evaluate(&a, nullptr, nullptr, 0))
                return false;
            int code = pointer_alignment_code(std::uint32_t(a));
            if (code < 0) {
                error("only alignments of 1, 2, 4, 8, 16, 32 or 64 supported");
                return false;
            }
            attrs = (attrs & ~ATTR_ALIGN_MASK) | (std::uint32_t(code) << ATTR_ALIGN_SHIFT);
            break;
        }
        case KW_OPEN:
            if (open_level < max_open_level)
                ++open_level;
            break;
        case KW_SUPPRESS:
            attrs |= ATTR_SUPPRESS;
            break;
        case KW_TAG:
            attrs |= ATTR_TAG;
            break;
        case KW_VALID: {
            attrs |= ATTR_VALID;
            String text;
            if (!parse_printable_string(text))
                return false;
            if (validity.empty() && validity_wraps == 0) {
                validity = text.text();
            } else {
                // With texts a, b and c this builds "a ) && ( b ) ) && ( c )" and counts 2, and
                // the two openings put in front at the end give "( ( a ) && ( b ) ) && ( c )".
                ++validity_wraps;
                validity += " ) && ( ";
                validity += text.text();
                validity += " )";
            }
            break;
        }
        case KW_WIDTH: {
            Number w;
            if (!evaluate(&w, nullptr, nullptr, 0))
                return false;
            width = w > max_field_width ? max_field_width : w;
            break;
        }
        default:
            break;
        }
    }

    if ((attrs & ATTR_LJ) && (attrs & ATTR_GLUE)) {
        attrs &= ~ATTR_GLUE;
        warning("lj and glue shouldn't be used together");
    }
    if (type == FT_EXPR) {
        attrs &= ~ATTR_BE;
    } else if (type == FT_BUF) {
        // A buffer can be shown in three modes; any other, which may come from the defaults,
        // becomes hex. Attributes that mean nothing for a buffer are dropped.
        std::uint32_t mode = attrs & ATTR_DISPLAY_MASK;
        if (mode != ATTR_ASC && mode != ATTR_EBC && mode != ATTR_HEX)
            mode = ATTR_HEX;
        attrs = mode | (attrs & (ATTR_ZTERM | ATTR_SUPPRESS | ATTR_TAG | ATTR_VALID));
    } else if (type == FT_DEF) {
        // The fields of the nested def carry their own attributes, so display and number
        // attributes are dropped here.
        attrs &= ATTR_SUPPRESS | ATTR_TAG | ATTR_VALID;
    }

    bool at_symbol = false;
    if (current.kind == KW_AT) {
        at_symbol = true;
        advance();
    }
    String name;
    if (!parse_printable_string(name))
        return false;
    // With "at" the field's name is also the symbol to look up. Its address replaces the aligned
    // offset, and later members of a struct go on from there.
    if (at_symbol)
        symbol_address(name.text(), offset);

    Field* f = new Field;
    f->offset = *offset;
    f->count = count;
    f->type = type;
    f->bit_range = bits;
    f->attributes = attrs;
    f->element_size = size;
    f->nested_def = nested;
    f->expression_text = expression_text;
    f->pointer_target_name = target_name;
    f->add = add;
    f->mult = mult;
    f->map = map;
    f->name = name;
    f->open_level = std::uint16_t(open_level);
    f->width = std::uint16_t(width);
    std::string opening;
    for (std::size_t i = 0; i < validity_wraps; ++i)
        opening += "( ";
    f->validity_text = (opening + validity).c_str();
    f->owner = def;
    // Fields are kept in the order of their declaration. The offset then moves past all elements:
    // a count of 4 with n16 adds 8.
    def->fields.append(f);
    *offset += count * size;
    return true;
}

// The statements of an initialisation file and of the files it includes.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>

#include "foundation/number_text.h"
#include "foundation/startup.h"
#include "language/definition_store.h"
#include "language/parser.h"

namespace {

constexpr int max_name_column = 500;

// A directory opens as a stream here, but reading it fails with an exception.
bool is_directory(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A name being defined, read as names are but with its parts unexpanded, so
// that defining an existing macro again is refused instead of expanding it.
// The token after the name is current, unexpanded as well.
// name := identifier { "concat" ( identifier | "expr2id" "(" expression ")" ) }
bool read_defined_name(Parser& p, String& out)
{
    if (p.current.kind != SYM_IDENT)
        return p.expected_kind(SYM_IDENT);
    std::string name = p.current.text;
    p.advance_unexpanded();
    while (p.current.kind == KW_CONCAT) {
        p.advance_unexpanded();
        if (p.current.kind == SYM_IDENT) {
            name += p.current.text;
            p.advance_unexpanded();
        } else if (p.current.kind == KW_EXPR2ID) {
            p.advance();
            Number value;
            if (!p.expect(SYM_LPAREN) || !p.evaluate(&value, nullptr, nullptr, 0))
                return false;
            if (p.current.kind != SYM_RPAREN)
                return p.expected_kind(SYM_RPAREN);
            p.advance_unexpanded();
            char digits[32];
            *format_decimal(digits, value) = 0;
            name += digits;
        } else {
            return p.expected_kind(SYM_IDENT);
        }
        if (name.size() > max_assembled_length)
            return p.error("name too long");
    }
    out = name.c_str();
    return true;
}

}  // namespace

// statements := { statement } end
// statement := include | def | map | set | unset | align | attribute | defm
bool Parser::parse_statements()
{
    for (;;) {
        bool ok;
        switch (current.kind) {
        case SYM_EOF:
            return true;
        case KW_INCLUDE:
        case KW_TRYINCLUDE:
            ok = parse_include();
            break;
        case KW_DEF:
            ok = parse_def();
            break;
        case KW_MAP:
            ok = parse_map();
            break;
        case KW_ALIGN:
            ok = parse_align_statement();
            break;
        case KW_SET:
            ok = parse_set();
            break;
        case KW_UNSET:
            ok = parse_unset();
            break;
        case KW_DEFM:
            advance_unexpanded();
            ok = parse_defm();
            break;
        default:
            ok = parse_attribute_default();
            if (!ok)
                expected("map, def, include, set, unset, align, attribute or defm");
            break;
        }
        if (!ok)
            return false;
    }
}

// include := ( "include" | "tryinclude" ) string
bool Parser::parse_include()
{
    bool optional = current.kind == KW_TRYINCLUDE;
    advance();
    if (current.kind != SYM_STRING) {
        expected("a filename");
        return false;
    }
    String name(current.text);
    std::string source_name = name.text();
    // The lexer owns the stream, so it lives exactly as long as the source.
    auto in = std::make_unique<std::ifstream>(name.text());
    if (!in->good() || is_directory(name.text())) {
        bool found = false;
        const char* lists[] = {include_path.c_str(), std::getenv("ZJINCLUDE"), std::getenv("PATH")};
        for (const char* list : lists) {
            if (open_in_dirs(name.text(), list, source_name, *in) &&
                !is_directory(source_name.c_str())) {
                found = true;
                break;
            }
        }
        if (!found) {
            if (optional) {
                warning(String("Couldn't open ") + name + ", proceeding");
                advance();
                return true;
            }
            return error(String("Can't open nested file ") + name);
        }
    }
    if (!push_source(std::move(in), source_name.c_str()))
        return false;
    advance();
    if (!parse_statements())
        return false;
    // The included file's own end token is current; the including file goes
    // on with its next token.
    advance();
    return true;
}

// def := "def" name block
bool Parser::parse_def()
{
    advance();
    String name;
    if (!parse_name(name))
        return false;
    if (find_defn(name) != nullptr) {
        error(name + " multiply defined");
        return false;
    }
    Defn* def = new Defn(name);
    Number offset = 0;
    if (!parse_block(def, &offset)) {
        delete def;
        return false;
    }
    // Names of one def print in one column. A line shows no more than
    // max_name_column columns, so no name is padded past them: one long
    // name would otherwise make every other as long.
    int longest = 0;
    ListIterOf<Field> it(def->fields);
    for (Field* f = it.first(); f != nullptr; f = it.next())
        if (f->name.length() > longest)
            longest = f->name.length();
    const int column = longest < max_name_column ? longest : max_name_column;
    for (Field* f = it.first(); f != nullptr; f = it.next())
        if (f->name.length() < column)
            f->name = f->name.fixed_width(column);
    add_defn(def);
    return true;
}

// map := "map" name [ "add" ] "{" { maplet } "}"
bool Parser::parse_map()
{
    advance();
    String name;
    if (!parse_name(name))
        return false;
    Map* map;
    if (current.kind == KW_ADD) {
        map = find_map(name);
        if (map == nullptr) {
            error(name + " undefined");
            return false;
        }
        advance();
    } else {
        if (find_map(name) != nullptr) {
            error(name + " multiply defined");
            return false;
        }
        map = new Map(name);
        add_map(map);
    }
    if (!expect(SYM_LBRACE))
        return false;
    Number running = 0;
    while (current.kind != SYM_RBRACE)
        if (!parse_maplet(map, &running))
            return false;
    return expect(SYM_RBRACE);
}

// maplet := name-string [ "suppress" ] value [ ":" mask ]
bool Parser::parse_maplet(Map* map, Number* running)
{
    String name;
    if (!parse_printable_string(name))
        return false;
    bool suppressed = false;
    if (current.kind == KW_SUPPRESS) {
        suppressed = true;
        advance();
    }
    Number value;
    if (!evaluate(&value, running, nullptr, 0))
        return false;
    Number mask = number_all_ones;
    if (current.kind == SYM_COLON) {
        advance();
        Number own = value;
        if (!evaluate(&mask, &own, nullptr, 0))
            return false;
    }
    map->maplets.append(new Maplet(name, value, mask, suppressed ? 1 : 0));
    *running = value + 1;
    return true;
}

// set := "set" name expression
bool Parser::parse_set()
{
    advance();
    String name;
    if (!parse_name(name))
        return false;
    if (find_var(name) != nullptr) {
        error(name + " multiply defined");
        return false;
    }
    Number value;
    if (!evaluate(&value, nullptr, nullptr, 0))
        return false;
    add_var(new Var(name, value));
    return true;
}

// unset := "unset" name
bool Parser::parse_unset()
{
    advance();
    String name;
    if (!parse_name(name))
        return false;
    if (Var* v = find_var(name))
        remove_var(v);
    return true;
}

// align := "align" ( n8 .. n64 | "def" | "{" | "}" ) expression
bool Parser::parse_align_statement()
{
    advance();
    int entry;
    int kind = current.kind;
    if (kind >= KW_N8 && kind <= KW_N64) {
        entry = kind - KW_N8;
        if (entry >= number_type_count) {
            error("this version of ZJ does not support > 32 bit numbers");
            return false;
        }
    } else if (kind == KW_DEF) {
        entry = align_def;
    } else if (kind == SYM_LBRACE) {
        entry = align_block_start;
    } else if (kind == SYM_RBRACE) {
        entry = align_block_end;
    } else {
        expected("n8, n16, ..., def, { or }");
        return false;
    }
    advance();
    Number value;
    if (!evaluate(&value, nullptr, nullptr, 0))
        return false;
    if (value == 0) {
        error("strange alignment");
        return false;
    }
    alignments[entry] = value;
    return true;
}

// defm := "defm" name [ "(" name { "," name } ")" ] { token } "endm"
bool Parser::parse_defm()
{
    String name;
    if (!read_defined_name(*this, name))
        return false;
    if (find_macro(name) != nullptr) {
        error(name + " multiply defined");
        return false;
    }
    Macro* macro = new Macro(name);
    if (current.kind == SYM_IDENT)
        try_expand_macro();  // the body's first token, read unexpanded above
    if (current.kind == SYM_LPAREN) {
        do {
            advance_unexpanded();
            if (current.kind != SYM_IDENT) {
                expected_kind(SYM_IDENT);
                delete macro;
                return false;
            }
            macro->parameters.append(new Parameter(String(current.text)));
            advance_unexpanded();
        } while (current.kind == SYM_COMMA);
        if (!expect(SYM_RPAREN)) {
            delete macro;
            return false;
        }
    }
    int depth = 0;
    while (!(current.kind == KW_ENDM && depth == 0) && current.kind != SYM_EOF) {
        // A lexical or expansion error has been reported; storing its token
        // would let the reading succeed after an error message.
        if (current.kind == SYM_BAD || current.kind == SYM_BAD_MACRO) {
            delete macro;
            return false;
        }
        if (current.kind == KW_DEFM)
            ++depth;
        else if (current.kind == KW_ENDM)
            --depth;
        // The body stores the expansions of the macros it uses, which
        // can grow fourfold with every short line.
        if (macro->body.count() >= max_macro_tokens) {
            error("macro too large");
            delete macro;
            return false;
        }
        macro->body.append(current);
        advance();
    }
    add_macro(macro);
    return expect(KW_ENDM);
}

// attribute := asc | ebc | bin | oct | dec | hex | time | sym
//            | signed | unsigned | be | le | rel | abs | mul | nomul
//            | null | nonull | seg | noseg | code | nocode | lj | nolj
//            | glue | noglue | zterm | nozterm
bool Parser::parse_attribute_default()
{
    std::uint32_t attrs = default_attrs;
    if (!apply_attribute_keyword(current.kind, &attrs))
        return false;
    default_attrs = attrs;
    advance();
    return true;
}

bool Parser::apply_attribute_keyword(int kind, std::uint32_t* attrs)
{
    static const struct {
        int kind;
        std::uint32_t bit;
        bool display;
        bool set;
    } table[] = {
        {KW_ASC, ATTR_ASC, true, true},       {KW_EBC, ATTR_EBC, true, true},
        {KW_BIN, ATTR_BIN, true, true},       {KW_OCT, ATTR_OCT, true, true},
        {KW_DEC, ATTR_DEC, true, true},       {KW_HEX, ATTR_HEX, true, true},
        {KW_TIME, ATTR_TIME, true, true},     {KW_SYM, ATTR_SYM, true, true},
        {KW_SIGNED, ATTR_SIGNED, false, true}, {KW_UNSIGNED, ATTR_SIGNED, false, false},
        {KW_BE, ATTR_BE, false, true},        {KW_LE, ATTR_BE, false, false},
        {KW_REL, ATTR_REL, false, true},      {KW_ABS, ATTR_REL, false, false},
        {KW_MUL, ATTR_MUL, false, true},      {KW_NOMUL, ATTR_MUL, false, false},
        {KW_NULL, ATTR_NULL, false, true},    {KW_NONULL, ATTR_NULL, false, false},
        {KW_SEG, ATTR_SEG, false, true},      {KW_NOSEG, ATTR_SEG, false, false},
        {KW_CODE, ATTR_CODE, false, true},    {KW_NOCODE, ATTR_CODE, false, false},
        {KW_LJ, ATTR_LJ, false, true},        {KW_NOLJ, ATTR_LJ, false, false},
        {KW_GLUE, ATTR_GLUE, false, true},    {KW_NOGLUE, ATTR_GLUE, false, false},
        {KW_ZTERM, ATTR_ZTERM, false, true},  {KW_NOZTERM, ATTR_ZTERM, false, false},
    };
    for (const auto& row : table) {
        if (row.kind != kind)
            continue;
        if (row.display)
            *attrs = (*attrs & ~ATTR_DISPLAY_MASK) | row.bit;
        else if (row.set)
            *attrs |= row.bit;
        else
            *attrs &= ~row.bit;
        return true;
    }
    return false;
}

#include "language/parser.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "foundation/flavour.h"
#include "language/definition_store.h"

TokenSet count_starters;
TokenSet field_attribute_tokens;
TokenSet memory_type_tokens;
TokenSet shift_operators;
TokenSet multiplicative_operators;
TokenSet additive_operators;
TokenSet relational_operators;
TokenSet equality_operators;

void init_token_sets()
{
    // An identifier is no count starter: there it names the field's def type.
    count_starters.add(SYM_INTEGER).add(SYM_CHAR).add(SYM_DOT).add(SYM_BACKQUOTE)
        .add(SYM_PLUS).add(SYM_MINUS).add(SYM_TILDE).add(SYM_NOT).add(SYM_LPAREN)
        .add(SYM_LBRACKET).add(SYM_LBRACKET2).add(KW_ADDR).add(KW_SIZEOF).add(KW_MAP)
        .add(KW_OFFSETOF).add(KW_VALOF).add(KW_STRLEN);
    field_attribute_tokens.add(KW_ASC).add(KW_EBC).add(KW_BIN).add(KW_OCT).add(KW_DEC)
        .add(KW_HEX).add(KW_TIME).add(KW_SYM).add(KW_SIGNED).add(KW_UNSIGNED).add(KW_BE)
        .add(KW_LE).add(KW_CODE).add(KW_NOCODE).add(KW_LJ).add(KW_NOLJ).add(KW_GLUE)
        .add(KW_NOGLUE).add(KW_PTR).add(KW_MUL).add(KW_NOMUL).add(KW_ADD).add(KW_MULT)
        .add(KW_ABS).add(KW_REL).add(KW_NULL).add(KW_NONULL).add(KW_SEG).add(KW_NOSEG)
        .add(KW_ALIGN).add(KW_MAP).add(KW_OPEN).add(KW_ZTERM).add(KW_NOZTERM)
        .add(KW_SUPPRESS).add(KW_TAG).add(KW_WIDTH).add(KW_BITS).add(KW_VALID);
    memory_type_tokens.add(KW_SIGNED).add(KW_UNSIGNED).add(KW_BE).add(KW_LE).add(KW_BITS);
    shift_operators.add(SYM_SHIFT_LEFT).add(SYM_SHIFT_RIGHT).add(SYM_SHIFT_RIGHT_LOGICAL);
    multiplicative_operators.add(SYM_STAR).add(SYM_SLASH).add(SYM_PERCENT);
    additive_operators.add(SYM_PLUS).add(SYM_MINUS);
    relational_operators.add(SYM_LESS).add(SYM_GREATER).add(SYM_LESS_EQUAL)
        .add(SYM_GREATER_EQUAL);
    equality_operators.add(SYM_EQUAL).add(SYM_NOT_EQUAL);
}

namespace {

bool host_is_big_endian()
{
    const std::uint16_t probe = 0x0102;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 0x01;
}

} // namespace

Parser::Parser(const char* file_name, std::istream& in, std::ostream& err)
    : Lexer(in, err, file_name)
{
    for (Number& a : alignments)
        a = 1;
    define(host_predefined_symbol);
    define(width_predefined_symbol);
    define(host_is_big_endian() ? "BE" : "LE");
}

Parser::~Parser()
{
    // Expansions still running when the text is abandoned must not leave
    // their macros unusable for the next text.
    while (!expanding.empty())
        release_macro(expanding.back());
}

void Parser::add_include_dir(const char* directory)
{
    if (!include_path.empty())
        include_path += ';';
    include_path += directory;
}

void Parser::define_symbol(const char* name) { define(name); }

void Parser::release_macro(Macro* macro)
{
    macro->busy = 0;
    for (Parameter* p = macro->parameters.first(); p; p = static_cast<Parameter*>(p->next))
        p->arguments.clear();
    auto it = std::find(expanding.rbegin(), expanding.rend(), macro);
    if (it != expanding.rend())
        expanding.erase(std::next(it).base());
}

// Replays continue in a loop rather than by recursion, so that a long run of
// macros with empty bodies cannot exhaust the stack.
void Parser::advance()
{
    current = next_token();
    for (;;) {
        if (current.kind == SYM_IDENT) {
            Macro* m = find_macro(current.text);
            if (!m || m->busy)
                return;
            expand_macro(m);
            if (current.kind == SYM_BAD_MACRO)
                return;
        } else if (current.kind == SYM_ENABLE_MACRO) {
            if (Macro* m = find_macro(current.text))
                release_macro(m);
            current = next_token();
        } else {
            return;
        }
    }
}

void Parser::advance_unexpanded()
{
    current = next_token();
    while (current.kind == SYM_ENABLE_MACRO) {
        if (Macro* m = find_macro(current.text))
            release_macro(m);
        current = next_token();
    }
}

void Parser::try_expand_macro()
{
    if (current.kind != SYM_IDENT)
        return;
    Macro* m = find_macro(current.text);
    if (m && !m->busy) {
        expand_macro(m);
        if (current.kind == SYM_IDENT || current.kind == SYM_ENABLE_MACRO) {
            // Settle what the expansion left current, as advance would.
            push_back(current);
            advance();
        }
    }
}

void Parser::enable_macro()
{
    if (Macro* m = find_macro(current.text))
        release_macro(m);
    advance();
}

void Parser::bad_macro_expansion(Macro* macro)
{
    release_macro(macro);
    current = Sym(SYM_BAD_MACRO);
}

// call := NAME [ "(" argument { "," argument } ")" ]
// An argument runs to a "," or ")" outside every (), [] and [[ ]] pair.
// Leaves current at the first token of the expansion, unsettled: the caller
// expands it in turn.
void Parser::expand_macro(Macro* macro)
{
    macro->busy = 1;
    expanding.push_back(macro);
    advance();
    Parameter* param = macro->parameters.first();
    if (current.kind == SYM_LPAREN) {
        for (;;) {
            advance();
            if (!param) {
                error(macro->name + " has too many macro arguments");
                bad_macro_expansion(macro);
                return;
            }
            int parens = 0, brackets = 0, double_brackets = 0;
            while (current.kind != SYM_EOF &&
                   !((current.kind == SYM_COMMA || current.kind == SYM_RPAREN) &&
                     parens == 0 && brackets == 0 && double_brackets == 0)) {
                switch (current.kind) {
                case SYM_LPAREN: ++parens; break;
                case SYM_RPAREN: --parens; break;
                case SYM_LBRACKET: ++brackets; break;
                case SYM_RBRACKET: --brackets; break;
                case SYM_LBRACKET2: ++double_brackets; break;
                case SYM_RBRACKET2: --double_brackets; break;
                default: break;
                }
                param->arguments.append(new Sym(current));
                advance();
            }
            param = static_cast<Parameter*>(param->next);
            if (current.kind != SYM_COMMA)
                break;
        }
        if (!expect(SYM_RPAREN)) {
            bad_macro_expansion(macro);
            return;
        }
    }
    if (param) {
        error(macro->name + " has too few macro arguments");
        bad_macro_expansion(macro);
        return;
    }

    push_back(current);
    current = Sym::enable_macro(macro->name.text());
    for (Sym* b = macro->body.last(); b; b = static_cast<Sym*>(b->prev)) {
        Parameter* p = nullptr;
        if (b->kind == SYM_IDENT) {
            for (p = macro->parameters.first(); p; p = static_cast<Parameter*>(p->next))
                if (std::strcmp(p->name.text(), b->text) == 0)
                    break;
        }
        if (p) {
            for (Sym* a = p->arguments.last(); a; a = static_cast<Sym*>(a->prev)) {
                push_back(current);
                current = *a;
            }
        } else {
            push_back(current);
            current = *b;
        }
    }
    for (Parameter* p = macro->parameters.first(); p; p = static_cast<Parameter*>(p->next))
        p->arguments.clear();
}

bool Parser::expect(int kind)
{
    if (current.kind == kind) {
        advance();
        return true;
    }
    return expected_kind(kind);
}

void Parser::message(const char* text) { report(text); }

bool Parser::error(const char* text)
{
    std::string s = "Error: ";
    s += text;
    report(s.c_str());
    return false;
}

void Parser::warning(const char* text)
{
    std::string s = "Warning: ";
    s += text;
    report(s.c_str());
}

bool Parser::expected(const char* what)
{
    std::ostringstream s;
    s << "Error: Expected " << what << ", found ";
    current.print(s);
    report(s.str().c_str());
    return false;
}

bool Parser::expected_kind(int kind) { return expected(sym_kind_text(kind)); }

bool Parser::unexpected(int kind)
{
    std::string s = "Error: Unexpected ";
    s += sym_kind_text(kind);
    report(s.c_str());
    return false;
}

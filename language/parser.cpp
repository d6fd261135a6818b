#include "language/parser.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "foundation/flavour.h"
#include "language/definition_store.h"
#include "language/stack_guard.h"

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

// The tokens of one expansion, read from the macro's body and the arguments
// of the call as the parser asks for them, so that a long expansion is never
// held token by token.
class Parser::MacroReplay : public TokenSource {
public:
    MacroReplay(Parser& parser_, const Macro& macro)
        : parser(parser_), body(macro.body)
    {
        for (Parameter* p = macro.parameters.first(); p; p = static_cast<Parameter*>(p->next)) {
            names.push_back(p->name);
            arguments.push_back(p->arguments);
        }
    }

    bool next(Sym& out) override
    {
        if (parser.expanded_tokens >= max_expanded_tokens) {
            if (failed)
                return false;
            failed = true;
            parser.error("macro expansions too large");
            out = Sym(SYM_BAD_MACRO);
            return true;
        }
        for (;;) {
            if (argument >= 0) {
                if (arguments[std::size_t(argument)].read(&argument_at, out)) {
                    ++parser.expanded_tokens;
                    return true;
                }
                argument = -1;
            }
            if (!body.read(&body_at, out))
                return false;
            argument = parameter_index(out);
            if (argument < 0) {
                ++parser.expanded_tokens;
                return true;
            }
            argument_at = 0;
        }
    }

private:
    // The first parameter the token names, or -1.
    int parameter_index(const Sym& t) const
    {
        if (t.kind != SYM_IDENT)
            return -1;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (std::strcmp(names[i].text(), t.text) == 0)
                return int(i);
        return -1;
    }

    Parser& parser;
    TokenSeq body;
    std::vector<String> names;
    std::vector<TokenSeq> arguments;
    std::size_t body_at = 0;
    int argument = -1;
    std::size_t argument_at = 0;
    bool failed = false;
};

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
    // A call in an argument is expanded while the argument is read, so
    // calls nested in arguments nest on the stack.
    if (stack_nearly_full()) {
        error("macro calls nested too deeply");
        current = Sym(SYM_BAD_MACRO);
        return;
    }
    if (expanded_tokens >= max_expanded_tokens) {
        error("macro expansions too large");
        current = Sym(SYM_BAD_MACRO);
        return;
    }
    macro->busy = 1;
    expanding.push_back(macro);
    advance();
    Parameter* param = macro->parameters.first();
    if (current.kind == SYM_LPAREN) {
        for (;;) {
            advance();
            // A call that failed inside the argument fails this one too,
            // so that nested failures end at once.
            if (current.kind == SYM_BAD_MACRO) {
                bad_macro_expansion(macro);
                return;
            }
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
                if (param->arguments.count() >= max_macro_tokens) {
                    error(macro->name + " has a macro argument too large");
                    bad_macro_expansion(macro);
                    return;
                }
                param->arguments.append(current);
                advance();
                if (current.kind == SYM_BAD_MACRO) {
                    bad_macro_expansion(macro);
                    return;
                }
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

    // The replay gives the body with each parameter replaced by its
    // argument, then the enable-macro token clears the busy flag, then the
    // token after the call comes back.
    push_back(current);
    push_back(Sym::enable_macro(macro->name.text()));
    auto replay = std::make_unique<MacroReplay>(*this, *macro);
    for (Parameter* p = macro->parameters.first(); p; p = static_cast<Parameter*>(p->next))
        p->arguments.clear();
    push_back(std::move(replay));
    current = next_token();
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

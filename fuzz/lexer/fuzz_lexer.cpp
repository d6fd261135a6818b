// Raw bytes through the preprocessor, the lexer and macro expansion.
//
// The first byte chooses how the rest is read: bit 0 through a Parser (so
// that the macros defined at start-up expand) or a bare Lexer, bit 1 an
// unnamed source, bit 2 the part after the first 0x1e byte pushed as an
// included source once per token until the include limit refuses it, bit 3
// some names read without expansion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "language/definition_store.h"
#include "language/lexer.h"
#include "language/parser.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void check_token(const Sym& t)
{
    check(t.kind != SYM_NONE && t.kind != SYM_COMMENT && t.kind != SYM_LINE_COMMENT &&
          t.kind != SYM_ENABLE_MACRO);
    check(t.kind <= sym_kind_last);
    if (t.kind == SYM_IDENT || t.kind == SYM_STRING || t.kind == SYM_CHAR)
        check(strnlen(t.text, Sym::text_capacity) <= std::size_t(Sym::max_text_length));
    if (t.kind == SYM_HEX)
        check(t.length <= std::uint32_t(Sym::max_hex_bytes));
}

void define_macro(const char* name, std::initializer_list<const char*> params, const char* body)
{
    Macro* m = new Macro(name);
    for (const char* p : params)
        m->parameters.append(new Parameter(p));
    std::istringstream in(body);
    std::ostringstream err;
    Lexer lexer(in, err, "");
    for (Sym t = lexer.next_token(); t.kind != SYM_EOF; t = lexer.next_token())
        m->body.append(new Sym(t));
    add_macro(m);
}

constexpr int token_limit = 20000;

// The dumps of the tokens a Parser reads from text, and its messages.
std::string read_with_parser(const std::string& text, const std::string& included,
                             const char* name, int mode)
{
    std::istringstream in(text);
    std::ostringstream err;
    std::ostringstream seen;
    // One more than the include limit, so that the refusal is reached too.
    int pushes_left = Lexer::max_include_depth + 2;
    Parser p(name, in, err);
    p.define_symbol("FUZZ");
    p.advance();
    for (int i = 0; i < token_limit && p.current.kind != SYM_EOF; ++i) {
        if (p.current.kind != SYM_BAD_MACRO)
            check_token(p.current);
        seen << int(p.current.kind) << ' ';
        p.current.print(seen);
        seen << '\n';
        if (!included.empty() && pushes_left-- > 0)
            p.push_source(std::make_unique<std::istringstream>(included), "inc.ini");
        if ((mode & 8) && i % 5 == 0)
            p.advance_unexpanded();
        else
            p.advance();
    }
    return seen.str() + err.str();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    define_macro("M", {"a", "b"}, "a + b");
    define_macro("ONE", {"x"}, "( x x )");
    define_macro("E", {}, "");
    define_macro("SELF", {}, "SELF 1 E");
    define_macro("WRAP", {"x"}, "M(x, ONE(x)) [[ x ]]");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string included;
    if (mode & 4) {
        std::size_t cut = text.find('\x1e');
        if (cut != std::string::npos) {
            included = text.substr(cut + 1);
            text.resize(cut);
        }
    }
    const char* name = (mode & 2) ? "" : "fuzz.ini";
    // One more than the include limit, so that the refusal is reached too.
    int pushes_left = Lexer::max_include_depth + 2;

    if (mode & 1) {
        // Reading the same text twice must give the same tokens and messages:
        // nothing of the first reading may stay behind in the macro table.
        std::string first = read_with_parser(text, included, name, mode);
        std::string second = read_with_parser(text, included, name, mode);
        check(first == second);
    } else {
        std::istringstream in(text);
        std::ostringstream err;
        Lexer lexer(in, err, name);
        lexer.define("FUZZ");
        for (int i = 0; i < token_limit; ++i) {
            Sym t = lexer.next_token();
            check_token(t);
            if (t.kind == SYM_EOF && lexer.include_depth() == 0)
                break;
            if (!included.empty() && pushes_left-- > 0)
                lexer.push_source(std::make_unique<std::istringstream>(included), "inc.ini");
            if (i % 7 == 3)
                lexer.push_back(t);
        }
    }
    for (int b = 0; b < name_bucket_count; ++b)
        for (Macro* m = macro_table[b].first(); m; m = static_cast<Macro*>(m->next))
            check(m->busy == 0);
    return 0;
}

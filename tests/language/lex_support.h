// Reading texts of the definitions language into tokens in tests, with a
// one-word dump per token so that a case fits on one line.
#pragma once

#include <sstream>
#include <string>

#include "language/lexer.h"
#include "language/sym.h"

// "ident", "#value", "\"text\"", "'text'", "@bytes", else the kind's name.
inline std::string dump_token(const Sym& t)
{
    std::ostringstream s;
    switch (t.kind) {
    case SYM_INTEGER:
        s << '#';
        t.print(s);
        break;
    case SYM_BAD:
        s << "BAD";
        break;
    case SYM_BAD_MACRO:
        s << "BAD_MACRO";
        break;
    default:
        t.print(s);
        break;
    }
    return s.str();
}

struct LexResult {
    std::string tokens;    // dumps separated by one blank
    std::string messages;  // everything written to the error stream
};

// Tokens up to the first end of input (at most limit of them).
inline LexResult lex_text(const std::string& text, const char* name = "t.ini", int limit = 1000)
{
    std::istringstream in(text);
    std::ostringstream err;
    Lexer lexer(in, err, name);
    LexResult r;
    for (int i = 0; i < limit; ++i) {
        Sym t = lexer.next_token();
        if (t.kind == SYM_EOF)
            break;
        if (!r.tokens.empty())
            r.tokens += ' ';
        r.tokens += dump_token(t);
    }
    r.messages = err.str();
    return r;
}

// Turns the text of the definitions language into tokens, across a stack of
// included sources, with a push-back list for the parser and macro expander.
#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

#include "foundation/list.h"
#include "language/source_reader.h"
#include "language/sym.h"

// Tokens read back in order before the sources, as a macro's expansion is.
class TokenSource {
public:
    virtual ~TokenSource() = default;
    // False once every token was given; the source is then dropped.
    virtual bool next(Sym& out) = 0;
};

class Lexer {
public:
    static constexpr int max_include_depth = 20;

    // No name (or an empty one): an unnamed source, as for prompt text.
    Lexer(std::istream& in, std::ostream& err, const char* name);
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;
    virtual ~Lexer();

    // After the end of all input every call gives SYM_EOF again. The end of
    // an included source is one SYM_EOF of its own; the including source
    // resumes with the call after it.
    Sym next_token();
    void push_back(const Sym& token);
    // The source's tokens come next, before anything pushed back earlier.
    void push_back(std::unique_ptr<TokenSource> tokens);
    // Fails at max_include_depth with a message; the current source stays.
    bool push_source(std::istream& in, const char* name);
    bool push_source(std::unique_ptr<std::istream> in, const char* name);
    void define(const char* name);
    bool is_defined(const char* name) const { return preproc.is_defined(name); }

    // "NAME(LINE:COL) TEXT\n" for a named source, "TEXT  " for an unnamed one.
    void report(const char* text);

    int include_depth() const { return depth; }
    std::ostream& error_stream() const { return *err; }
    const SourceReader& current_source() const { return *source; }

private:
    // Scans one raw token into t; comments come back as their kinds.
    void scan_token(Sym& t);
    bool read_literal(char* buffer, int quote);
    // A character of a literal (0 .. 255), or a negative code for its
    // closing quote or for a reported error.
    int read_literal_char(int quote);
    int read_escape(int quote);
    int read_hex_escape();
    int read_octal_escape(int first);
    // Returns the number of digits stored (at most Sym::max_text_length).
    int read_digits(char* buffer, const char* alphabet);
    bool skip_block_comment();
    bool skip_line_comment();
    bool leave_source();

    int getc() { return source->get(); }
    void ungetc() { source->unget(); }

    int depth = 0;
    SourceReader* suspended[max_include_depth] = {};
    SourceReader* source;
    std::ostream* err;
    // Most recently pushed last: single tokens and whole token sources.
    struct Pending {
        std::unique_ptr<Sym> token;
        std::unique_ptr<TokenSource> source;
    };
    std::vector<Pending> pushed_back;
    PreprocState preproc;
};

/*
 * Characters come from the current SourceReader through getc and ungetc, and next_token turns them
 * into Sym tokens. It serves pushed-back entries first, then lets scan_token classify raw text,
 * drops comments, and returns to the including source when an included one ends. The readers of
 * digits, literals and escapes share this one character stream, so a reader that looks one
 * character too far gives it back for the next scan. Malformed text is reported on the spot, and
 * where no usable token is left it comes back as SYM_BAD, so the caller can go on asking for
 * tokens.
 */
#include "language/lexer.h"

#include <cstring>
#include <istream>
#include <ostream>

#include "foundation/number_text.h"

namespace {

// Results of reading one literal character besides the codes 0 .. 255.
constexpr int literal_end = -2;
// Whoever returns this code has already reported the reason, so read_literal passes the failure on
// without a second message.
constexpr int literal_failed = -3;
// A backslash-newline: the literal goes on with the next line.
constexpr int literal_continued = -4;

// scan_token picks an alphabet by the prefix and later compares the pointer itself to choose the
// parser, so each base needs an array of its own.
const char binary_alphabet[] = "01";
const char octal_alphabet[] = "01234567";
const char decimal_alphabet[] = "0123456789";
const char hex_alphabet[] = "0123456789ABCDEFabcdef";

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(int c)
{
    return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool is_octal_digit(int c) { return c >= '0' && c <= '7'; }
// strchr also finds the terminating zero of the alphabet, so c > 0 keeps a zero byte from counting
// as a digit, and the negative end of input with it.
bool in_alphabet(int c, const char* alphabet) { return c > 0 && std::strchr(alphabet, c); }

} // namespace

// The first reader is made in the body because it is given the address of preproc, which is the
// last member and is constructed just before the body runs.
Lexer::Lexer(std::istream& in, std::ostream& err_, const char* name)
    : source(nullptr), err(&err_)
{
    source = new SourceReader(in, err_, &preproc, name);
}

// The lexer owns the current reader and the suspended ones below depth. They are deleted while
// preproc, whose address they were given, still exists.
Lexer::~Lexer()
{
    delete source;
    for (int i = 0; i < depth; ++i)
        delete suspended[i];
    pushed_back.clear();
    preproc.clear();
}

// The token is copied into an allocation of its own, so the caller may overwrite its Sym right
// after, as parse_field does with current.
void Lexer::push_back(const Sym& token)
{
    pushed_back.push_back(Pending{std::make_unique<Sym>(token), nullptr});
}

// A whole source is one entry of the stack and stays there until it runs dry. A token pushed back
// meanwhile lies on top of it and comes before the rest of its tokens.
void Lexer::push_back(std::unique_ptr<TokenSource> tokens)
{
    pushed_back.push_back(Pending{nullptr, std::move(tokens)});
}

// The suspended readers alone are counted, so 20 of them plus the current one can be open at once.
// The stream is taken by reference and stays the caller's.
bool Lexer::push_source(std::istream& in, const char* name)
{
    if (depth == max_include_depth) {
        report("Too many levels of source file inclusion");
        return false;
    }
    suspended[depth++] = source;
    source = new SourceReader(in, *err, &preproc, name);
    return true;
}

// Here the reader takes over the stream. When the inclusion is refused, the stream is destroyed
// together with the parameter.
bool Lexer::push_source(std::unique_ptr<std::istream> in, const char* name)
{
    if (depth == max_include_depth) {
        report("Too many levels of source file inclusion");
        return false;
    }
    suspended[depth++] = source;
    source = new SourceReader(std::move(in), *err, &preproc, name);
    return true;
}

void Lexer::define(const char* name) { preproc.define(name); }

// The position is the current reader's at the time of the call, so it can lie beyond the start of
// the token that caused the message.
void Lexer::report(const char* text)
{
    if (source->is_named())
        *err << source->source_name() << '(' << source->line_number() << ':'
             << source->column() << ") " << text << '\n';
    else
        *err << text << "  ";
    err->flush();
}

// The end of an included source is handed out as its own end token; the
// source it was included from goes on at the next call.
bool Lexer::leave_source()
{
    // The outermost reader stays in place at its end, because getc and report need a source to
    // work on at any time.
    if (depth == 0)
        return false;
    delete source;
    source = suspended[--depth];
    suspended[depth] = nullptr;
    return true;
}

Sym Lexer::next_token()
{
    // A drained token source is dropped and the loop tries the entry beneath it. Text is scanned
    // once the stack is empty.
    while (!pushed_back.empty()) {
        Pending& head = pushed_back.back();
        if (head.source) {
            Sym t;
            if (head.source->next(t))
                return t;
            pushed_back.pop_back();
            continue;
        }
        // Copied out first, as pop_back destroys the entry that holds the token.
        Sym t(*head.token);
        pushed_back.pop_back();
        return t;
    }
    Sym t;
    for (;;) {
        scan_token(t);
        switch (t.kind) {
        case SYM_NONE:
            report("Invalid symbol");
            t.kind = SYM_BAD;
            return t;
        case SYM_EOF:
            leave_source();
            return t;
        // Input that ends inside a comment counts as the end of that source, so the including
        // source has to be restored before SYM_EOF is handed out.
        case SYM_COMMENT:
            if (!skip_block_comment()) {
                leave_source();
                t.kind = SYM_EOF;
                return t;
            }
            break;
        case SYM_LINE_COMMENT:
            if (!skip_line_comment()) {
                leave_source();
                t.kind = SYM_EOF;
                return t;
            }
            break;
        default:
            return t;
        }
    }
}

// Comments do not nest, and the "/*" that opened one does not count towards
// its end, so "/*/" stays open.
bool Lexer::skip_block_comment()
{
    int previous = ' ';
    for (;;) {
        int c = getc();
        if (c < 0)
            return false;
        if (previous == '*' && c == '/')
            return true;
        previous = c;
    }
}

// The newline is consumed with the comment. A last line without one gives false, which next_token
// treats as the end of the source.
bool Lexer::skip_line_comment()
{
    for (;;) {
        int c = getc();
        if (c < 0)
            return false;
        if (c == '\n')
            return true;
    }
}

// token := string | character | identifier | keyword | integer | hexstring
//        | punctuator
void Lexer::scan_token(Sym& t)
{
    int c;
    do
        c = getc();
    while (c >= 0 && is_blank_char(c));
    if (c < 0) {
        t.kind = SYM_EOF;
        return;
    }

    if (c == '\'' || c == '"') {
        if (read_literal(t.text, c))
            t.kind = c == '"' ? SYM_STRING : SYM_CHAR;
        else
            t.kind = SYM_BAD;
        return;
    }

    // identifier := (letter | "_") {letter | digit | "_"}
    if (is_letter(c) || c == '_') {
        int n = 0;
        while (c >= 0 && (is_letter(c) || is_digit(c) || c == '_')) {
            // Tested before storing, so that index max_text_length stays free for the terminating
            // zero.
            if (n == Sym::max_text_length) {
                report("Identifier/reserved-word is too long");
                t.kind = SYM_BAD;
                return;
            }
            t.text[n++] = static_cast<char>(c);
            c = getc();
        }
        if (c >= 0)
            ungetc();
        t.text[n] = 0;
        // Keywords are looked up after the whole name was read, so a longer name that begins with
        // a keyword remains an identifier.
        int kw = keyword_kind(t.text);
        t.kind = static_cast<std::uint8_t>(kw ? kw : int(SYM_IDENT));
        return;
    }

    // integer := "0" ("b"|"B") bindigits | "0" ("o"|"O") octdigits
    //          | "0" ("x"|"X") hexdigits | "0" octdigits | nonzero {digit}
    if (is_digit(c)) {
        // The prefix chooses the alphabet and is not stored: "0x1F" collects "1F" and gives 31,
        // while "017" gives back the 1, collects "17" in octal and gives 15.
        const char* alphabet = decimal_alphabet;
        if (c == '0') {
            int d = getc();
            if (d == 'b' || d == 'B') {
                alphabet = binary_alphabet;
            } else if (d == 'o' || d == 'O') {
                alphabet = octal_alphabet;
            } else if (d == 'x' || d == 'X') {
                alphabet = hex_alphabet;
            } else {
                if (d >= 0)
                    ungetc();
                alphabet = octal_alphabet;
            }
        } else {
            // The first digit belongs to the number, so it goes back for read_digits to collect.
            ungetc();
        }
        char digits[Sym::text_capacity];
        digits[read_digits(digits, alphabet)] = 0;
        t.kind = SYM_INTEGER;
        if (alphabet == binary_alphabet)
            t.value = parse_binary_digits(digits);
        else if (alphabet == octal_alphabet)
            t.value = parse_octal_digits(digits);
        else if (alphabet == hex_alphabet)
            t.value = parse_hex_digits(digits);
        else
            t.value = parse_decimal_digits(digits);
        return;
    }

    // hexstring := "@" {hexdigit hexdigit}
    if (c == '@') {
        char digits[Sym::text_capacity];
        int n = read_digits(digits, hex_alphabet);
        if (n % 2) {
            report("Hex string has an odd number of digits");
            t.kind = SYM_BAD;
            return;
        }
        // Two digits make one byte: "@4A6F" stores the bytes 74 and 111 with length 2. A byte may
        // be zero, so readers must go by the length.
        for (int i = 0; i < n; i += 2)
            t.text[i / 2] = static_cast<char>(hex_digit_value(digits[i]) * 16 +
                                              hex_digit_value(digits[i + 1]));
        t.length = static_cast<std::uint32_t>(n / 2);
        t.kind = SYM_HEX;
        return;
    }

    // The longest punctuator of at most three characters.
    char p[4] = {static_cast<char>(c), 0, 0, 0};
    int kind = punctuator_kind(p);
    if (kind) {
        // Grows one character at a time and stops at the first that does not fit, so a punctuator
        // of three characters is found only if its first two form one as well.
        for (int n = 1; n < 3; ++n) {
            int d = getc();
            if (d < 0)
                break;
            p[n] = static_cast<char>(d);
            int longer = punctuator_kind(p);
            if (!longer) {
                ungetc();
                break;
            }
            kind = longer;
        }
    }
    // Still zero when c starts no punctuator. The character is consumed all the same, so the next
    // scan moves on.
    t.kind = static_cast<std::uint8_t>(kind);
}

// Digits beyond the limit are read and dropped, since left in the stream they would start another
// token. No terminator is written: the buffer needs room for one more character if the caller adds
// it.
int Lexer::read_digits(char* buffer, const char* alphabet)
{
    int n = 0;
    bool truncated = false;
    int c;
    while (in_alphabet(c = getc(), alphabet)) {
        if (n < Sym::max_text_length)
            buffer[n++] = static_cast<char>(c);
        else
            truncated = true;
    }
    if (c >= 0)
        ungetc();
    if (truncated)
        report("Lexical element truncated");
    return n;
}

// literal := quote {character | escape} quote
bool Lexer::read_literal(char* buffer, int quote)
{
    int n = 0;
    for (;;) {
        int c = read_literal_char(quote);
        if (c == literal_end) {
            buffer[n] = 0;
            return true;
        }
        if (c == literal_failed)
            return false;
        // The closing quote was tested before this, so a literal of exactly max_text_length
        // characters is still accepted.
        if (n == Sym::max_text_length) {
            report("Character/string literal is too long");
            return false;
        }
        buffer[n++] = static_cast<char>(c);
    }
}

int Lexer::read_literal_char(int quote)
{
    for (;;) {
        int c = getc();
        if (c < 0) {
            report("EOF in character/string literal");
            return literal_failed;
        }
        if (c == quote)
            return literal_end;
        // A bare newline is an ordinary character of the literal as well.
        if (c != '\\')
            return c;
        // An escaped quote is returned from here without being compared with the closing quote.
        // After a continued line the loop reads afresh, so the next character may close the
        // literal or start another escape.
        c = read_escape(quote);
        if (c != literal_continued)
            return c;
    }
}

// escape := "\" ("b"|"f"|"n"|"r"|"t" | "x" hex hex | [0-3] oct oct | newline
//           | any other character)
int Lexer::read_escape(int)
{
    int c = getc();
    switch (c) {
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'x': return read_hex_escape();
    // A first digit of at most 3 keeps the code within a byte: "\377" is 3 * 64 + 7 * 8 + 7 = 255.
    // A backslash before 4 to 7 falls to the default and gives that digit itself.
    case '0':
    case '1':
    case '2':
    case '3':
        return read_octal_escape(c - '0');
    case '\n': {
        // The literal goes on after the leading blanks of the next line.
        int d;
        do
            d = getc();
        while (d == ' ' || d == '\t');
        if (d >= 0)
            ungetc();
        return literal_continued;
    }
    case -1:
        report("EOF in escaped character");
        return literal_failed;
    default:
        return c;
    }
}

int Lexer::read_hex_escape()
{
    int high = getc();
    if (!is_hex_digit(high)) {
        if (high >= 0)
            ungetc();
        report("Only got 0 of 2 required hex digits");
        return literal_failed;
    }
    int low = getc();
    if (!is_hex_digit(low)) {
        if (low >= 0)
            ungetc();
        report("Only got 1 of 2 required hex digits");
        return literal_failed;
    }
    int value = static_cast<int>(hex_digit_value(static_cast<char>(high)) * 16 +
                                 hex_digit_value(static_cast<char>(low)));
    // Literals are kept as zero-terminated text, so a zero code would cut them short.
    if (value == 0) {
        report("\\x00 not allowed");
        return literal_failed;
    }
    return value;
}

// The first digit was already read by read_escape, so "\101" arrives with first 1 and gives 64 + 0
// + 1 = 65.
int Lexer::read_octal_escape(int first)
{
    int second = getc();
    if (!is_octal_digit(second)) {
        if (second >= 0)
            ungetc();
        report("Only got 1 of 3 required octal digits");
        return literal_failed;
    }
    int third = getc();
    if (!is_octal_digit(third)) {
        if (third >= 0)
            ungetc();
        report("Only got 2 of 3 required octal digits");
        return literal_failed;
    }
    int value = first * 64 + (second - '0') * 8 + (third - '0');
    if (value == 0) {
        report("\\000 not allowed");
        return literal_failed;
    }
    return value;
}

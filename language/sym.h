// Tokens of the definitions language. Kind numbers are fixed: the parser and
// evaluator compare them by range and compute with them (a number type's code
// is its keyword's kind minus KW_N8), so never renumber a kind.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/list.h"
#include "foundation/number.h"

enum SymKind : std::uint8_t {
    // Kind 0 is never a token; the scanner uses it for "no punctuator".
    SYM_NONE = 0,
    SYM_EOF = 1,
    SYM_BAD = 2,
    SYM_COMMENT = 3,       // "/*"
    SYM_LINE_COMMENT = 4,  // "//"
    SYM_IDENT = 5,
    SYM_INTEGER = 6,
    SYM_STRING = 7,
    SYM_CHAR = 8,
    SYM_HEX = 9,
    SYM_BAD_MACRO = 10,
    SYM_ENABLE_MACRO = 11,

    KW_INCLUDE = 12,
    KW_TRYINCLUDE = 13,
    KW_DEF = 14,
    SYM_LBRACE = 15,
    SYM_RBRACE = 16,
    KW_N8 = 17,
    KW_N16 = 18,
    KW_N24 = 19,
    KW_N32 = 20,
    KW_N40 = 21,
    KW_N48 = 22,
    KW_N56 = 23,
    KW_N64 = 24,
    KW_BUF = 25,
    KW_ASC = 26,
    KW_EBC = 27,
    KW_BIN = 28,
    KW_OCT = 29,
    KW_DEC = 30,
    KW_HEX = 31,
    KW_SIGNED = 32,
    KW_UNSIGNED = 33,
    KW_BE = 34,
    KW_LE = 35,
    KW_EXPR = 36,
    KW_ADDR = 37,
    KW_SYM = 38,
    KW_CODE = 39,
    KW_NOCODE = 40,
    KW_LJ = 41,
    KW_NOLJ = 42,
    KW_GLUE = 43,
    KW_NOGLUE = 44,
    KW_PTR = 45,
    KW_REL = 46,
    KW_ABS = 47,
    KW_ADD = 48,
    KW_MUL = 49,
    KW_NOMUL = 50,
    KW_MULT = 51,
    KW_NULL = 52,
    KW_NONULL = 53,
    KW_SEG = 54,
    KW_NOSEG = 55,
    KW_AT = 56,
    KW_MAP = 57,
    KW_SIZEOF = 58,
    KW_OPEN = 59,
    KW_ZTERM = 60,
    KW_NOZTERM = 61,
    KW_STRUCT = 62,
    KW_UNION = 63,
    KW_ALIGN = 64,
    KW_SUPPRESS = 65,
    KW_VALID = 66,
    KW_SET = 67,
    KW_UNSET = 68,
    KW_OFFSETOF = 69,
    KW_VALOF = 70,
    KW_TAG = 71,
    KW_WIDTH = 72,
    KW_BITS = 73,

    SYM_DOT = 74,
    SYM_COMMA = 75,
    SYM_PLUS = 76,
    SYM_MINUS = 77,
    SYM_STAR = 78,
    SYM_SLASH = 79,
    SYM_PERCENT = 80,
    SYM_TILDE = 81,
    SYM_NOT = 82,
    SYM_AMP = 83,
    SYM_BAR = 84,
    SYM_CARET = 85,
    SYM_AND_AND = 86,
    SYM_OR_OR = 87,
    SYM_XOR_XOR = 88,
    SYM_COLON = 89,
    SYM_SEMICOLON = 90,
    SYM_LPAREN = 91,
    SYM_RPAREN = 92,
    SYM_LESS = 93,
    SYM_GREATER = 94,
    SYM_SHIFT_LEFT = 95,
    SYM_SHIFT_RIGHT = 96,           // ">>", arithmetic
    SYM_SHIFT_RIGHT_LOGICAL = 97,   // ">>>"
    SYM_GREATER_EQUAL = 98,
    SYM_LESS_EQUAL = 99,
    SYM_ASSIGN = 100,
    SYM_EQUAL = 101,
    SYM_NOT_EQUAL = 102,
    SYM_QUESTION = 103,
    SYM_BACKQUOTE = 104,
    SYM_LBRACKET = 105,
    SYM_RBRACKET = 106,
    SYM_LBRACKET2 = 107,  // "[["
    SYM_RBRACKET2 = 108,  // "]]"

    KW_TIME = 109,
    KW_STRLEN = 110,
    KW_CONCAT = 111,
    KW_ID2STR = 112,
    KW_EXPR2STR = 113,
    KW_EXPR2ID = 114,
    KW_DEFM = 115,
    KW_ENDM = 116,
    KW_SYM_BASE = 117,
    KW_SYM_OFFSET = 118,
    KW_SUM = 119,
    KW_XOR = 120,
    SYM_ARROW = 121,  // "->"
};

// The highest kind that exists; TokenSet covers 0 .. 127.
inline constexpr int sym_kind_last = SYM_ARROW;

// The number type code (FT_N8 ...) of an n8 .. n64 keyword kind.
constexpr int number_type_of_kind(int kind) { return kind - KW_N8; }

struct SymTableRow {
    const char* text;
    std::uint8_t kind;
};

inline constexpr int keyword_count = 72;
inline constexpr int punctuator_count = 40;
extern const SymTableRow keyword_table[keyword_count];
extern const SymTableRow punctuator_table[punctuator_count];

// Kind of the keyword or punctuator spelt exactly so, or SYM_NONE.
int keyword_kind(const char* text);
int punctuator_kind(const char* text);

// One token. Only the payload its kind uses carries meaning; copying copies
// that payload only, so a token stays cheap to pass around by value.
class Sym : public ListElement {
public:
    static constexpr int max_text_length = 250;
    static constexpr int text_capacity = max_text_length + 1;
    static constexpr int max_hex_bytes = max_text_length / 2;

    Sym() { text[0] = 0; }
    explicit Sym(int kind_) : kind(static_cast<std::uint8_t>(kind_)) { text[0] = 0; }
    Sym(const Sym& other);
    ~Sym() override = default;

    Sym* clone() const override;
    virtual Sym& operator=(const Sym& other);

    // Tokens with a payload, for the lexer, the macro expander and tests.
    static Sym identifier(const char* name);
    static Sym integer(Number value);
    static Sym string(const char* text);
    static Sym character(const char* text);
    static Sym hex(const unsigned char* bytes, std::uint32_t length);
    static Sym enable_macro(const char* macro_name);

    // Sets the text, cut to max_text_length characters.
    void set_text(const char* s);

    bool operator==(const Sym& other) const;
    bool operator!=(const Sym& other) const { return !(*this == other); }

    // As diagnostics show a token after ", found ".
    void print(std::ostream& out) const;

    bool has_text_payload() const
    {
        return kind == SYM_IDENT || kind == SYM_STRING || kind == SYM_CHAR ||
               kind == SYM_ENABLE_MACRO;
    }

    std::uint8_t kind = SYM_EOF;
    char text[text_capacity];
    std::uint32_t length = 0;
    Number value = 0;

private:
    void copy_payload(const Sym& other);
};

// Appends the kind's name as messages use it: the fixed names of the special
// kinds, else the punctuator, else the keyword, else "?".
void sym_kind_name(std::ostream& out, int kind);
// The same name as text.
const char* sym_kind_text(int kind);

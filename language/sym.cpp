/*
 * Maps the spellings of the language to kind numbers and back, and implements the token that
 * carries such a kind. The lookups scan two constant tables, one for keywords and one for
 * punctuators. A Sym is a kind plus the one payload that kind uses: text, a number, or counted raw
 * bytes. Copying, comparing and printing all look at the kind first and then touch only that
 * payload, so a new kind with a payload has to be handled in each of them.
 */
#include "language/sym.h"

#include <cstdio>
#include <cstring>
#include <ostream>

#include "foundation/number_text.h"

// Searched first to last; no text occurs twice, so the order has no effect.
const SymTableRow keyword_table[keyword_count] = {
    {"include", KW_INCLUDE},     {"tryinclude", KW_TRYINCLUDE}, {"def", KW_DEF},
    {"n8", KW_N8},               {"n16", KW_N16},               {"n24", KW_N24},
    {"n32", KW_N32},             {"n40", KW_N40},               {"n48", KW_N48},
    {"n56", KW_N56},             {"n64", KW_N64},               {"buf", KW_BUF},
    {"asc", KW_ASC},             {"ebc", KW_EBC},               {"bin", KW_BIN},
    {"oct", KW_OCT},             {"dec", KW_DEC},               {"hex", KW_HEX},
    {"signed", KW_SIGNED},       {"unsigned", KW_UNSIGNED},     {"be", KW_BE},
    {"le", KW_LE},               {"expr", KW_EXPR},             {"addr", KW_ADDR},
    {"sym", KW_SYM},             {"code", KW_CODE},             {"nocode", KW_NOCODE},
    {"lj", KW_LJ},               {"nolj", KW_NOLJ},             {"glue", KW_GLUE},
    {"noglue", KW_NOGLUE},       {"ptr", KW_PTR},               {"rel", KW_REL},
    {"abs", KW_ABS},             {"add", KW_ADD},               {"mul", KW_MUL},
    {"nomul", KW_NOMUL},         {"mult", KW_MULT},             {"null", KW_NULL},
    {"nonull", KW_NONULL},       {"seg", KW_SEG},               {"noseg", KW_NOSEG},
    {"at", KW_AT},               {"map", KW_MAP},               {"sizeof", KW_SIZEOF},
    {"open", KW_OPEN},           {"zterm", KW_ZTERM},           {"nozterm", KW_NOZTERM},
    {"struct", KW_STRUCT},       {"union", KW_UNION},           {"align", KW_ALIGN},
    {"suppress", KW_SUPPRESS},   {"valid", KW_VALID},           {"set", KW_SET},
    {"unset", KW_UNSET},         {"offsetof", KW_OFFSETOF},     {"valof", KW_VALOF},
    {"tag", KW_TAG},             {"width", KW_WIDTH},           {"bits", KW_BITS},
    {"time", KW_TIME},           {"strlen", KW_STRLEN},         {"concat", KW_CONCAT},
    {"id2str", KW_ID2STR},       {"expr2str", KW_EXPR2STR},     {"expr2id", KW_EXPR2ID},
    {"defm", KW_DEFM},           {"endm", KW_ENDM},             {"sym_base", KW_SYM_BASE},
    {"sym_offset", KW_SYM_OFFSET}, {"sum", KW_SUM},             {"xor", KW_XOR},
};

// Rows are matched by their whole text, so ">" and ">>" do not interfere; choosing the longest
// spelling in the input is up to the caller.
const SymTableRow punctuator_table[punctuator_count] = {
    {"/*", SYM_COMMENT},   {"//", SYM_LINE_COMMENT}, {"{", SYM_LBRACE},
    {"}", SYM_RBRACE},     {".", SYM_DOT},           {",", SYM_COMMA},
    {"+", SYM_PLUS},       {"-", SYM_MINUS},         {"*", SYM_STAR},
    {"/", SYM_SLASH},      {"%", SYM_PERCENT},       {"~", SYM_TILDE},
    {"!", SYM_NOT},        {"&", SYM_AMP},           {"|", SYM_BAR},
    {"^", SYM_CARET},      {"&&", SYM_AND_AND},      {"||", SYM_OR_OR},
    {"^^", SYM_XOR_XOR},   {":", SYM_COLON},         {";", SYM_SEMICOLON},
    {"(", SYM_LPAREN},     {")", SYM_RPAREN},        {"<", SYM_LESS},
    {">", SYM_GREATER},    {"<<", SYM_SHIFT_LEFT},   {">>", SYM_SHIFT_RIGHT},
    {">>>", SYM_SHIFT_RIGHT_LOGICAL}, {">=", SYM_GREATER_EQUAL}, {"<=", SYM_LESS_EQUAL},
    {"=", SYM_ASSIGN},     {"==", SYM_EQUAL},        {"!=", SYM_NOT_EQUAL},
    {"?", SYM_QUESTION},   {"`", SYM_BACKQUOTE},     {"[", SYM_LBRACKET},
    {"]", SYM_RBRACKET},   {"[[", SYM_LBRACKET2},    {"]]", SYM_RBRACKET2},
    {"->", SYM_ARROW},
};

namespace {

// The match is exact and case-sensitive. rows must equal the number of filled rows: a count raised
// without a new row leaves a null text, which strcmp() would then read.
int table_kind(const SymTableRow* table, int rows, const char* text)
{
    for (int i = 0; i < rows; ++i)
        if (std::strcmp(table[i].text, text) == 0)
            return table[i].kind;
    return SYM_NONE;
}

// The result points at a string literal in the table, so it stays valid and must not be freed.
const char* table_text(const SymTableRow* table, int rows, int kind)
{
    for (int i = 0; i < rows; ++i)
        if (table[i].kind == kind)
            return table[i].text;
    return nullptr;
}

// Names of kinds 1 to 10 in messages.
const char* const special_kind_names[] = {
    nullptr,
    "end of file/input",
    "bad lexical element",
    "comment",
    "comment to end of line",
    "identifier",
    "integer constant",
    "string constant",
    "character constant",
    "hex string",
    "bad macro expansion",
};

} // namespace

int keyword_kind(const char* text) { return table_kind(keyword_table, keyword_count, text); }

int punctuator_kind(const char* text)
{
    return table_kind(punctuator_table, punctuator_count, text);
}

const char* sym_kind_text(int kind)
{
    if (kind >= SYM_EOF && kind <= SYM_BAD_MACRO)
        return special_kind_names[kind];
    if (const char* p = table_text(punctuator_table, punctuator_count, kind))
        return p;
    if (const char* k = table_text(keyword_table, keyword_count, kind))
        return k;
    return "?";
}

void sym_kind_name(std::ostream& out, int kind) { out << sym_kind_text(kind); }

// Chooses by other.kind, so it does not matter whether the caller has set its own kind yet. Fields
// the kind does not use keep their former content.
void Sym::copy_payload(const Sym& other)
{
    if (other.has_text_payload()) {
        std::size_t n = strnlen(other.text, max_text_length);
        std::memcpy(text, other.text, n);
        text[n] = 0;
    } else if (other.kind == SYM_INTEGER) {
        value = other.value;
    } else if (other.kind == SYM_HEX) {
        // Hex bytes may contain 0, so length rather than a terminator says how many count. It must
        // fit in text; hex() caps it at 125.
        length = other.length;
        std::memcpy(text, other.text, length);
    }
}

Sym::Sym(const Sym& other) : ListElement(other), kind(other.kind)
{
    // text has no initial value, and copying an integer, for example, does not write it; this
    // makes it an empty string in that case.
    text[0] = 0;
    copy_payload(other);
}

Sym* Sym::clone() const { return new Sym(*this); }

// Replaces kind and payload only; the ListElement base is left as it is.
Sym& Sym::operator=(const Sym& other)
{
    // Copying a token onto itself would hand memcpy() overlapping ranges.
    if (this != &other) {
        kind = other.kind;
        copy_payload(other);
    }
    return *this;
}

// A name of 300 characters keeps its first 250, and the closing 0 takes index 250, the last one in
// text. s must not be null or point into text.
void Sym::set_text(const char* s)
{
    std::size_t n = std::strlen(s);
    if (n > static_cast<std::size_t>(max_text_length))
        n = max_text_length;
    std::memcpy(text, s, n);
    text[n] = 0;
}

Sym Sym::identifier(const char* name)
{
    Sym t(SYM_IDENT);
    t.set_text(name);
    return t;
}

Sym Sym::integer(Number v)
{
    Sym t(SYM_INTEGER);
    t.value = v;
    return t;
}

Sym Sym::string(const char* s)
{
    Sym t(SYM_STRING);
    t.set_text(s);
    return t;
}

Sym Sym::character(const char* s)
{
    Sym t(SYM_CHAR);
    t.set_text(s);
    return t;
}

Sym Sym::hex(const unsigned char* bytes, std::uint32_t n)
{
    Sym t(SYM_HEX);
    if (n > static_cast<std::uint32_t>(max_hex_bytes))
        n = max_hex_bytes;
    t.length = n;
    // With no bytes the pointer may be null, which memcpy() does not allow even for a size of 0.
    if (n)
        std::memcpy(t.text, bytes, n);
    return t;
}

Sym Sym::enable_macro(const char* macro_name)
{
    Sym t(SYM_ENABLE_MACRO);
    t.set_text(macro_name);
    return t;
}

bool Sym::operator==(const Sym& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case SYM_IDENT:
    case SYM_STRING:
    case SYM_CHAR:
        return std::strcmp(text, other.text) == 0;
    case SYM_INTEGER:
        return value == other.value;
    case SYM_HEX:
        return length == other.length && std::memcmp(text, other.text, length) == 0;
    // For the other kinds the kind alone decides, so two commas are equal.
    default:
        return true;
    }
}

// Text is written as stored, without escaping: a quote inside a string appears as it is.
void Sym::print(std::ostream& out) const
{
    switch (kind) {
    case SYM_IDENT:
        out << text;
        break;
    case SYM_INTEGER: {
        char digits[24];
        *format_decimal(digits, value) = 0;
        out << digits;
        break;
    }
    case SYM_STRING:
        out << '"' << text << '"';
        break;
    case SYM_CHAR:
        out << '\'' << text << '\'';
        break;
    case SYM_HEX: {
        out << '@';
        char pair[3];
        for (std::uint32_t i = 0; i < length; ++i) {
            // pair holds two digits and the closing 0. Without the cast, a byte 0x80 would become
            // ffffff80 where char is signed, and be cut to "ff".
            std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(text[i]));
            out << pair;
        }
        break;
    }
    case SYM_ENABLE_MACRO:
        out << "enable macro " << text;
        break;
    default:
        sym_kind_name(out, kind);
        break;
    }
}

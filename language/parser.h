// The one reader of the definitions language: the lexer plus the current
// token, include path, layout alignments and the evaluation context.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "foundation/number.h"
#include "foundation/string.h"
#include "language/bit_range.h"
#include "language/lexer.h"
#include "language/sym.h"
#include "language/token_set.h"

class Defn;
class Field;
class Macro;
class Map;

// Entries of Parser::alignments: one per number type, then fields of a def
// type, the start of a block and its end.
inline constexpr int align_def = number_type_count;
inline constexpr int align_block_start = number_type_count + 1;
inline constexpr int align_block_end = number_type_count + 2;
inline constexpr int alignment_count = number_type_count + 3;

// Tokens of one macro body or of one argument of a call.
inline constexpr int max_macro_tokens = 1 << 20;
// Tokens all the macro expansions of one Parser may give: an expansion
// replays its body with every argument as often as the body names it, so
// nested calls multiply.
inline constexpr long long max_expanded_tokens = 1LL << 23;

// Characters of a name or string assembled with concat: far more than any
// real one, and far less than what macro expansions could assemble.
inline constexpr std::size_t max_assembled_length = std::size_t(1) << 24;

class Parser : public Lexer {
public:
    // No name (or an empty one) for an expression text. Reads nothing: the
    // owner registers include directories and -D names, then calls advance.
    Parser(const char* file_name, std::istream& in, std::ostream& err);
    ~Parser() override;

    void add_include_dir(const char* directory);
    void define_symbol(const char* name);

    // Makes the next token current, expanding macros.
    void advance();
    // The same without expanding an identifier, for names that are being
    // defined (a defm name and its parameters).
    void advance_unexpanded();
    bool expect(int kind);

    // Diagnostics through Lexer::report. The bool ones always give false so
    // that a failing rule can return them.
    void message(const char* text);
    void message(const String& text) { message(text.text()); }
    bool error(const char* text);
    bool error(const String& text) { return error(text.text()); }
    void warning(const char* text);
    void warning(const String& text) { warning(text.text()); }
    bool expected(const char* what);
    bool expected_kind(int kind);
    bool unexpected(int kind);

    void try_expand_macro();
    void expand_macro(Macro* macro);
    void enable_macro();

    // Statements of an initialisation file (parse_statements.cpp).
    bool parse_statements();
    bool parse_include();
    bool parse_def();
    bool parse_map();
    bool parse_maplet(Map* map, Number* running);
    bool parse_set();
    bool parse_unset();
    bool parse_align_statement();
    bool parse_defm();
    bool parse_attribute_default();
    // A keyword that acts alike as a default and a field attribute changes
    // the attribute word; false for any other kind.
    static bool apply_attribute_keyword(int kind, std::uint32_t* attributes);

    // The body of a def (parse_fields.cpp).
    bool parse_block(Defn* def, Number* offset);
    bool parse_member(Defn* def, Number* offset);
    bool parse_field(Defn* def, Number* offset);

    // Expressions (evaluator.cpp, evaluator_fields.cpp, evaluator_memory.cpp).
    // Each gives false after it reported why; the result is then undefined.
    // evaluate installs the context for one expression and clears dot and
    // def_context afterwards.
    bool evaluate(Number* result, Number* dot, Defn* def, Number base);
    bool expect_end();
    bool eval_expression(Number* result);
    bool eval_logical_or(Number* result);
    bool eval_logical_xor(Number* result);
    bool eval_logical_and(Number* result);
    bool eval_bit_or(Number* result);
    bool eval_bit_xor(Number* result);
    bool eval_bit_and(Number* result);
    bool eval_equality(Number* result);
    bool eval_relational(Number* result);
    bool eval_shift(Number* result);
    bool eval_additive(Number* result);
    bool eval_multiplicative(Number* result);
    bool eval_primary(Number* result);
    bool eval_field_at(const String& name, Field* field, Defn* def, Number address,
                       Number* result);
    bool eval_subfield(Defn* def, Number address, Number* result);
    bool eval_sum_xor(Number* result, Number (*combiner)(Number, Number));

    // Names, strings and memory types (names.cpp).
    bool parse_name(String& out);
    bool parse_string(String& out);
    bool parse_printable_string(String& out);
    // length: the buffer's capacity on entry, the bytes stored on success.
    bool read_byte_string(unsigned char* buffer, std::uint32_t* length);
    bool parse_byte_string(unsigned char* buffer, std::uint32_t* length);
    bool parse_memory_type(std::uint8_t* type, BitRange* range, std::uint32_t* attributes);
    // range->top is the limit; ms and ls are set.
    bool parse_bit_range(BitRange* range);
    // Always gives an address: nosym's value or all ones for an unknown name.
    void symbol_address(const char* name, Number* result);

    Sym current;
    std::string include_path;  // ";"-separated directories searched by include
    Number alignments[alignment_count];
    // The evaluation context, set only while an evaluation runs.
    Number* dot = nullptr;
    Defn* def_context = nullptr;
    Number base = 0;

private:
    bool eval_binary(Number* result, bool (Parser::*next)(Number*), const TokenSet& operators);
    bool eval_name(Number* result);
    bool eval_valof(Number* result);
    bool eval_offsetof(Number* result);
    bool eval_map_value(Number* result);
    bool eval_memory_reference(Number* result);
    bool eval_memory_search(Number* result);
    bool eval_strlen(Number* result);
    bool eval_symbol_part(Number* result);
    void skip_separator();
    bool scan_interrupted();
    bool evaluate_detached(Number* result);

    void bad_macro_expansion(Macro* macro);
    void release_macro(Macro* macro);

    // Macros this parser set busy whose expansion has not ended yet; they are
    // released when an expansion fails or the parser goes away.
    std::vector<Macro*> expanding;
    class MacroReplay;
    long long expanded_tokens = 0;
};

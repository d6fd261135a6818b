// Syntax tree of a pattern: the parser's output and the automaton
// builder's input.
#pragma once

#include <cstdint>
#include <string>

enum EreOp : std::uint8_t {
  ere_op_empty = 0,
  ere_op_char = 1,
  ere_op_not_char = 2,
  ere_op_string = 3,
  ere_op_set = 4,
  ere_op_word = 5,
  ere_op_nonword = 6,
  ere_op_any = 7,
  ere_op_optional = 8,
  ere_op_plus = 9,
  ere_op_star = 10,
  ere_op_repeat = 11,
  ere_op_alternation = 12,
  ere_op_concatenation = 13,
  ere_op_group = 14,
  ere_op_start_of_text = 15,
  ere_op_end_of_text = 16,
  ere_op_start_of_word = 17,
  ere_op_end_of_word = 18,
  ere_op_inside_word = 19,
  ere_op_word_boundary = 20,
  ere_op_backref = 21,
};

// The zero-width tests: ^, $, \<, \>, \B and \y.
inline bool ere_is_assertion(std::uint8_t op) {
  return op >= ere_op_start_of_text && op <= ere_op_word_boundary;
}

// String data: first byte the length n (2-254), then the n characters.
// Set: 32 bytes, bit of c in byte c / 8 under mask 0x80 >> (c % 8); NUL clear.
constexpr int ere_set_bytes = 32;
constexpr int ere_max_string = 254;
constexpr unsigned ere_no_maximum = 0xffffffffu;

struct EreNode {
  std::uint8_t op;
  union {
    int character;          // char, not-char
    unsigned char* string;  // string
    unsigned char* set;     // set
    struct EreNode* child;  // ?, +, *, group; left of alternation, concatenation
    unsigned minimum;       // counted repetition
    int group_index;        // back-reference, 0-8
  } first;
  union {
    struct EreNode* right;  // alternation, concatenation
    unsigned maximum;       // counted repetition
  } second;
  struct EreNode* third;    // counted repetition's child
};

inline bool ere_set_has(const unsigned char* set, unsigned c) {
  return (set[c >> 3] & (0x80u >> (c & 7))) != 0;
}
inline void ere_set_add(unsigned char* set, unsigned c) { set[c >> 3] |= (0x80u >> (c & 7)); }

// Letters, digits and underscore; never NUL nor codes above 127.
inline bool ere_is_word_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The one shared empty node.
EreNode* ere_empty_node();

// Parses from *pattern; *end gets the position where the parse stopped
// (the NUL, or a ')' left over). Null with *error on failure.
EreNode* ere_parse_alternation(const char* pattern, const char** end, int flags, int* error);

int ere_tree_has_backref(const EreNode* node);
int ere_tree_has_any_backref(const EreNode* node);  // also inside groups
EreNode* ere_unwrap_groups(EreNode* node);
int ere_count_groups(const EreNode* tree);
int ere_tree_min_length(const EreNode* tree);
void ere_free_tree(EreNode* tree);

// Compact one-line dump for tests and debugging, e.g. cat("ab",star('c')).
std::string ere_dump_tree(const EreNode* tree);

// Tokenizer and recursive-descent parser of patterns, the tree utilities
// that compiling needs, and the error texts.
#include "regex/tree.h"

#include <cstdlib>
#include <cstring>

#include "regex/ere.h"

namespace {

// The single node that stands for every empty pattern part, so an empty branch costs no allocation
// and cannot fail. It may hang in several trees at once, so it must not be changed, and
// ere_free_tree recognises it by address and leaves it alone.
EreNode shared_empty_node = {ere_op_empty, {0}, {nullptr}, nullptr};

enum TokenKind {
  tk_end,
  tk_char,      // value: the character (0 for an escape of NUL)
  tk_not_char,  // value: the excluded character
  tk_string,    // text, length: a literal run less its last character
  tk_backref,   // value: 0-8
  tk_any,
  tk_open_bracket,
  tk_open_paren,
  tk_close_paren,
  tk_bar,
  tk_star,
  tk_plus,
  tk_question,
  tk_open_brace,
  tk_close_brace,
  tk_close_bracket,
  tk_start_of_text,
  tk_end_of_text,
  tk_start_of_word,
  tk_end_of_word,
  tk_word_boundary,
  tk_inside_word,
  tk_word,
  tk_nonword,
};

// A token is not stored between steps: the parser holds only a position, peeks by calling
// ere_token there, and consumes by moving that position to next. The text pointer leads into the
// pattern itself and owns nothing.
struct Token {
  TokenKind kind;
  int value;
  const char* text;  // string tokens
  int length;
  const char* next;  // position after the token
};

// A string token is one shorter than its run, so its length is at most 254 and fits the single
// length byte that ere_parse_atom puts in front of the characters.
constexpr int max_literal_run = 255;
// Repetition counts saturate here; anything near it is too complex anyway.
constexpr unsigned max_count_value = 0x3fffffffu;

// The test for 0 is needed because strchr also finds the terminator of its list, which would make
// NUL a special character.
bool is_special(unsigned char c) {
  return c != 0 && std::strchr("\\.[](){}?+*|^$<>~", c) != nullptr;
}

// Folds ASCII letters only, independent of locale. The parser applies it to characters as they
// enter the tree, so with ere_ignore_case the literals in nodes are lower case.
unsigned char fold(unsigned char c, int flags) {
  if ((flags & ere_ignore_case) && c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  return c;
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Value of a character escape whose backslash is at p[-1]; *next after it.
// Escapes that denote no character (\w, \<, \1 ...) give the escaped
// character itself: this is how sets and ~ read them.
int escape_value(const char* p, const char** next) {
  unsigned char c = static_cast<unsigned char>(*p);
  *next = p + 1;
  switch (c) {
    case 'b': return 8;
    case 'e': return 27;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'x': {
      // One or two hex digits are taken: \x41 gives 65, \x4g gives 4 and leaves the g, and \xg
      // gives a plain x with the g still unread. The second digit is looked at only after a valid
      // first one, so the read never passes the terminator.
      int h = hex_value(static_cast<unsigned char>(p[1]));
      if (h < 0) return 'x';
      int l = hex_value(static_cast<unsigned char>(p[2]));
      if (l < 0) {
        *next = p + 2;
        return h;
      }
      *next = p + 3;
      return h * 16 + l;
    }
    default: return c;
  }
}

// token := literal-run | escape | '~' char | special | char
Token ere_token(const char* p) {
  Token t{tk_char, 0, nullptr, 0, p + 1};
  unsigned char c = static_cast<unsigned char>(*p);
  if (c == 0) {
    t.kind = tk_end;
    // The end token does not advance, so the position can never move beyond the terminator.
    t.next = p;
    return t;
  }
  if (!is_special(c)) {
    int run = 0;
    while (run < max_literal_run && p[run] != 0 && !is_special(static_cast<unsigned char>(p[run]))) ++run;
    // The last character of a run is held back because a following operator binds to it alone:
    // abcd* becomes the string abc, then d, then the star. Runs of one or two come out as single
    // characters, as a string would gain nothing there.
    if (run >= 3) {
      t.kind = tk_string;
      t.text = p;
      t.length = run - 1;
      t.next = p + run - 1;
      return t;
    }
    t.value = c;
    return t;
  }
  switch (c) {
    case '.': t.kind = tk_any; return t;
    case '[': t.kind = tk_open_bracket; return t;
    case ']': t.kind = tk_close_bracket; return t;
    case '(': t.kind = tk_open_paren; return t;
    case ')': t.kind = tk_close_paren; return t;
    case '{': t.kind = tk_open_brace; return t;
    case '}': t.kind = tk_close_brace; return t;
    case '?': t.kind = tk_question; return t;
    case '+': t.kind = tk_plus; return t;
    case '*': t.kind = tk_star; return t;
    case '|': t.kind = tk_bar; return t;
    case '^': t.kind = tk_start_of_text; return t;
    case '$': t.kind = tk_end_of_text; return t;
    // Unescaped, these two stand for themselves. They count as special only so that they end a
    // literal run, which makes a<b three character tokens.
    case '<':
    case '>': t.value = c; return t;
    case '~':
      // With nothing after it to exclude, ~ is an ordinary character.
      if (p[1] == 0) {
        t.value = '~';
        return t;
      }
      t.kind = tk_not_char;
      if (p[1] == '\\' && p[2] != 0) {
        t.value = escape_value(p + 2, &t.next);
      } else {
        // A lone backslash after ~ at the very end excludes the backslash.
        t.value = static_cast<unsigned char>(p[1]);
        t.next = p + 2;
      }
      return t;
    default: break;  // backslash
  }
  unsigned char e = static_cast<unsigned char>(p[1]);
  t.next = p + 2;
  switch (e) {
    // A lone backslash at the end of the pattern reads as the end. As the parser does not step
    // over an end token, its final position then stays on the backslash instead of on the
    // terminator.
    case 0: t.kind = tk_end; t.next = p + 1; return t;
    case '`': t.kind = tk_start_of_text; return t;
    case '\'': t.kind = tk_end_of_text; return t;
    case '<': t.kind = tk_start_of_word; return t;
    case '>': t.kind = tk_end_of_word; return t;
    case 'y': t.kind = tk_word_boundary; return t;
    case 'B': t.kind = tk_inside_word; return t;
    case 'w': t.kind = tk_word; return t;
    case 'W': t.kind = tk_nonword; return t;
    default: break;
  }
  // The stored index counts from zero, so \1 gives 0 and \9 gives 8. \0 is no back-reference and
  // falls through to escape_value, which returns the digit itself.
  if (e >= '1' && e <= '9') {
    t.kind = tk_backref;
    t.value = e - '1';
    return t;
  }
  t.value = escape_value(p + 1, &t.next);
  return t;
}

// The node comes zeroed, so children and counts not yet filled in are null or 0. *error is written
// only on failure, and a successful call leaves an earlier value in place.
EreNode* new_node(std::uint8_t op, int* error) {
  EreNode* n = static_cast<EreNode*>(std::calloc(1, sizeof(EreNode)));
  if (!n) *error = ere_error_memory;
  else n->op = op;
  return n;
}

// Takes ownership of both subtrees, even on failure, when it frees them. Callers must therefore
// not free either one after a null result.
EreNode* new_pair(std::uint8_t op, EreNode* left, EreNode* right, int* error) {
  EreNode* n = new_node(op, error);
  if (!n) {
    ere_free_tree(left);
    ere_free_tree(right);
    return nullptr;
  }
  n->first.child = left;
  n->second.right = right;
  return n;
}

// The bitmap is a separate block owned by the node and starts with no members. A set left like
// this matches no character, which ere_parse_atom relies on for NUL.
EreNode* new_set_node(int* error) {
  EreNode* n = new_node(ere_op_set, error);
  if (!n) return nullptr;
  n->first.set = static_cast<unsigned char*>(std::calloc(ere_set_bytes, 1));
  if (!n->first.set) {
    std::free(n);
    *error = ere_error_memory;
    return nullptr;
  }
  return n;
}

// The class number is the position of the name in class_names, so the cases here and that list
// must keep the same order. Membership is decided by ASCII ranges, not by the locale, and bytes
// above 127 belong to no class.
bool is_class_member(int cls, unsigned c) {
  bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
  switch (cls) {
    case 0: return upper || lower || digit;
    case 1: return upper || lower;
    case 2: return c == ' ' || c == '\t';
    case 3: return c < 32 || c == 127;
    case 4: return digit;
    case 5: return lower;
    case 6: return c >= 32 && c <= 126;
    case 7: return c > 32 && c <= 126 && !upper && !lower && !digit;
    case 8: return c == ' ' || (c >= '\t' && c <= '\r');
    case 9: return upper;
    case 10: return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    default: return false;
  }
}

const char* const class_names[] = {"alnum", "alpha", "blank", "cntrl", "digit", "lower",
                                   "print", "punct", "space", "upper", "xdigit"};

// set := '[' ['^'] {char | char '-' char | '[:' name ':]'} ']'
// Entered after the '['; *p gets the position after the ']'.
EreNode* ere_parse_set(const char** p, int flags, int* error) {
  const char* s = *p;
  bool negated = false;
  if (*s == '^') {
    negated = true;
    ++s;
  }
  EreNode* node = new_set_node(error);
  if (!node) return nullptr;
  unsigned char* set = node->first.set;
  // Holds the character a following '-' would extend from, or -1 when there is none, as at the
  // start of the set or after a named class.
  int range_start = -1;
  for (;;) {
    unsigned char c = static_cast<unsigned char>(*s);
    if (c == 0) {
      *error = ere_error_unfinished_set;
      break;
    }
    if (c == ']') {
      ++s;
      if (negated) {
        for (int i = 0; i < ere_set_bytes; ++i) set[i] = static_cast<unsigned char>(~set[i]);
      }
      // Has to come after the negation, which would otherwise turn this bit back on. It also
      // applies to sets that are not negated.
      set[0] &= 0x7f;
      *p = s;
      return node;
    }
    if (c == '[' && (s[1] == '.' || s[1] == '=')) {
      *error = s[1] == '.' ? ere_error_collating : ere_error_equivalence;
      break;
    }
    if (c == '[' && s[1] == ':') {
      const char* name = s + 2;
      int cls = -1;
      for (int i = 0; i < 11; ++i) {
        size_t len = std::strlen(class_names[i]);
        // The closing ':]' is part of the comparison, so a longer name that merely begins with a
        // known one is rejected. The checks run left to right and stop at the first mismatch,
        // which keeps them inside the pattern.
        if (std::strncmp(name, class_names[i], len) == 0 && name[len] == ':' && name[len + 1] == ']') {
          cls = i;
          s = name + len + 2;
          break;
        }
      }
      if (cls < 0) {
        *error = ere_error_bad_class;
        break;
      }
      for (unsigned ch = 0; ch < 256; ++ch) {
        if (is_class_member(cls, ch)) ere_set_add(set, ch);
      }
      // A class has no last character to extend from, so [[:digit:]-z] is reported as an
      // unexpected range.
      range_start = -1;
      continue;
    }
    if (c == '-') {
      // A '-' with no start before it is an error, not a literal: a hyphen as a member is written
      // \-.
      if (range_start < 0) {
        *error = ere_error_unexpected_range;
        break;
      }
      ++s;
      unsigned char e = static_cast<unsigned char>(*s);
      // A range needs a real end character. [a-] is an error, as is a range that runs into the
      // terminator, a final lone backslash or a named class.
      if (e == 0 || e == ']' || (e == '\\' && s[1] == 0) || (e == '[' && s[1] == ':')) {
        *error = ere_error_unfinished_range;
        break;
      }
      int end;
      if (e == '\\') end = escape_value(s + 1, &s);
      else if (e == '[' && (s[1] == '.' || s[1] == '=')) {
        *error = s[1] == '.' ? ere_error_collating : ere_error_equivalence;
        break;
      } else {
        end = e;
        ++s;
      }
      end = fold(static_cast<unsigned char>(end), flags);
      // The start was added when it was read, so a-d adds only b, c and d here. The counter is an
      // int, so a range ending at 255 still terminates.
      for (int ch = range_start + 1; ch <= end; ++ch) ere_set_add(set, static_cast<unsigned>(ch));
      // The end may serve as the start of another range: a-c-e first adds up to c, then d and e.
      range_start = end;
      continue;
    }
    int value;
    if (c == '\\') {
      if (s[1] == 0) {
        *error = ere_error_unfinished_set;
        break;
      }
      value = escape_value(s + 1, &s);
    } else {
      value = c;
      ++s;
    }
    value = fold(static_cast<unsigned char>(value), flags);
    ere_set_add(set, static_cast<unsigned>(value));
    range_start = value;
  }
  ere_free_tree(node);
  return nullptr;
}

EreNode* parse_alternation(const char** p, int flags, int* error);

// Decimal count of a repetition, saturating.
bool read_count(const char** p, unsigned* value) {
  const char* s = *p;
  if (*s < '0' || *s > '9') return false;
  unsigned long long v = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + static_cast<unsigned>(*s - '0');
    // Clamping after each digit keeps v small enough that the next multiplication by ten cannot
    // overflow, whatever the length of the number.
    if (v > max_count_value) v = max_count_value;
    ++s;
  }
  *value = static_cast<unsigned>(v);
  *p = s;
  return true;
}

EreNode* simple_node(std::uint8_t op, int* error) { return new_node(op, error); }

// atom := char | string | '~' char | '.' | set | '(' alternation ')' | anchor
//       | '\w' | '\W' | '\' digit | (nothing, before the end, '|' or ')')
EreNode* ere_parse_atom(const char** p, int flags, int* error) {
  Token t = ere_token(*p);
  switch (t.kind) {
    case tk_end:
    case tk_bar:
    case tk_close_paren: return ere_empty_node();
    case tk_star: *error = ere_error_unexpected_star; return nullptr;
    case tk_plus: *error = ere_error_unexpected_plus; return nullptr;
    case tk_question: *error = ere_error_unexpected_question; return nullptr;
    case tk_open_brace: *error = ere_error_unexpected_open_brace; return nullptr;
    case tk_close_brace: *error = ere_error_unexpected_close_brace; return nullptr;
    case tk_close_bracket: *error = ere_error_unexpected_close_bracket; return nullptr;
    default: break;
  }
  *p = t.next;
  EreNode* n = nullptr;
  switch (t.kind) {
    case tk_string: {
      n = new_node(ere_op_string, error);
      if (!n) return nullptr;
      unsigned char* data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(t.length) + 1));
      if (!data) {
        std::free(n);
        *error = ere_error_memory;
        return nullptr;
      }
      // The block holds the length in its first byte and then the characters, with no terminator:
      // the token for abc stores 2, a, b. ere_free_tree releases it together with the node.
      data[0] = static_cast<unsigned char>(t.length);
      for (int i = 0; i < t.length; ++i) data[i + 1] = fold(static_cast<unsigned char>(t.text[i]), flags);
      n->first.string = data;
      return n;
    }
    case tk_not_char:
      n = new_node(ere_op_not_char, error);
      if (n) n->first.character = fold(static_cast<unsigned char>(t.value), flags);
      return n;
    case tk_open_paren: {
      EreNode* inner = parse_alternation(p, flags, error);
      if (!inner) return nullptr;
      // Without a back-reference at this level, nothing can refer to the groups nested directly in
      // this one, so they are dissolved: ((a)b) becomes grp(cat('a','b')). In ((a)\1) the inner
      // group stays, since \1 reads it.
      if (!ere_tree_has_backref(inner)) inner = ere_unwrap_groups(inner);
      // The inner alternation stops only at ')' or at the end of the pattern, so anything but ')'
      // here means the group was never closed.
      if (**p != ')') {
        ere_free_tree(inner);
        *error = ere_error_unfinished_group;
        return nullptr;
      }
      ++*p;
      n = new_node(ere_op_group, error);
      if (!n) {
        ere_free_tree(inner);
        return nullptr;
      }
      n->first.child = inner;
      return n;
    }
    case tk_open_bracket: return ere_parse_set(p, flags, error);
    case tk_any: return simple_node(ere_op_any, error);
    case tk_word: return simple_node(ere_op_word, error);
    case tk_nonword: return simple_node(ere_op_nonword, error);
    case tk_start_of_text: return simple_node(ere_op_start_of_text, error);
    case tk_end_of_text: return simple_node(ere_op_end_of_text, error);
    case tk_start_of_word: return simple_node(ere_op_start_of_word, error);
    case tk_end_of_word: return simple_node(ere_op_end_of_word, error);
    case tk_inside_word: return simple_node(ere_op_inside_word, error);
    case tk_word_boundary: return simple_node(ere_op_word_boundary, error);
    case tk_backref:
      n = new_node(ere_op_backref, error);
      if (n) n->first.group_index = t.value;
      return n;
    default: break;
  }
  // A character; NUL (from \x0) can occur in no text, so it becomes the
  // empty set, which never matches, rather than a step past the terminator.
  if (t.value == 0) return new_set_node(error);
  n = new_node(ere_op_char, error);
  if (n) n->first.character = fold(static_cast<unsigned char>(t.value), flags);
  return n;
}

// piece := atom {'*' | '+' | '?' | '{' m [',' [n]] '}'}
EreNode* ere_parse_piece(const char** p, int flags, int* error) {
  EreNode* node = ere_parse_atom(p, flags, error);
  if (!node) return nullptr;
  for (;;) {
    Token t = ere_token(*p);
    std::uint8_t op;
    if (t.kind == tk_star) op = ere_op_star;
    else if (t.kind == tk_plus) op = ere_op_plus;
    else if (t.kind == tk_question) op = ere_op_optional;
    else if (t.kind == tk_open_brace) op = ere_op_repeat;
    else return node;
    const char* s = t.next;
    unsigned minimum = 0, maximum = 0;
    if (op == ere_op_repeat) {
      // {2} sets both limits to 2, {2,} has no maximum and {2,5} has both, while {,5} fails for
      // its missing minimum. {0} is accepted.
      int err = 0;
      if (!read_count(&s, &minimum)) {
        err = ere_error_bad_minimum;
      } else if (*s == '}') {
        maximum = minimum;
      } else if (*s == ',') {
        ++s;
        if (*s == '}') maximum = ere_no_maximum;
        else if (!read_count(&s, &maximum)) err = ere_error_bad_maximum;
      }
      // Comes before the comparison of the limits because text such as {2x} leaves maximum at 0,
      // which would otherwise be reported as a bad count and not as an unfinished one.
      if (!err && *s != '}') err = ere_error_unfinished_count;
      if (!err && maximum < minimum) err = ere_error_bad_count;
      if (err) {
        ere_free_tree(node);
        *error = err;
        return nullptr;
      }
      ++s;
    }
    EreNode* outer = new_node(op, error);
    if (!outer) {
      ere_free_tree(node);
      return nullptr;
    }
    // The two counts occupy first and second, so the repeated subtree goes to third. This is why
    // the functions that walk a tree treat ere_op_repeat apart from the other operators with one
    // child.
    if (op == ere_op_repeat) {
      outer->first.minimum = minimum;
      outer->second.maximum = maximum;
      outer->third = node;
    } else {
      outer->first.child = node;
    }
    node = outer;
    *p = s;
  }
}

bool ends_branch(TokenKind k) { return k == tk_end || k == tk_bar || k == tk_close_paren; }

// branch := piece {piece}
EreNode* ere_parse_branch(const char** p, int flags, int* error) {
  EreNode* node = ere_parse_piece(p, flags, error);
  if (!node) return nullptr;
  while (!ends_branch(ere_token(*p).kind)) {
    EreNode* next = ere_parse_piece(p, flags, error);
    if (!next) {
      ere_free_tree(node);
      return nullptr;
    }
    node = new_pair(ere_op_concatenation, node, next, error);
    if (!node) return nullptr;
  }
  return node;
}

// alternation := branch {'|' branch}
EreNode* parse_alternation(const char** p, int flags, int* error) {
  EreNode* node = ere_parse_branch(p, flags, error);
  if (!node) return nullptr;
  for (;;) {
    Token t = ere_token(*p);
    if (t.kind != tk_bar) return node;
    *p = t.next;
    EreNode* next = ere_parse_branch(p, flags, error);
    if (!next) {
      ere_free_tree(node);
      return nullptr;
    }
    node = new_pair(ere_op_alternation, node, next, error);
    if (!node) return nullptr;
  }
}

bool has_two_children(std::uint8_t op) { return op == ere_op_alternation || op == ere_op_concatenation; }
bool has_one_child(std::uint8_t op) {
  return op == ere_op_optional || op == ere_op_plus || op == ere_op_star || op == ere_op_group;
}

// Writes the tree in prefix form, so that grouping and nesting are explicit: a{2,5} gives
// rep2,5('a') and a{2,} gives rep2,('a').
void dump(const EreNode* n, std::string& out) {
  auto put_char = [&out](unsigned c) {
    static const char hex[] = "0123456789abcdef";
    // Besides unprintable characters, this escapes those that delimit the output, so a quote, ']'
    // or '-' standing bare in a dump is always syntax.
    if (c < 32 || c > 126 || c == '\\' || c == '\'' || c == '"' || c == ']' || c == '-') {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  };
  auto unary = [&](const char* name, const EreNode* child) {
    out += name;
    out += '(';
    dump(child, out);
    out += ')';
  };
  switch (n->op) {
    case ere_op_empty: out += "E"; return;
    case ere_op_char: out += '\''; put_char(static_cast<unsigned>(n->first.character)); out += '\''; return;
    case ere_op_not_char: out += "~'"; put_char(static_cast<unsigned>(n->first.character)); out += '\''; return;
    case ere_op_string:
      out += '"';
      for (int i = 1; i <= n->first.string[0]; ++i) put_char(n->first.string[i]);
      out += '"';
      return;
    case ere_op_set: {
      out += '[';
      for (unsigned c = 0; c < 256; ++c) {
        if (!ere_set_has(n->first.set, c)) continue;
        // Extends e to the last of a run of consecutive members. Two neighbours are written as ab,
        // three or more as a-c, and the outer loop resumes behind the run.
        unsigned e = c;
        while (e + 1 < 256 && ere_set_has(n->first.set, e + 1)) ++e;
        put_char(c);
        if (e > c) {
          if (e > c + 1) out += '-';
          put_char(e);
        }
        c = e;
      }
      out += ']';
      return;
    }
    case ere_op_word: out += "\\w"; return;
    case ere_op_nonword: out += "\\W"; return;
    case ere_op_any: out += "."; return;
    case ere_op_optional: unary("opt", n->first.child); return;
    case ere_op_plus: unary("plus", n->first.child); return;
    case ere_op_star: unary("star", n->first.child); return;
    case ere_op_group: unary("grp", n->first.child); return;
    case ere_op_repeat:
      out += "rep";
      out += std::to_string(n->first.minimum);
      out += ',';
      if (n->second.maximum != ere_no_maximum) out += std::to_string(n->second.maximum);
      unary("", n->third);
      return;
    case ere_op_alternation:
    case ere_op_concatenation:
      out += n->op == ere_op_alternation ? "alt(" : "cat(";
      dump(n->first.child, out);
      out += ',';
      dump(n->second.right, out);
      out += ')';
      return;
    case ere_op_start_of_text: out += "^"; return;
    case ere_op_end_of_text: out += "$"; return;
    case ere_op_start_of_word: out += "\\<"; return;
    case ere_op_end_of_word: out += "\\>"; return;
    case ere_op_inside_word: out += "\\B"; return;
    case ere_op_word_boundary: out += "\\y"; return;
    case ere_op_backref:
      out += '\\';
      out += std::to_string(n->first.group_index + 1);
      return;
    default: out += "?"; return;
  }
}

}  // namespace

EreNode* ere_empty_node() { return &shared_empty_node; }

// A tree with *error 0 does not mean that the whole pattern was read: a)b yields the tree for a,
// with *end at the ')'. The caller has to check where *end stopped. On failure the result is null,
// partial trees are already freed, and the caller owns a returned tree.
EreNode* ere_parse_alternation(const char* pattern, const char** end, int flags, int* error) {
  *error = 0;
  const char* p = pattern;
  EreNode* tree = parse_alternation(&p, flags, error);
  *end = p;
  return tree;
}

// Does not look inside groups, as a back-reference there belongs to the group's own level. For
// (\1)a it returns 0, where ere_tree_has_any_backref returns 1.
int ere_tree_has_backref(const EreNode* n) {
  if (n->op == ere_op_backref) return 1;
  if (has_two_children(n->op)) return ere_tree_has_backref(n->first.child) || ere_tree_has_backref(n->second.right);
  if (n->op == ere_op_repeat) return ere_tree_has_backref(n->third);
  if (has_one_child(n->op) && n->op != ere_op_group) return ere_tree_has_backref(n->first.child);
  return 0;
}

// Differs from the function above only in descending into groups, so it finds a back-reference at
// any depth.
int ere_tree_has_any_backref(const EreNode* n) {
  if (n->op == ere_op_backref) return 1;
  if (has_two_children(n->op))
    return ere_tree_has_any_backref(n->first.child) || ere_tree_has_any_backref(n->second.right);
  if (n->op == ere_op_repeat) return ere_tree_has_any_backref(n->third);
  if (has_one_child(n->op)) return ere_tree_has_any_backref(n->first.child);
  return 0;
}

// A group is dropped only when its content reads no capture of its own
// level: otherwise the content's back-references would move to the outer
// level and count the outer level's groups instead of their own.
EreNode* ere_unwrap_groups(EreNode* n) {
  if (n->op == ere_op_group) {
    if (ere_tree_has_backref(n->first.child)) return n;
    EreNode* child = n->first.child;
    std::free(n);
    // The child need not be walked: ere_parse_atom already unwrapped the content of a group
    // without back-references of its own when it built the group.
    return child;
  }
  if (has_two_children(n->op)) {
    n->first.child = ere_unwrap_groups(n->first.child);
    n->second.right = ere_unwrap_groups(n->second.right);
  } else if (n->op == ere_op_repeat) {
    n->third = ere_unwrap_groups(n->third);
  } else if (has_one_child(n->op)) {
    n->first.child = ere_unwrap_groups(n->first.child);
  }
  return n;
}

// Counts the group nodes present in the tree at every depth, so groups already dissolved are not
// included. A repeated group counts once: (a){3} gives 1.
int ere_count_groups(const EreNode* n) {
  int own = n->op == ere_op_group ? 1 : 0;
  if (has_two_children(n->op)) return ere_count_groups(n->first.child) + ere_count_groups(n->second.right);
  if (n->op == ere_op_repeat) return ere_count_groups(n->third);
  if (has_one_child(n->op)) return own + ere_count_groups(n->first.child);
  return 0;
}

namespace {
// The largest value that fits the int returned by ere_tree_min_length. Clamping every sum and
// product to it also keeps the 64-bit arithmetic below from overflowing.
constexpr unsigned min_length_cap = 0x7fffffffu;
unsigned saturate(unsigned long long v) { return v > min_length_cap ? min_length_cap : static_cast<unsigned>(v); }

// Computes a lower bound from the leaves up: (abc){4} gives (2 + 1) * 4 = 12, and abc|d gives 1.
// Operators that may match nothing, anchors and the empty node count 0, and so does a
// back-reference, whose length the tree does not tell.
unsigned min_length(const EreNode* n) {
  switch (n->op) {
    case ere_op_char:
    case ere_op_not_char:
    case ere_op_set:
    case ere_op_word:
    case ere_op_nonword:
    case ere_op_any: return 1;
    case ere_op_string: return n->first.string[0];
    case ere_op_plus:
    case ere_op_group: return min_length(n->first.child);
    case ere_op_repeat: return saturate(static_cast<unsigned long long>(min_length(n->third)) * n->first.minimum);
    case ere_op_alternation: {
      unsigned a = min_length(n->first.child), b = min_length(n->second.right);
      return a < b ? a : b;
    }
    case ere_op_concatenation:
      return saturate(static_cast<unsigned long long>(min_length(n->first.child)) + min_length(n->second.right));
    default: return 0;
  }
}
}  // namespace

int ere_tree_min_length(const EreNode* tree) { return static_cast<int>(min_length(tree)); }

// Accepts null and the shared empty node, so error paths can pass whatever they hold. Children and
// owned buffers go before the node that points to them. A new node kind that owns memory needs its
// own branch here, or that memory leaks.
void ere_free_tree(EreNode* n) {
  if (!n || n == &shared_empty_node) return;
  if (has_two_children(n->op)) {
    ere_free_tree(n->first.child);
    ere_free_tree(n->second.right);
  } else if (n->op == ere_op_repeat) {
    ere_free_tree(n->third);
  } else if (has_one_child(n->op)) {
    ere_free_tree(n->first.child);
  } else if (n->op == ere_op_string) {
    std::free(n->first.string);
  } else if (n->op == ere_op_set) {
    std::free(n->first.set);
  }
  std::free(n);
}

std::string ere_dump_tree(const EreNode* tree) {
  std::string out;
  if (tree) dump(tree, out);
  return out;
}

// The texts are indexed by error code, so their order has to follow the ere_error_ constants, and
// the upper bound in the check below has to grow with the list. Code 0 and unknown codes give
// null. The strings are static and must not be freed.
const char* ere_error_text(int error) {
  static const char* const texts[] = {
      nullptr,
      "out of memory",
      "unfinished sub-expression",
      "unexpected range specifier '-'",
      "unfinished range specification",
      "unfinished character class",
      "unexpected ']'",
      "unexpected ')'",
      "unexpected '?'",
      "unexpected '+'",
      "unexpected '*'",
      "unexpected '{'",
      "unexpected '}'",
      "bad minimum in counted repetition",
      "bad maximum in counted repetition",
      "unfinished counted repetition",
      "bad counted repetition",
      "too many sub-expressions",
      "too complex",
      "POSIX collating symbols not supported",
      "POSIX equivalence classes not supported",
      "bad POSIX character class",
      "bad '\\' in substitution string",
      "bad backreference in substitution string",
      "substituted string is too long",
  };
  if (error < 1 || error > 24) return nullptr;
  return texts[error];
}

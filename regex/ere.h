// Extended regular expressions: compiling a pattern and searching
// NUL-terminated texts with it (and, for a yes or no, texts of a given
// length). The engine stands alone; it uses nothing else of zj.
#pragma once

struct EreProgram;  // opaque: syntax tree, automaton and matcher caches

// The groups that closed at the top level of the pattern, in closing order.
constexpr int ere_max_captures = 9;
struct EreCapture {
  int start;   // offset of the group's first character from the text start
  int length;
};
struct EreCaptures {
  int count;  // groups recorded, at most ere_max_captures
  EreCapture pairs[ere_max_captures];
};

// Compile flags.
constexpr int ere_ignore_case = 1;  // pattern letters become lower case

// Match flags.
constexpr int ere_prefer_shortest = 1;  // else the longest end is preferred
constexpr int ere_stop_at_accept = 2;   // a path ends at its first accepting state
// For ere_contains only: the text's A to Z are read as a to z, so a pattern
// compiled with ere_ignore_case answers as on a lowered copy of the text.
constexpr int ere_fold_case = 4;

// Error numbers 1-24; ere_error_text gives their messages.
enum EreError {
  ere_error_none = 0,
  ere_error_memory = 1,
  ere_error_unfinished_group = 2,
  ere_error_unexpected_range = 3,
  ere_error_unfinished_range = 4,
  ere_error_unfinished_set = 5,
  ere_error_unexpected_close_bracket = 6,
  ere_error_unexpected_close_paren = 7,
  ere_error_unexpected_question = 8,
  ere_error_unexpected_plus = 9,
  ere_error_unexpected_star = 10,
  ere_error_unexpected_open_brace = 11,
  ere_error_unexpected_close_brace = 12,
  ere_error_bad_minimum = 13,
  ere_error_bad_maximum = 14,
  ere_error_unfinished_count = 15,
  ere_error_bad_count = 16,
  ere_error_too_many_groups = 17,
  ere_error_too_complex = 18,
  ere_error_collating = 19,
  ere_error_equivalence = 20,
  ere_error_bad_class = 21,
  ere_error_template_backslash = 22,
  ere_error_template_backref = 23,
  ere_error_substitution_too_long = 24,
};

// Null with *error set on failure.
EreProgram* ere_compile(const char* pattern, int compile_flags, int* error);

// Leftmost match in the text from start_offset (0 <= start_offset <=
// strlen(text)); the end chosen among those reachable from that start is the
// longest or the shortest by the match flags. Returns 1 found, 0 none.
// Searches without captures and without back-references in the pattern run
// in time linear in the text.
int ere_search(EreProgram* program, int match_flags, const char* text, int start_offset,
               int* match_start, int* match_length, EreCaptures* captures);

// A long walk can be broken off: every ere_poll_steps of its steps it asks
// poll, and when that answers nonzero the search gives up and answers none
// (0, or -1 from ere_match_at); ere_interrupted then answers 1 until the
// next search. Without a poll (the default) a walk runs to its end.
constexpr long long ere_poll_steps = 1 << 14;
void ere_set_poll(int (*poll)());
int ere_interrupted();

// Whether ere_search would find a match in the text from start_offset, for
// callers that need only yes or no (a line test): one forward scan, stopping
// at the first place a match ends. The match flags other than ere_fold_case
// cannot change the answer.
int ere_contains(EreProgram* program, int match_flags, const char* text, int start_offset);

// ere_contains from offset 0 on a text of `length` bytes (length >= 0) that
// need not be NUL-terminated: it ends at length, or at a NUL before it. For
// callers that know a line's length, this spares the search for its end.
int ere_contains_n(EreProgram* program, int match_flags, const char* text, int length);

int ere_min_length(const EreProgram* program);
void ere_free(EreProgram* program);

// Message of error 1-24; null for 0 and unknown numbers.
const char* ere_error_text(int error);

// Length of the match that begins exactly at offset, or -1.
int ere_match_at(EreProgram* program, int match_flags, const char* text, int offset,
                 EreCaptures* captures);

// The match (ending at or before end_offset) whose end lies last; ties go to
// the earlier start when the longest end is preferred, to the later one when
// the shortest is.
int ere_search_last(EreProgram* program, int match_flags, const char* text, int end_offset,
                    int* match_start, int* match_length, EreCaptures* captures);

// output = text[0, prefix_length) + expanded template + text from
// prefix_length + match_length; the buffer holds capacity + 1 bytes. In the
// template \1..\9 insert a capture and \c inserts c. Returns 1, or 0 with
// error 22, 23 or 24.
int ere_substitute(const char* text, int prefix_length, int match_length,
                   const EreCaptures* captures, const char* template_text, char* output,
                   int capacity, int* error);

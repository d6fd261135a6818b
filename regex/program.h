// The compiled pattern and the two matchers behind the public entries: the
// backtracking walk of the automaton, which alone handles back-references
// and captures, and the linear matcher, which answers every other search.
#pragma once

#include "regex/automaton.h"
#include "regex/ere.h"
#include "regex/tree.h"

struct EreLinear;
struct EreLookahead;

struct EreProgram {
  EreNode* tree;
  int min_length;
  EreAutomaton* automaton;
  int start;
  int has_backref;     // anywhere in the tree: such patterns need the walk
  EreLinear* linear;   // built on the first search that can use it
  // With back-references: a pattern without them that every text holding
  // a match of this one matches too (null when none could be built), made
  // on first use.
  EreProgram* superset;
  int superset_tried;
  EreLookahead* lookahead;  // the walk's, made on its first run
};

// Backtracking walk: the end offset of the preferred match from start_offset
// with ends at most limit_offset, or -1.
int ere_run_match(EreProgram* program, int match_flags, const char* text, int start_offset, int limit_offset,
                 EreCaptures* captures);
int ere_walk_search(EreProgram* program, int match_flags, const char* text, int start_offset, int* match_start,
                    int* match_length, EreCaptures* captures);
// The walks of one public call share a step budget: ere_walk_begin starts it
// and clears the marks of the last call (interrupted, exhausted), and
// ere_walk_end lets go of the large arrays a long text's walk leaves.
void ere_walk_begin();
void ere_walk_end();
// A search the linear matcher answers clears the interrupted mark alone.
void ere_walk_clear_interrupted();
void ere_lookahead_free(EreLookahead* lookahead);

// Whether the superset of the pattern (the pattern itself when it has no
// back-references) has a match in the text from start_offset, or in its
// first `length` bytes: when it has none, neither has the pattern, and no
// walk is needed. Answering no, it leaves the marks of a walk that found
// nothing (not interrupted, not exhausted). fold_case: read A to Z as a to z.
int ere_superset_admits(EreProgram* program, int fold_case, const char* text, int start_offset);
int ere_superset_admits_n(EreProgram* program, int fold_case, const char* text, int length);

// For tests and fuzzing: a walk that takes more steps than this many gives
// up (ere_walk_exhausted is then set, as it is when the walk's memory runs
// out or it is interrupted). Negative: no limit, the default.
extern long long ere_walk_step_limit;
extern bool ere_walk_exhausted;

// For tests: false keeps the linear matchers built afterwards to the scans
// of 16 bytes even where the processor has wider ones. True by default.
extern bool ere_linear_wide_scans;

// Linear matcher; only for programs without back-references.
EreLinear* ere_linear_new(const EreProgram* program);
void ere_linear_free(EreLinear* linear);
int ere_linear_run(EreProgram* program, int match_flags, const char* text, int start_offset, int limit_offset);
int ere_linear_search(EreProgram* program, int match_flags, const char* text, int start_offset, int* match_start,
                      int* match_length);

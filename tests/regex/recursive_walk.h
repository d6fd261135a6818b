// The walk as a plain recursion over the machine stack: slow on deep texts
// but short enough to check by eye, so the tests hold the engine's own walk
// to it.
#pragma once

#include "regex/program.h"

// As ere_run_match, and ere_walk_search and ere_search_last built on it.
int recursive_run_match(EreProgram* program, int match_flags, const char* text, int start_offset, int limit_offset,
                        EreCaptures* captures);
int recursive_walk_search(EreProgram* program, int match_flags, const char* text, int start_offset,
                          int* match_start, int* match_length, EreCaptures* captures);
int recursive_search_last(EreProgram* program, int match_flags, const char* text, int end_offset, int* match_start,
                          int* match_length, EreCaptures* captures);

// Whether two records hold the same captures as a caller reads them: the
// count and the pairs below it. The pairs past the count hold whatever the
// walk last wrote there, which differs from walk to walk.
bool same_readable_captures(const EreCaptures& a, const EreCaptures& b);

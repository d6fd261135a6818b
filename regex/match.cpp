// Compiling, and the public search entries over the two matchers.
#include <cstdlib>
#include <cstring>

#include "regex/program.h"
#include "regex/superset.h"

namespace {

constexpr int max_groups = 20;

void free_program(EreProgram* p) {
  if (!p) return;
  free_program(p->superset);
  ere_free_tree(p->tree);
  ere_free_automaton(p->automaton);
  ere_linear_free(p->linear);
  ere_lookahead_free(p->lookahead);
  std::free(p);
}

// The automaton of p->tree, with the minimum length and the start state;
// false with *error set when it cannot be had.
bool build_automaton(EreProgram* p, int* error) {
  p->min_length = ere_tree_min_length(p->tree);
  p->has_backref = ere_tree_has_any_backref(p->tree);
  EreAutomaton* first = ere_new_automaton(error);
  if (!first) return false;
  int start = 0, accept = 0;
  if (!ere_build_nfa(p->tree, first, &start, &accept)) {
    *error = ere_error_too_complex;
  } else {
    p->automaton = ere_new_automaton(error);
    if (p->automaton && !ere_remove_epsilons(start, accept, first, p->automaton)) *error = ere_error_too_complex;
  }
  ere_free_automaton(first);
  p->start = start;
  return *error == 0;
}

}  // namespace

EreProgram* ere_compile(const char* pattern, int compile_flags, int* error) {
  *error = 0;
  EreProgram* p = static_cast<EreProgram*>(std::calloc(1, sizeof(EreProgram)));
  if (!p) {
    *error = ere_error_memory;
    return nullptr;
  }
  const char* end = nullptr;
  p->tree = ere_parse_alternation(pattern, &end, compile_flags, error);
  if (!p->tree) {
    free_program(p);
    return nullptr;
  }
  if (*end == ')') *error = ere_error_unexpected_close_paren;
  else if (ere_count_groups(p->tree) > max_groups) *error = ere_error_too_many_groups;
  if (*error) {
    free_program(p);
    return nullptr;
  }
  if (!build_automaton(p, error)) {
    free_program(p);
    return nullptr;
  }
  return p;
}

int ere_min_length(const EreProgram* program) { return program->min_length; }

void ere_free(EreProgram* program) { free_program(program); }

namespace {
bool use_linear(const EreProgram* program, const EreCaptures* captures) {
  return !program->has_backref && !captures;
}

// Nodes a superset's tree may take before further back-references are
// widened to any text. Copies of groups that hold back-references of their
// own can multiply without end, and a tree's automaton has about as many
// states as the tree has nodes, or more, so a tree that reaches this many
// seldom fits: its automaton fails and the second try below, with every
// back-reference any text, is what is kept. The budget bounds the work
// spent before that.
constexpr int superset_nodes = ere_max_states;

// The superset's program, built on first use: with copies of the groups,
// or when its automaton would be too large, with any text for every
// back-reference; null when neither can be built.
EreProgram* superset_of(EreProgram* program) {
  if (!program->has_backref) return program;
  if (program->superset_tried) return program->superset;
  program->superset_tried = 1;
  for (int budget : {superset_nodes, 0}) {
    EreProgram* s = static_cast<EreProgram*>(std::calloc(1, sizeof(EreProgram)));
    if (!s) return nullptr;
    s->tree = ere_superset_tree(program->tree, budget);
    int error = 0;
    if (s->tree && build_automaton(s, &error)) {
      program->superset = s;
      return s;
    }
    free_program(s);
  }
  return nullptr;
}

int superset_verdict(int admits) {
  if (!admits) ere_walk_begin();
  return admits;
}
}  // namespace

int ere_superset_admits(EreProgram* program, int fold_case, const char* text, int start_offset) {
  EreProgram* s = superset_of(program);
  return superset_verdict(!s || ere_contains(s, fold_case ? ere_fold_case : 0, text, start_offset));
}

int ere_superset_admits_n(EreProgram* program, int fold_case, const char* text, int length) {
  EreProgram* s = superset_of(program);
  return superset_verdict(!s || ere_contains_n(s, fold_case ? ere_fold_case : 0, text, length));
}

int ere_search(EreProgram* program, int match_flags, const char* text, int start_offset, int* match_start,
               int* match_length, EreCaptures* captures) {
  if (start_offset < 0) return 0;
  if (use_linear(program, captures)) {
    ere_walk_clear_interrupted();
    return ere_linear_search(program, match_flags, text, start_offset, match_start, match_length);
  }
  if (!ere_superset_admits(program, 0, text, start_offset)) return 0;
  return ere_walk_search(program, match_flags, text, start_offset, match_start, match_length, captures);
}

int ere_match_at(EreProgram* program, int match_flags, const char* text, int offset, EreCaptures* captures) {
  if (offset < 0) return -1;
  int n = offset + static_cast<int>(std::strlen(text + offset));
  int end;
  if (use_linear(program, captures)) {
    ere_walk_clear_interrupted();
    end = ere_linear_run(program, match_flags, text, offset, n);
  } else {
    ere_walk_begin();
    end = ere_run_match(program, match_flags, text, offset, n, captures);
    if (ere_walk_exhausted) end = -1;
    ere_walk_end();
  }
  return end >= 0 ? end - offset : -1;
}

int ere_search_last(EreProgram* program, int match_flags, const char* text, int end_offset, int* match_start,
                    int* match_length, EreCaptures* captures) {
  // Starts beyond the text's end would read past its terminator.
  int n = static_cast<int>(std::strlen(text));
  if (end_offset > n) end_offset = n;
  if (end_offset < 0) return 0;
  bool linear = use_linear(program, captures);
  bool shortest = (match_flags & ere_prefer_shortest) != 0;
  if (linear)
    ere_walk_clear_interrupted();
  else
    ere_walk_begin();
  int kept_start = -1, kept_end = -1;
  EreCaptures own{}, kept_captures{};
  for (int i = 0; i <= end_offset - program->min_length; ++i) {
    int end = linear ? ere_linear_run(program, match_flags, text, i, end_offset)
                     : ere_run_match(program, match_flags, text, i, end_offset, captures ? &own : nullptr);
    if (!linear && ere_walk_exhausted) break;
    if (end < 0) continue;
    if (kept_start < 0 || (shortest ? end >= kept_end : end > kept_end)) {
      kept_start = i;
      kept_end = end;
      if (captures) kept_captures = own;
    }
  }
  if (!linear) {
    ere_walk_end();
    if (ere_walk_exhausted) return 0;
  }
  if (kept_start < 0) return 0;
  *match_start = kept_start;
  *match_length = kept_end - kept_start;
  if (captures) *captures = kept_captures;
  return 1;
}

int ere_substitute(const char* text, int prefix_length, int match_length, const EreCaptures* captures,
                   const char* template_text, char* output, int capacity, int* error) {
  *error = 0;
  int size = 0;
  auto put = [&](const char* s, int n) {
    if (n < 0 || n > capacity - size) {
      *error = ere_error_substitution_too_long;
      return false;
    }
    std::memcpy(output + size, s, static_cast<size_t>(n));
    size += n;
    return true;
  };
  if (prefix_length < 0 || match_length < 0 || !put(text, prefix_length)) {
    if (!*error) *error = ere_error_substitution_too_long;
    return 0;
  }
  int count = captures ? captures->count : 0;
  for (const char* t = template_text; *t; ++t) {
    if (*t != '\\') {
      if (!put(t, 1)) return 0;
      continue;
    }
    ++t;
    if (*t == 0) {
      *error = ere_error_template_backslash;
      return 0;
    }
    if (*t >= '1' && *t <= '9') {
      int i = *t - '1';
      if (i >= count) {
        *error = ere_error_template_backref;
        return 0;
      }
      const EreCapture& c = captures->pairs[i];
      if (c.start < 0 || c.length < 0) {
        *error = ere_error_template_backref;
        return 0;
      }
      if (!put(text + c.start, c.length)) return 0;
      continue;
    }
    if (!put(t, 1)) return 0;
  }
  const char* rest = text + prefix_length + match_length;
  if (!put(rest, static_cast<int>(std::strlen(rest)))) return 0;
  output[size] = 0;
  return 1;
}

// Compiling, the backtracking walk, and the public search entries.
#include <cstdlib>
#include <cstring>

#include "regex/program.h"

long long ere_walk_step_limit = -1;
bool ere_walk_exhausted = false;

namespace {

constexpr int max_groups = 20;

bool prefers_shortest(int flags) { return (flags & ere_prefer_shortest) != 0; }
bool stops_at_accept(int flags) { return (flags & ere_stop_at_accept) != 0; }

void free_program(EreProgram* p) {
  if (!p) return;
  ere_free_tree(p->tree);
  ere_free_automaton(p->automaton);
  ere_linear_free(p->linear);
  std::free(p);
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
  p->min_length = ere_tree_min_length(p->tree);
  p->has_backref = ere_tree_has_any_backref(p->tree);
  EreAutomaton* first = ere_new_automaton(error);
  if (!first) {
    free_program(p);
    return nullptr;
  }
  int start = 0, accept = 0;
  if (!ere_build_nfa(p->tree, first, &start, &accept)) {
    *error = ere_error_too_complex;
  } else {
    p->automaton = ere_new_automaton(error);
    if (p->automaton && !ere_remove_epsilons(start, accept, first, p->automaton)) *error = ere_error_too_complex;
  }
  ere_free_automaton(first);
  if (*error) {
    free_program(p);
    return nullptr;
  }
  p->start = start;
  return p;
}

int ere_min_length(const EreProgram* program) { return program->min_length; }

void ere_free(EreProgram* program) { free_program(program); }

// ---------------------------------------------------------------------------
// The backtracking walk. One match runs at a time in this context.

namespace {

struct Frame {
  int count;
  EreCapture pairs[ere_max_captures];
  Frame* parent;
};

struct Context {
  EreAutomaton* automaton;
  int flags;
  const char* text;
  const char* limit;
  const char* best;
  Frame* current;
  Frame* top;
  EreCaptures* captures;
  long long steps_left;
};

Context context = {nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1};

void ere_match_from(const char* position, int state);

bool word_before(const char* position) {
  return position > context.text && ere_is_word_char(static_cast<unsigned char>(position[-1]));
}

void ere_follow_guarded(const char* position, const char* next_position, EreTransition& t) {
  if (t.guard == position) return;
  const char* saved = t.guard;
  t.guard = position;
  ere_match_from(next_position, t.target);
  t.guard = saved;
}

void ere_enter_group(const char* position, EreTransition& t) {
  Frame* outer = context.current;
  if (outer->count < ere_max_captures) outer->pairs[outer->count].start = static_cast<int>(position - context.text);
  Frame inner;
  inner.count = 0;
  inner.parent = outer;
  context.current = &inner;
  ere_follow_guarded(position, position, t);
  context.current = outer;
}

void ere_leave_group(const char* position, EreTransition& t) {
  Frame* inner = context.current;
  Frame* outer = inner->parent;
  context.current = outer;
  if (outer->count < ere_max_captures) {
    EreCapture& c = outer->pairs[outer->count];
    c.length = static_cast<int>(position - context.text) - c.start;
  }
  ++outer->count;
  ere_follow_guarded(position, position, t);
  --outer->count;
  context.current = inner;
}

// Length of the text of capture i when it occurs at position, else -1.
int backref_length(const char* position, int i) {
  const Frame* f = context.current;
  if (i >= f->count) return -1;
  const char* captured = context.text + f->pairs[i].start;
  int length = f->pairs[i].length;
  for (int k = 0; k < length; ++k) {
    if (position[k] != captured[k]) return -1;  // stops at the text's NUL too
  }
  return length;
}

void record_best(const char* position) {
  if (position > context.limit) return;
  bool better = !context.best || (prefers_shortest(context.flags) ? position <= context.best : position > context.best);
  if (!better) return;
  context.best = position;
  if (context.captures) {
    int n = context.top->count < ere_max_captures ? context.top->count : ere_max_captures;
    context.captures->count = n;
    std::memcpy(context.captures->pairs, context.top->pairs, sizeof context.captures->pairs);
  }
}

void ere_match_from(const char* position, int state) {
  if (context.steps_left == 0) {
    ere_walk_exhausted = true;
    return;
  }
  if (context.steps_left > 0) --context.steps_left;
  EreAutomaton* a = context.automaton;
  if (a->flags[state] & ere_state_accepting) {
    record_best(position);
    if (stops_at_accept(context.flags)) return;
  }
  unsigned char c = static_cast<unsigned char>(*position);
  for (int i = a->heads[state]; i >= 0; i = a->transitions[i].next) {
    EreTransition& t = a->transitions[i];
    switch (t.kind) {
      case ere_tr_char:
        if (c == t.payload.character && c != 0) ere_match_from(position + 1, t.target);
        break;
      case ere_tr_not_char:
        if (c != 0 && c != t.payload.character) ere_match_from(position + 1, t.target);
        break;
      case ere_tr_string: {
        int n = t.payload.string[0];
        if (std::strncmp(position, reinterpret_cast<const char*>(t.payload.string + 1), static_cast<size_t>(n)) == 0)
          ere_match_from(position + n, t.target);
        break;
      }
      case ere_tr_any:
        if (c != 0) ere_match_from(position + 1, t.target);
        break;
      case ere_tr_set:
        if (c != 0 && ere_set_has(t.payload.set, c)) ere_match_from(position + 1, t.target);
        break;
      case ere_tr_word:
        if (ere_is_word_char(c)) ere_match_from(position + 1, t.target);
        break;
      case ere_tr_nonword:
        if (c != 0 && !ere_is_word_char(c)) ere_match_from(position + 1, t.target);
        break;
      case ere_tr_start_of_text:
        if (position == context.text) ere_follow_guarded(position, position, t);
        break;
      case ere_tr_end_of_text:
        if (c == 0) ere_follow_guarded(position, position, t);
        break;
      case ere_tr_start_of_word:
        if (!word_before(position) && ere_is_word_char(c)) ere_follow_guarded(position, position, t);
        break;
      case ere_tr_end_of_word:
        if (word_before(position) && !ere_is_word_char(c)) ere_follow_guarded(position, position, t);
        break;
      case ere_tr_inside_word:
        if (word_before(position) && ere_is_word_char(c)) ere_follow_guarded(position, position, t);
        break;
      case ere_tr_word_boundary:
        if (word_before(position) != ere_is_word_char(c)) ere_follow_guarded(position, position, t);
        break;
      case ere_tr_group_open: ere_enter_group(position, t); break;
      case ere_tr_group_close: ere_leave_group(position, t); break;
      case ere_tr_backref: {
        int n = backref_length(position, t.payload.group_index);
        if (n >= 0) ere_follow_guarded(position, position + n, t);
        break;
      }
      default: break;
    }
  }
}

}  // namespace

int ere_run_match(EreProgram* program, int match_flags, const char* text, int start_offset, int limit_offset,
                 EreCaptures* captures) {
  Frame top{};
  top.parent = nullptr;
  context.automaton = program->automaton;
  context.flags = match_flags;
  context.text = text;
  context.limit = text + limit_offset;
  context.best = nullptr;
  context.current = &top;
  context.top = &top;
  context.captures = captures;
  ere_match_from(text + start_offset, program->start);
  return context.best ? static_cast<int>(context.best - text) : -1;
}

namespace {
// A step budget covers one whole public call, not each start position.
void start_budget() {
  ere_walk_exhausted = false;
  context.steps_left = ere_walk_step_limit;
}

bool use_linear(const EreProgram* program, const EreCaptures* captures) {
  return !program->has_backref && !captures;
}
}  // namespace

int ere_walk_search(EreProgram* program, int match_flags, const char* text, int start_offset, int* match_start,
                    int* match_length, EreCaptures* captures) {
  start_budget();
  int n = start_offset + static_cast<int>(std::strlen(text + start_offset));
  for (int i = start_offset; i <= n - program->min_length; ++i) {
    int end = ere_run_match(program, match_flags, text, i, n, captures);
    if (ere_walk_exhausted) return 0;
    if (end >= 0) {
      *match_start = i;
      *match_length = end - i;
      return 1;
    }
  }
  return 0;
}

int ere_search(EreProgram* program, int match_flags, const char* text, int start_offset, int* match_start,
               int* match_length, EreCaptures* captures) {
  if (start_offset < 0) return 0;
  if (use_linear(program, captures))
    return ere_linear_search(program, match_flags, text, start_offset, match_start, match_length);
  return ere_walk_search(program, match_flags, text, start_offset, match_start, match_length, captures);
}

int ere_match_at(EreProgram* program, int match_flags, const char* text, int offset, EreCaptures* captures) {
  if (offset < 0) return -1;
  int n = offset + static_cast<int>(std::strlen(text + offset));
  int end;
  if (use_linear(program, captures)) {
    end = ere_linear_run(program, match_flags, text, offset, n);
  } else {
    start_budget();
    end = ere_run_match(program, match_flags, text, offset, n, captures);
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
  if (!linear) start_budget();
  int kept_start = -1, kept_end = -1;
  EreCaptures own{}, kept_captures{};
  for (int i = 0; i <= end_offset - program->min_length; ++i) {
    int end = linear ? ere_linear_run(program, match_flags, text, i, end_offset)
                     : ere_run_match(program, match_flags, text, i, end_offset, captures ? &own : nullptr);
    if (!linear && ere_walk_exhausted) return 0;
    if (end < 0) continue;
    if (kept_start < 0 || (prefers_shortest(match_flags) ? end >= kept_end : end > kept_end)) {
      kept_start = i;
      kept_end = end;
      if (captures) kept_captures = own;
    }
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

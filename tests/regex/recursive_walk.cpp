// One call per step, the capture frames and saved guards in the calls'
// locals: the walk as it reads most directly.
#include "tests/regex/recursive_walk.h"

#include <cstring>

namespace {

bool prefers_shortest(int flags) { return (flags & ere_prefer_shortest) != 0; }
bool stops_at_accept(int flags) { return (flags & ere_stop_at_accept) != 0; }

// One nesting level of groups: the pairs closed so far at this level, and the frame of the level
// around it. The count goes on past ere_max_captures, though further pairs are not stored.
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
};

// State of the one walk under way, shared by the functions here, so a second walk must not start
// before the first returns. recursive_run_match sets every field anew.
Context context = {nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

void ere_match_from(const char* position, int state);

// Looks back within the whole text, not just the part searched: a walk from offset 3 sees
// character 2, while offset 0 has no word before it.
bool word_before(const char* position) {
  return position > context.text && ere_is_word_char(static_cast<unsigned char>(position[-1]));
}

// Takes a step that may consume nothing. The guard holds the position where the current path last
// took this transition, so a loop of empty steps ends when it comes round at the same position.
// Putting the old value back lets other paths take the step there.
void ere_follow_guarded(const char* position, const char* next_position, EreTransition& t) {
  if (t.guard == position) return;
  const char* saved = t.guard;
  t.guard = position;
  ere_match_from(next_position, t.target);
  t.guard = saved;
}

// Writes the start into the outer level's next free slot, which counts only once the group closes.
// The start stays there after the walk backs out, a trace that record_best can copy.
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

// The rest of the match runs inside this call, so the group counts as closed only until it
// returns. Then count and frame go back for the paths still to be tried inside the group. A group
// opened at offset 0 and left at 2 gets length 2.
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
  // The limit only rejects ends: the walk itself may read on to the text's NUL, so assertions at
  // the limit see the real next character.
  if (position > context.limit) return;
  // On equal ends the longest mode keeps the path found first and the shortest mode the one found
  // last, which decides whose captures are reported.
  bool better = !context.best || (prefers_shortest(context.flags) ? position <= context.best : position > context.best);
  if (!better) return;
  context.best = position;
  if (context.captures) {
    int n = context.top->count < ere_max_captures ? context.top->count : ere_max_captures;
    context.captures->count = n;
    // All pairs are copied, also those past the count, so what abandoned paths left there shows
    // too.
    std::memcpy(context.captures->pairs, context.top->pairs, sizeof context.captures->pairs);
  }
}

void ere_match_from(const char* position, int state) {
  EreAutomaton* a = context.automaton;
  if (a->flags[state] & ere_state_accepting) {
    record_best(position);
    // Ends this path only: the callers go on with their other transitions, and a better end can
    // still replace this one.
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
        // An empty capture moves nowhere, so this step needs the guard too.
        if (n >= 0) ere_follow_guarded(position, position + n, t);
        break;
      }
      default: break;
    }
  }
}

}  // namespace

// Returns the end as an offset into text, not a length, or -1, in which case captures is left
// untouched.
int recursive_run_match(EreProgram* program, int match_flags, const char* text, int start_offset, int limit_offset,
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

int recursive_walk_search(EreProgram* program, int match_flags, const char* text, int start_offset,
                          int* match_start, int* match_length, EreCaptures* captures) {
  int n = start_offset + static_cast<int>(std::strlen(text + start_offset));
  // The first start with a match wins. Starts with fewer than min_length characters left are
  // passed over: in 10 characters with a min_length of 3, the last one tried is 7.
  for (int i = start_offset; i <= n - program->min_length; ++i) {
    int end = recursive_run_match(program, match_flags, text, i, n, captures);
    if (end >= 0) {
      *match_start = i;
      *match_length = end - i;
      return 1;
    }
  }
  return 0;
}

int recursive_search_last(EreProgram* program, int match_flags, const char* text, int end_offset, int* match_start,
                          int* match_length, EreCaptures* captures) {
  int n = static_cast<int>(std::strlen(text));
  if (end_offset > n) end_offset = n;
  if (end_offset < 0) return 0;
  int kept_start = -1, kept_end = -1;
  // Each start writes its captures to own, so a match that loses cannot overwrite the kept one's.
  EreCaptures own{}, kept_captures{};
  for (int i = 0; i <= end_offset - program->min_length; ++i) {
    int end = recursive_run_match(program, match_flags, text, i, end_offset, captures ? &own : nullptr);
    if (end < 0) continue;
    // On equal ends the longest mode keeps the earlier start, the shortest mode the later. For a+
    // on "baab" up to offset 3, longest keeps start 1 with length 2; shortest finds ends 2 and 3
    // and keeps start 2 with length 1.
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

bool same_readable_captures(const EreCaptures& a, const EreCaptures& b) {
  return a.count == b.count && a.count >= 0 && a.count <= ere_max_captures &&
         std::memcmp(a.pairs, b.pairs, sizeof a.pairs[0] * static_cast<size_t>(a.count)) == 0;
}

// Thompson construction and epsilon removal over fixed-size automata.
#include "regex/automaton.h"

#include <cstdlib>
#include <cstring>

#include "regex/ere.h"

// Turns an expression tree into an automaton in two passes: ere_build_nfa appends states and
// transitions to a fresh automaton, and ere_remove_epsilons rewrites that into a second one, using
// the start and end the first pass returned. States are array indices, and a state's transitions
// form a list from heads through next, newest first and ended by -1. Both arrays have a fixed
// capacity, and running out travels up through the return values as failure. Transitions borrow
// their strings and sets from the tree, so these must stay alive as long as the automata are used.
// A failed allocation here sets the error and gives null.
EreAutomaton* ere_new_automaton(int* error) {
  EreAutomaton* a = static_cast<EreAutomaton*>(std::malloc(sizeof(EreAutomaton)));
  if (!a) {
    *error = ere_error_memory;
    return nullptr;
  }
  a->state_count = 0;
  a->transition_count = 0;
  for (int i = 0; i < ere_max_states; ++i) {
    a->heads[i] = -1;
    a->flags[i] = 0;
  }
  return a;
}

void ere_free_automaton(EreAutomaton* a) { std::free(a); }

// The new state needs no setup, because heads and flags were preset for the whole array. Returns
// -1 when the array is full.
int ere_new_state(EreAutomaton* a) {
  if (a->state_count >= ere_max_states) return -1;
  return a->state_count++;
}

namespace {

// Decides which additions ere_add_transition may drop as repeats.
bool same_transition(const EreTransition& x, const EreTransition& y) {
  if (x.kind != y.kind || x.target != y.target) return false;
  switch (x.kind) {
    case ere_tr_char:
    case ere_tr_not_char: return x.payload.character == y.payload.character;
    case ere_tr_string:
      // The first byte is the length, so "abc" is held as 3, a, b, c; it is compared first so that
      // the memcmp length fits both strings.
      return x.payload.string[0] == y.payload.string[0] &&
             std::memcmp(x.payload.string + 1, y.payload.string + 1, x.payload.string[0]) == 0;
    // Sets are compared by address: two with equal contents in different places count as
    // different.
    case ere_tr_set: return x.payload.set == y.payload.set;
    case ere_tr_backref: return x.payload.group_index == y.payload.group_index;
    case ere_tr_word:
    case ere_tr_nonword: return false;
    // The kinds left over are told apart by kind and target alone.
    default: return true;
  }
}

// The payload is left for the caller to fill in; next is a placeholder until the transition is
// linked.
EreTransition make(int kind, int to) {
  EreTransition t;
  t.kind = static_cast<std::uint8_t>(kind);
  t.payload.string = nullptr;
  t.guard = nullptr;
  t.target = to;
  t.next = -1;
  return t;
}

}  // namespace

// Returns 1 when the transition is stored or already present, and 0 when there is no room. The
// search comes first, so a repeat succeeds even in a full array.
int ere_add_transition(int state, const EreTransition& t, EreAutomaton* a) {
  for (int i = a->heads[state]; i >= 0; i = a->transitions[i].next) {
    if (same_transition(a->transitions[i], t)) return 1;
  }
  if (a->transition_count >= ere_max_transitions) return 0;
  EreTransition& slot = a->transitions[a->transition_count];
  slot = t;
  // During epsilon removal t comes from the other automaton, where next is an index into that
  // one's array; keeping it would link this list to unrelated transitions.
  slot.guard = nullptr;
  slot.next = a->heads[state];
  // Linked in at the front: adding A and then B makes walks meet B before A.
  a->heads[state] = a->transition_count++;
  return 1;
}

int ere_add_char_transition(int from, int to, EreAutomaton* a, int c) {
  EreTransition t = make(ere_tr_char, to);
  t.payload.character = c;
  return ere_add_transition(from, t, a);
}
int ere_add_not_char_transition(int from, int to, EreAutomaton* a, int c) {
  EreTransition t = make(ere_tr_not_char, to);
  t.payload.character = c;
  return ere_add_transition(from, t, a);
}
// Stores the pointer only, to a string that starts with its length byte.
int ere_add_string_transition(int from, int to, EreAutomaton* a, const unsigned char* s) {
  EreTransition t = make(ere_tr_string, to);
  t.payload.string = s;
  return ere_add_transition(from, t, a);
}
int ere_add_set_transition(int from, int to, EreAutomaton* a, const unsigned char* set) {
  EreTransition t = make(ere_tr_set, to);
  t.payload.set = set;
  return ere_add_transition(from, t, a);
}
int ere_add_any_transition(int from, int to, EreAutomaton* a) {
  return ere_add_transition(from, make(ere_tr_any, to), a);
}
int ere_add_word_transition(int from, int to, EreAutomaton* a) {
  return ere_add_transition(from, make(ere_tr_word, to), a);
}
int ere_add_nonword_transition(int from, int to, EreAutomaton* a) {
  return ere_add_transition(from, make(ere_tr_nonword, to), a);
}
int ere_add_epsilon_transition(int from, int to, EreAutomaton* a) {
  return ere_add_transition(from, make(ere_tr_epsilon, to), a);
}
// For kinds that carry no payload, such as assertions and group marks.
int ere_add_kind_transition(int from, int to, EreAutomaton* a, int kind) {
  return ere_add_transition(from, make(kind, to), a);
}
// The index counts from zero; the dump shows it one higher.
int ere_add_backref_transition(int from, int to, EreAutomaton* a, int group_index) {
  EreTransition t = make(ere_tr_backref, to);
  t.payload.group_index = group_index;
  return ere_add_transition(from, t, a);
}

namespace {

// If the second state doesn't fit, the first stays allocated, which is harmless only because
// callers then abandon the build.
bool two_states(EreAutomaton* a, int* s, int* e) {
  *s = ere_new_state(a);
  if (*s < 0) return false;
  *e = ere_new_state(a);
  return *e >= 0;
}

// Called for the six assertion operators only, so the default stands for the word boundary.
int assertion_kind(std::uint8_t op) {
  switch (op) {
    case ere_op_start_of_text: return ere_tr_start_of_text;
    case ere_op_end_of_text: return ere_tr_end_of_text;
    case ere_op_start_of_word: return ere_tr_start_of_word;
    case ere_op_end_of_word: return ere_tr_end_of_word;
    case ere_op_inside_word: return ere_tr_inside_word;
    default: return ere_tr_word_boundary;
  }
}

// Builds one fragment per node, entered at *s and left at *e, and joins child fragments with
// epsilons. After a failure *s and *e may be unset and the automaton is left half built.
bool build(const EreNode* n, EreAutomaton* a, int* s, int* e) {
  switch (n->op) {
    // The leaves follow one pattern: two fresh states with a single transition between them, the
    // && chain stopping at the first failure.
    case ere_op_empty: return two_states(a, s, e) && ere_add_epsilon_transition(*s, *e, a);
    case ere_op_char: return two_states(a, s, e) && ere_add_char_transition(*s, *e, a, n->first.character);
    case ere_op_not_char:
      return two_states(a, s, e) && ere_add_not_char_transition(*s, *e, a, n->first.character);
    case ere_op_string: return two_states(a, s, e) && ere_add_string_transition(*s, *e, a, n->first.string);
    case ere_op_set: return two_states(a, s, e) && ere_add_set_transition(*s, *e, a, n->first.set);
    case ere_op_word: return two_states(a, s, e) && ere_add_word_transition(*s, *e, a);
    case ere_op_nonword: return two_states(a, s, e) && ere_add_nonword_transition(*s, *e, a);
    case ere_op_any: return two_states(a, s, e) && ere_add_any_transition(*s, *e, a);
    case ere_op_start_of_text:
    case ere_op_end_of_text:
    case ere_op_start_of_word:
    case ere_op_end_of_word:
    case ere_op_inside_word:
    case ere_op_word_boundary:
      return two_states(a, s, e) && ere_add_kind_transition(*s, *e, a, assertion_kind(n->op));
    case ere_op_backref:
      return two_states(a, s, e) && ere_add_backref_transition(*s, *e, a, n->first.group_index);
    case ere_op_optional: {
      int cs, ce;
      // The epsilon from *s to *e is the way around the child.
      return build(n->first.child, a, &cs, &ce) && two_states(a, s, e) && ere_add_epsilon_transition(*s, *e, a) &&
             ere_add_epsilon_transition(*s, cs, a) && ere_add_epsilon_transition(ce, *e, a);
    }
    case ere_op_plus: {
      if (!build(n->first.child, a, s, e)) return false;
      // Reuses the child's own ends and adds just the way back, so at least one pass is required.
      return ere_add_epsilon_transition(*e, *s, a);
    }
    case ere_op_star: {
      int cs, ce;
      if (!build(n->first.child, a, &cs, &ce)) return false;
      // One state is both start and end, which allows zero passes; each pass leaves it for the
      // child and returns to it.
      int b = ere_new_state(a);
      if (b < 0) return false;
      *s = *e = b;
      return ere_add_epsilon_transition(b, cs, a) && ere_add_epsilon_transition(ce, b, a);
    }
    case ere_op_repeat: {
      if (!two_states(a, s, e)) return false;
      // f is the exit of the last copy built. For x{2,4} the first loop chains two copies, f then
      // gets an epsilon to *e, and the second loop adds two more copies, each with its own exit to
      // *e. The child is built anew each time, so large bounds use up states quickly.
      int f = *s, cs, ce;
      for (unsigned i = 0; i < n->first.minimum; ++i) {
        if (!build(n->third, a, &cs, &ce) || !ere_add_epsilon_transition(f, cs, a)) return false;
        f = ce;
      }
      // With a minimum of 0, f is still *s, so this lets the empty match through.
      if (!ere_add_epsilon_transition(f, *e, a)) return false;
      if (n->second.maximum != ere_no_maximum) {
        for (unsigned i = n->first.minimum; i < n->second.maximum; ++i) {
          if (!build(n->third, a, &cs, &ce) || !ere_add_epsilon_transition(f, cs, a) ||
              !ere_add_epsilon_transition(ce, *e, a))
            return false;
          f = ce;
        }
        return true;
      }
      // Without a maximum, one further copy loops on itself: x{2,} takes three copies in all.
      return build(n->third, a, &cs, &ce) && ere_add_epsilon_transition(f, cs, a) &&
             ere_add_epsilon_transition(ce, *e, a) && ere_add_epsilon_transition(ce, cs, a);
    }
    case ere_op_alternation: {
      int ls, le, rs, re;
      // Both branches are built before the two outer states, so those get the higher numbers.
      return build(n->first.child, a, &ls, &le) && build(n->second.right, a, &rs, &re) && two_states(a, s, e) &&
             ere_add_epsilon_transition(*s, ls, a) && ere_add_epsilon_transition(*s, rs, a) &&
             ere_add_epsilon_transition(le, *e, a) && ere_add_epsilon_transition(re, *e, a);
    }
    case ere_op_concatenation: {
      int le, rs;
      // Takes its start from the left child and its end from the right, adding no state of its
      // own.
      return build(n->first.child, a, s, &le) && build(n->second.right, a, &rs, e) &&
             ere_add_epsilon_transition(le, rs, a);
    }
    case ere_op_group: {
      int cs, ce;
      // The group marks are not epsilons, so they survive epsilon removal.
      return build(n->first.child, a, &cs, &ce) && two_states(a, s, e) &&
             ere_add_kind_transition(*s, cs, a, ere_tr_group_open) &&
             ere_add_kind_transition(ce, *e, a, ere_tr_group_close);
    }
    default: return false;
  }
}

// Copies into `live` of the second automaton the non-epsilon transitions met
// along epsilon paths from `state`. A state already walked from this live
// state is not walked again: a second walk would meet only transitions
// already added, in the same order, and the number of epsilon paths can grow
// exponentially with the pattern.
bool ere_copy_closure_transitions(EreAutomaton* first, EreAutomaton* second, int live, int state,
                                  std::uint8_t* seen) {
  // Marked before going deeper, since star and plus form epsilon cycles that would otherwise
  // recurse without end.
  seen[state] = 1;
  for (int i = first->heads[state]; i >= 0; i = first->transitions[i].next) {
    const EreTransition& t = first->transitions[i];
    if (t.kind == ere_tr_epsilon) {
      if (!seen[t.target] && !ere_copy_closure_transitions(first, second, live, t.target, seen)) return false;
    } else if (!ere_add_transition(live, t, second)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Appends without clearing, so it expects a new automaton; start and end count only when the
// result is 1.
int ere_build_nfa(const EreNode* tree, EreAutomaton* a, int* start, int* end) {
  return build(tree, a, start, end) ? 1 : 0;
}

namespace {

// A state accepts when an epsilon path leads from it to the end; found
// backwards from the end, once per state.
void ere_mark_accepting(int end, EreAutomaton* first, EreAutomaton* second) {
  first->flags[end] |= ere_state_accepting;
  second->flags[end] |= ere_state_accepting;
  // Lists of incoming epsilons for each state, linked by transition index. A transition has one
  // target and so sits in at most one list; the entries of other kinds stay unset and are never
  // read.
  int preds_head[ere_max_states], pred_next[ere_max_transitions], pred_from[ere_max_transitions];
  for (int s = 0; s < first->state_count; ++s) preds_head[s] = -1;
  for (int s = 0; s < first->state_count; ++s) {
    for (int i = first->heads[s]; i >= 0; i = first->transitions[i].next) {
      if (first->transitions[i].kind != ere_tr_epsilon) continue;
      int t = first->transitions[i].target;
      pred_from[i] = s;
      pred_next[i] = preds_head[t];
      preds_head[t] = i;
    }
  }
  int stack[ere_max_states], depth = 0;
  stack[depth++] = end;
  while (depth > 0) {
    int t = stack[--depth];
    for (int i = preds_head[t]; i >= 0; i = pred_next[i]) {
      int s = pred_from[i];
      if (second->flags[s] & ere_state_accepting) continue;
      // Flagged before being pushed, so a state enters the stack at most once and ere_max_states
      // slots are enough.
      second->flags[s] |= ere_state_accepting;
      stack[depth++] = s;
    }
  }
}

// The start and every target of a non-epsilon transition.
void ere_mark_live(int start, EreAutomaton* first, EreAutomaton* second) {
  // Once epsilons are gone, no other states can be entered, so only these need transitions in the
  // second automaton.
  first->flags[start] |= ere_state_live;
  for (int i = 0; i < first->transition_count; ++i) {
    if (first->transitions[i].kind != ere_tr_epsilon) first->flags[first->transitions[i].target] |= ere_state_live;
  }
  for (int s = 0; s < first->state_count; ++s) {
    if (first->flags[s] & ere_state_live) second->flags[s] |= ere_state_live;
  }
}

bool ere_copy_direct_transitions(EreAutomaton* first, EreAutomaton* second) {
  for (int s = 0; s < first->state_count; ++s) {
    if (!(first->flags[s] & ere_state_live)) continue;
    // The list runs newest first; copying it in that order reverses it.
    for (int i = first->heads[s]; i >= 0; i = first->transitions[i].next) {
      // The target can be copied unchanged because both automata number their states alike.
      if (first->transitions[i].kind != ere_tr_epsilon && !ere_add_transition(s, first->transitions[i], second))
        return false;
    }
  }
  return true;
}

bool ere_close_live_states(EreAutomaton* first, EreAutomaton* second) {
  std::uint8_t seen[ere_max_states];
  for (int s = 0; s < first->state_count; ++s) {
    if (!(first->flags[s] & ere_state_live)) continue;
    // Cleared for each live state: marks left from the previous one would hide paths that this
    // state needs as well.
    std::memset(seen, 0, sizeof seen);
    if (!ere_copy_closure_transitions(first, second, s, s, seen)) return false;
  }
  return true;
}

}  // namespace

// Overwrites the second automaton but also sets flags in the first. For a*, the build gives 0 to 1
// on a, with epsilons from 2 to 0 and from 1 to 2, and start and end both 2. Afterwards states 1
// and 2 both accept and go to 1 on a, while 0 has no transitions.
int ere_remove_epsilons(int start, int end, EreAutomaton* first, EreAutomaton* second) {
  second->state_count = first->state_count;
  second->transition_count = 0;
  for (int i = 0; i < ere_max_states; ++i) {
    second->heads[i] = -1;
    second->flags[i] = 0;
  }
  ere_mark_accepting(end, first, second);
  ere_mark_live(start, first, second);
  // Relies on the live flags set just above. Direct transitions go in first and therefore end up
  // behind those found through epsilons; swapping the passes would change the list order.
  return ere_copy_direct_transitions(first, second) && ere_close_live_states(first, second) ? 1 : 0;
}

std::string ere_dump_automaton(const EreAutomaton* a) {
  // Indexed by transition kind, so the order must follow the numbering of the kinds.
  static const char* const names[] = {"",   "~",  "str", ".",  "set", "\\w", "\\W", "eps", "^",
                                      "$",  "\\<", "\\>", "\\B", "\\y", "(",   ")",   "\\"};
  std::string out;
  for (int s = 0; s < a->state_count; ++s) {
    bool acc = a->flags[s] & ere_state_accepting;
    // Leaves out states that neither accept nor lead anywhere, such as those emptied by epsilon
    // removal.
    if (a->heads[s] < 0 && !acc) continue;
    out += std::to_string(s);
    out += ':';
    for (int i = a->heads[s]; i >= 0; i = a->transitions[i].next) {
      const EreTransition& t = a->transitions[i];
      out += ' ';
      if (t.kind == ere_tr_char || t.kind == ere_tr_not_char) {
        out += names[t.kind];
        out += '\'';
        out += static_cast<char>(t.payload.character);
        out += '\'';
      } else if (t.kind == ere_tr_string) {
        out += '"';
        // Appended by its length byte, so zero bytes inside the string are kept.
        out.append(reinterpret_cast<const char*>(t.payload.string + 1), t.payload.string[0]);
        out += '"';
      } else if (t.kind == ere_tr_backref) {
        out += '\\';
        out += std::to_string(t.payload.group_index + 1);
      } else {
        out += names[t.kind];
      }
      out += "->";
      out += std::to_string(t.target);
    }
    if (acc) out += " acc";
    out += '\n';
  }
  return out;
}

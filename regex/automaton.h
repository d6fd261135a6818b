// Nondeterministic automata built from a syntax tree: the Thompson
// construction, then the same automaton without epsilon transitions.
#pragma once

#include <cstdint>
#include <string>

#include "regex/tree.h"

constexpr int ere_max_states = 500;
constexpr int ere_max_transitions = 1500;

enum EreTransitionKind : std::uint8_t {
  ere_tr_char = 0,
  ere_tr_not_char = 1,
  ere_tr_string = 2,
  ere_tr_any = 3,
  ere_tr_set = 4,
  ere_tr_word = 5,
  ere_tr_nonword = 6,
  ere_tr_epsilon = 7,  // first automaton only
  ere_tr_start_of_text = 8,
  ere_tr_end_of_text = 9,
  ere_tr_start_of_word = 10,
  ere_tr_end_of_word = 11,
  ere_tr_inside_word = 12,
  ere_tr_word_boundary = 13,
  ere_tr_group_open = 14,
  ere_tr_group_close = 15,
  ere_tr_backref = 16,
};

// State flags.
constexpr std::uint8_t ere_state_accepting = 1;
constexpr std::uint8_t ere_state_visiting = 2;
constexpr std::uint8_t ere_state_live = 4;

struct EreTransition {
  std::uint8_t kind;
  union {
    int character;                // char, not-char
    const unsigned char* string;  // string data of the tree
    const unsigned char* set;     // set of the tree
    int group_index;              // back-reference
  } payload;
  const char* guard;  // matcher scratch: position of the zero-width step being followed
  int target;
  int next;  // next transition of the same state, -1 at the end
};

struct EreAutomaton {
  int state_count;
  int heads[ere_max_states];
  std::uint8_t flags[ere_max_states];
  int transition_count;
  EreTransition transitions[ere_max_transitions];
};

EreAutomaton* ere_new_automaton(int* error);
void ere_free_automaton(EreAutomaton* a);
int ere_new_state(EreAutomaton* a);
int ere_add_transition(int state, const EreTransition& t, EreAutomaton* a);
int ere_add_char_transition(int from, int to, EreAutomaton* a, int c);
int ere_add_not_char_transition(int from, int to, EreAutomaton* a, int c);
int ere_add_string_transition(int from, int to, EreAutomaton* a, const unsigned char* s);
int ere_add_set_transition(int from, int to, EreAutomaton* a, const unsigned char* set);
int ere_add_any_transition(int from, int to, EreAutomaton* a);
int ere_add_word_transition(int from, int to, EreAutomaton* a);
int ere_add_nonword_transition(int from, int to, EreAutomaton* a);
int ere_add_epsilon_transition(int from, int to, EreAutomaton* a);
int ere_add_kind_transition(int from, int to, EreAutomaton* a, int kind);
int ere_add_backref_transition(int from, int to, EreAutomaton* a, int group_index);

int ere_build_nfa(const EreNode* tree, EreAutomaton* a, int* start, int* end);
int ere_remove_epsilons(int start, int end, EreAutomaton* first, EreAutomaton* second);

// One line per state that has transitions or is accepting, e.g.
// "0: 'a'->1\n1: acc\n".
std::string ere_dump_automaton(const EreAutomaton* a);

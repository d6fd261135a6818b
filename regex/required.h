// The literals a pattern's matches cannot do without: a set of strings such
// that every match holds one of them, found from the syntax tree. A text
// that holds none of them holds no match, which a search for several
// literals at once can tell far sooner than the automaton.
#pragma once

#include <string>
#include <vector>

#include "regex/tree.h"

// At most this many literals in a set: the search for a larger one tests
// too many at each place to be quicker than the automaton.
constexpr size_t ere_max_required_literals = 32;

struct EreRequiredLiterals {
  std::vector<std::string> literals;  // none empty; no set at all when empty
  // The pattern matches exactly these strings, whatever surrounds them, so
  // a text holds a match exactly when it holds one of them.
  bool whole = false;
};

EreRequiredLiterals ere_required_literals(const EreNode* tree);

// Dump of the set for tests: the literals in order, then "whole" when set,
// e.g. "GNU|General whole".
std::string ere_dump_required(const EreRequiredLiterals& required);

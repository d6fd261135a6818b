// The required literals of a pattern, node by node. Each node gets two
// facts, either of which may be unknown:
//   strings: a finite set holding every string the node can match (it may
//            hold the empty string); `whole` when it is exactly that set
//            and no assertion is involved;
//   needed:  a set of non-empty strings one of which every match holds.
// A concatenation multiplies its factors' strings while the product stays
// small, and keeps the best of the products and its factors' needed sets; an
// alternation unites both; a repetition that must run at least once needs
// what its body needs.
#include "regex/required.h"

#include <algorithm>

#include "regex/literal.h"
#include "regex/literal_set.h"

namespace {

// A set of at most this many bytes is enumerated as one-byte strings.
constexpr int max_set_choices = 4;

// Beyond this many bytes a literal's length no longer makes its search
// quicker; sets are ranked by their shortest literal up to it.
constexpr size_t useful_length = 4;

struct Facts {
  bool strings_known = false;
  bool whole = false;
  std::vector<std::string> strings;
  bool needed_known = false;
  std::vector<std::string> needed;
};

void normalize(std::vector<std::string>& set) {
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
}

bool holds_empty(const std::vector<std::string>& set) {
  return std::any_of(set.begin(), set.end(), [](const std::string& s) { return s.empty(); });
}

// The length of the set's shortest literal as a rank: no more than the
// useful length.
size_t ranked_length(const std::vector<std::string>& set) {
  size_t n = useful_length;
  for (const std::string& s : set) n = std::min(n, s.size());
  return n;
}

// The length of the set's shortest literal, whatever it is.
size_t shortest_length(const std::vector<std::string>& set) {
  size_t n = set.empty() ? 0 : set[0].size();
  for (const std::string& s : set) n = std::min(n, s.size());
  return n;
}

// How often a set's literals may seem to begin somewhere: the commonest,
// over its literals, of the rarest of each one's leading bytes.
int commonness(const std::vector<std::string>& set) {
  int worst = 0;
  for (const std::string& s : set) {
    int rarest = 1000;
    for (size_t i = 0; i < s.size() && i < ere_max_prefix; ++i)
      rarest = std::min(rarest, ere_byte_commonness(static_cast<unsigned char>(s[i])));
    worst = std::max(worst, rarest);
  }
  return worst;
}

// Whether needed set a is the better prefilter: longer shortest literal (up
// to the useful length), then fewer literals, then rarer bytes, then the
// longer shortest literal past the useful length.
bool better(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  size_t sa = ranked_length(a), sb = ranked_length(b);
  if (sa != sb) return sa > sb;
  if (a.size() != b.size()) return a.size() < b.size();
  int ca = commonness(a), cb = commonness(b);
  if (ca != cb) return ca < cb;
  return shortest_length(a) > shortest_length(b);
}

// The node's best needed set, its strings counting as one when they hold no
// empty string.
void settle(Facts& f) {
  if (f.strings_known && !f.strings.empty() && !holds_empty(f.strings) &&
      (!f.needed_known || better(f.strings, f.needed))) {
    f.needed = f.strings;
    f.needed_known = true;
  }
}

Facts exactly(std::vector<std::string> strings, bool whole) {
  Facts f;
  normalize(strings);
  f.strings_known = true;
  f.whole = whole;
  f.strings = std::move(strings);
  settle(f);
  return f;
}

Facts nothing_known() { return Facts{}; }

Facts facts_of(const EreNode* n);

void factors(const EreNode* n, std::vector<const EreNode*>& out) {
  if (n->op == ere_op_concatenation) {
    factors(n->first.child, out);
    factors(n->second.right, out);
    return;
  }
  out.push_back(n);
}

// The factors of a concatenation in order (the tree nests them either
// way): each run of factors with known strings is multiplied out while the
// product stays small, a new run starting where it would not.
Facts concatenation(const EreNode* n) {
  std::vector<const EreNode*> parts;
  factors(n, parts);
  Facts f;
  auto consider = [&](const std::vector<std::string>& set) {
    if (set.empty() || holds_empty(set)) return;
    if (!f.needed_known || better(set, f.needed)) {
      f.needed = set;
      f.needed_known = true;
    }
  };
  std::vector<std::string> run;
  bool in_run = false;
  bool run_is_all = true;  // the run began at the first factor and holds every one so far
  bool whole = true;
  for (const EreNode* part : parts) {
    Facts p = facts_of(part);
    if (p.needed_known) consider(p.needed);
    if (!p.strings_known) {
      in_run = run_is_all = false;
      continue;
    }
    whole = whole && p.whole;
    if (in_run && run.size() * p.strings.size() <= ere_max_required_literals) {
      std::vector<std::string> product;
      for (const std::string& x : run) {
        for (const std::string& y : p.strings) product.push_back(x + y);
      }
      normalize(product);
      run = std::move(product);
    } else {
      if (in_run) run_is_all = false;
      run = p.strings;
      in_run = true;
    }
    consider(run);
  }
  if (run_is_all) {
    f.strings_known = true;
    f.strings = std::move(run);
    f.whole = whole;
  }
  return f;
}

Facts alternation(const EreNode* n) {
  Facts a = facts_of(n->first.child), b = facts_of(n->second.right);
  Facts f;
  if (a.strings_known && b.strings_known && a.strings.size() + b.strings.size() <= ere_max_required_literals) {
    std::vector<std::string> both = a.strings;
    both.insert(both.end(), b.strings.begin(), b.strings.end());
    f = exactly(std::move(both), a.whole && b.whole);
  }
  if (a.needed_known && b.needed_known && a.needed.size() + b.needed.size() <= ere_max_required_literals) {
    std::vector<std::string> both = a.needed;
    both.insert(both.end(), b.needed.begin(), b.needed.end());
    normalize(both);
    // The strings of a whole alternation may do better than the union of
    // its branches' needs; settle has chosen already when they were known.
    if (!f.needed_known || better(both, f.needed)) {
      f.needed = std::move(both);
      f.needed_known = true;
    }
  }
  return f;
}

Facts facts_of(const EreNode* n) {
  switch (n->op) {
    case ere_op_empty: return exactly({std::string()}, true);
    case ere_op_char: return exactly({std::string(1, static_cast<char>(n->first.character))}, true);
    case ere_op_string:
      return exactly({std::string(reinterpret_cast<const char*>(n->first.string + 1), n->first.string[0])}, true);
    case ere_op_set: {
      std::vector<std::string> choices;
      for (unsigned c = 1; c < 256; ++c) {
        if (!ere_set_has(n->first.set, c)) continue;
        if (choices.size() == max_set_choices) return nothing_known();
        choices.emplace_back(1, static_cast<char>(c));
      }
      return exactly(std::move(choices), true);
    }
    // Zero-width: they add no characters, but a string next to one matches
    // only where the assertion holds.
    case ere_op_start_of_text:
    case ere_op_end_of_text:
    case ere_op_start_of_word:
    case ere_op_end_of_word:
    case ere_op_inside_word:
    case ere_op_word_boundary: return exactly({std::string()}, false);
    case ere_op_group: return facts_of(n->first.child);
    case ere_op_optional: {
      Facts body = facts_of(n->first.child);
      if (!body.strings_known || body.strings.size() + 1 > ere_max_required_literals) return nothing_known();
      body.strings.emplace_back();
      return exactly(std::move(body.strings), body.whole);
    }
    case ere_op_plus: {
      Facts body = facts_of(n->first.child);
      Facts f;
      f.needed_known = body.needed_known;
      f.needed = std::move(body.needed);
      return f;
    }
    case ere_op_repeat: {
      Facts body = facts_of(n->third);
      Facts f;
      if (n->first.minimum == 0) return f;
      if (n->first.minimum == 1 && n->second.maximum == 1) return body;
      f.needed_known = body.needed_known;
      f.needed = std::move(body.needed);
      return f;
    }
    case ere_op_concatenation: return concatenation(n);
    case ere_op_alternation: return alternation(n);
    default: return nothing_known();  // classes of many bytes, stars, back-references
  }
}

}  // namespace

EreRequiredLiterals ere_required_literals(const EreNode* tree) {
  EreRequiredLiterals r;
  Facts f = facts_of(tree);
  if (!f.needed_known || f.needed.size() > ere_max_required_literals) return r;
  r.literals = f.needed;
  // The pattern's own strings, when they are all it matches, answer a line
  // test without the automaton: worth a few more literals.
  if (f.strings_known && f.whole && !holds_empty(f.strings) && f.strings.size() <= ere_max_required_literals &&
      ranked_length(f.strings) >= ranked_length(f.needed)) {
    r.literals = f.strings;
    r.whole = true;
  }
  return r;
}

std::string ere_dump_required(const EreRequiredLiterals& required) {
  std::string out;
  for (const std::string& s : required.literals) {
    if (!out.empty()) out += '|';
    out += s;
  }
  if (required.whole) out += " whole";
  return out;
}

// Widening a pattern with back-references to a pattern without them.
//
// A back-reference at some nesting level reads a capture closed earlier at
// that level, inside the same enclosing group; the capture holds text that
// one of that level's groups matched. So wherever the back-reference stands,
// the text it matches is in the language of one of those groups, read
// without the assertions that tied it to its own place. Replacing every
// back-reference so gives a language holding every match.
#include "regex/superset.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

bool has_two_children(std::uint8_t op) { return op == ere_op_alternation || op == ere_op_concatenation; }
bool has_one_child(std::uint8_t op) {
  return op == ere_op_optional || op == ere_op_plus || op == ere_op_star || op == ere_op_group;
}

struct Widening {
  // The groups of each level, by the group whose content the level is
  // (null for the top level).
  std::map<const EreNode*, std::vector<const EreNode*>> levels;
  int budget;  // nodes yet to build before back-references become any text
  bool failed = false;

  void find_levels(const EreNode* n, const EreNode* owner) {
    if (n->op == ere_op_group) {
      levels[owner].push_back(n);
      find_levels(n->first.child, n);
    } else if (has_two_children(n->op)) {
      find_levels(n->first.child, owner);
      find_levels(n->second.right, owner);
    } else if (n->op == ere_op_repeat) {
      find_levels(n->third, owner);
    } else if (has_one_child(n->op)) {
      find_levels(n->first.child, owner);
    }
  }

  EreNode* node(std::uint8_t op) {
    EreNode* n = static_cast<EreNode*>(std::calloc(1, sizeof(EreNode)));
    if (!n) {
      failed = true;
      return nullptr;
    }
    n->op = op;
    --budget;
    return n;
  }

  EreNode* pair(std::uint8_t op, EreNode* left, EreNode* right) {
    EreNode* n = (left && right) ? node(op) : nullptr;
    if (!n) {
      ere_free_tree(left);
      ere_free_tree(right);
      return nullptr;
    }
    n->first.child = left;
    n->second.right = right;
    return n;
  }

  EreNode* unary(std::uint8_t op, EreNode* child) {
    EreNode* n = child ? node(op) : nullptr;
    if (!n) {
      ere_free_tree(child);
      return nullptr;
    }
    n->first.child = child;
    return n;
  }

  EreNode* copy_bytes(std::uint8_t op, const unsigned char* data, size_t size) {
    EreNode* n = node(op);
    if (!n) return nullptr;
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(size));
    if (!copy) {
      std::free(n);
      failed = true;
      return nullptr;
    }
    std::memcpy(copy, data, size);
    if (op == ere_op_string) n->first.string = copy;
    else n->first.set = copy;
    return n;
  }

  EreNode* never() {
    static const unsigned char empty_set[ere_set_bytes] = {};
    return copy_bytes(ere_op_set, empty_set, sizeof empty_set);
  }

  EreNode* any_text() { return unary(ere_op_star, node(ere_op_any)); }

  EreNode* backref(const EreNode* owner) {
    auto it = levels.find(owner);
    if (it == levels.end()) return never();
    if (budget <= 0) return any_text();
    EreNode* out = nullptr;
    for (const EreNode* g : it->second) {
      EreNode* copy = widen(g->first.child, g, true);
      out = out ? pair(ere_op_alternation, out, copy) : copy;
      if (!out) return nullptr;
    }
    return out;
  }

  // The node's language widened; `copied` when the node stands in a copy
  // made for a back-reference, away from where it was written.
  EreNode* widen(const EreNode* n, const EreNode* owner, bool copied) {
    if (failed) return nullptr;
    switch (n->op) {
      case ere_op_empty: return ere_empty_node();
      case ere_op_string: return copy_bytes(ere_op_string, n->first.string, n->first.string[0] + 1u);
      case ere_op_set: return copy_bytes(ere_op_set, n->first.set, ere_set_bytes);
      case ere_op_group: return widen(n->first.child, n, copied);
      case ere_op_backref: return backref(owner);
      case ere_op_alternation:
      case ere_op_concatenation: {
        // Left before right, so the budget runs out at the same place
        // whatever order a compiler gives to a call's arguments.
        EreNode* left = widen(n->first.child, owner, copied);
        EreNode* right = widen(n->second.right, owner, copied);
        return pair(n->op, left, right);
      }
      case ere_op_optional:
      case ere_op_plus:
      case ere_op_star: return unary(n->op, widen(n->first.child, owner, copied));
      case ere_op_repeat: {
        EreNode* child = widen(n->third, owner, copied);
        EreNode* r = child ? node(ere_op_repeat) : nullptr;
        if (!r) {
          ere_free_tree(child);
          return nullptr;
        }
        r->first.minimum = n->first.minimum;
        r->second.maximum = n->second.maximum;
        r->third = child;
        return r;
      }
      default: break;
    }
    if (copied && ere_is_assertion(n->op)) return ere_empty_node();
    EreNode* r = node(n->op);
    if (r) r->first = n->first;  // a character, or nothing
    return r;
  }
};

// Whether the node matches nothing but runs of any characters.
bool only_any(const EreNode* n) {
  switch (n->op) {
    case ere_op_any: return true;
    case ere_op_optional:
    case ere_op_plus:
    case ere_op_star: return only_any(n->first.child);
    case ere_op_repeat: return only_any(n->third);
    default: return false;
  }
}

void factors_of(EreNode* n, std::vector<EreNode*>& factors, std::vector<EreNode*>& links) {
  if (n->op == ere_op_concatenation) {
    links.push_back(n);
    factors_of(n->first.child, factors, links);
    factors_of(n->second.right, factors, links);
  } else {
    factors.push_back(n);
  }
}

// A text that holds a match of a branch also holds one of the branch
// without the runs of any characters at its ends: the rest of the match
// lies inside it. For yes or no nothing is lost but the texts too short for
// a dropped '.', and a line test of what remains can look for the literal
// it now ends or begins with.
EreNode* trim_any_ends(EreNode* n) {
  if (n->op == ere_op_alternation) {
    n->first.child = trim_any_ends(n->first.child);
    n->second.right = trim_any_ends(n->second.right);
    return n;
  }
  if (only_any(n)) {
    ere_free_tree(n);
    return ere_empty_node();
  }
  if (n->op != ere_op_concatenation) return n;
  std::vector<EreNode*> factors, links;
  factors_of(n, factors, links);
  size_t begin = 0, end = factors.size();
  while (begin < end && only_any(factors[begin])) ere_free_tree(factors[begin++]);
  while (end > begin && only_any(factors[end - 1])) ere_free_tree(factors[--end]);
  // The old chain's links are reused, so this needs no memory.
  EreNode* out = begin < end ? factors[begin] : ere_empty_node();
  size_t used = 0;
  for (size_t i = begin + 1; i < end; ++i) {
    EreNode* link = links[used++];
    link->first.child = out;
    link->second.right = factors[i];
    out = link;
  }
  for (; used < links.size(); ++used) std::free(links[used]);
  return out;
}

}  // namespace

EreNode* ere_superset_tree(const EreNode* tree, int node_budget) {
  Widening w;
  w.budget = node_budget;
  w.find_levels(tree, nullptr);
  EreNode* out = w.widen(tree, nullptr, false);
  if (w.failed) {
    ere_free_tree(out);
    return nullptr;
  }
  return trim_any_ends(out);
}

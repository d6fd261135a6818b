// Random patterns and texts for the regex tests. Each test gives the atoms
// and repetitions it wants to stress; the same seed always makes the same
// patterns.
#pragma once

#include <random>
#include <string>
#include <utility>
#include <vector>

struct PatternShape {
  int two_branch_odds;  // one pattern in this many has two branches
  int fewest_pieces;    // a branch has this many pieces and up to 3 more
  int group_odds;       // below the top depth, one piece in this many is a group
  std::vector<const char*> atoms;
  std::vector<const char*> postfixes;  // repeat "" to make plain atoms likelier
};

class RandomPatterns {
 public:
  RandomPatterns(unsigned seed, PatternShape shape) : rng_(seed), shape_(std::move(shape)) {}
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  std::string pattern(int depth) {
    std::string out;
    int branches = pick(shape_.two_branch_odds) == 0 ? 2 : 1;
    for (int b = 0; b < branches; ++b) {
      if (b) out += '|';
      int pieces = shape_.fewest_pieces + pick(4);
      for (int i = 0; i < pieces; ++i) out += piece(depth);
    }
    return out;
  }

  std::string text(const std::string& alphabet, int max_length) {
    std::string t;
    int n = pick(max_length + 1);
    for (int i = 0; i < n; ++i) t += alphabet[static_cast<size_t>(pick(static_cast<int>(alphabet.size())))];
    return t;
  }

 private:
  std::string piece(int depth) {
    std::string atom;
    if (depth > 0 && pick(shape_.group_odds) == 0) {
      atom = '(';
      atom += pattern(depth - 1);
      atom += ')';
    } else {
      atom = shape_.atoms[static_cast<size_t>(pick(static_cast<int>(shape_.atoms.size())))];
    }
    return atom + shape_.postfixes[static_cast<size_t>(pick(static_cast<int>(shape_.postfixes.size())))];
  }

  std::mt19937 rng_;
  PatternShape shape_;
};

// ASCII letters lowered, as case folding sees the text.
inline std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

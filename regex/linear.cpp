// The linear matcher: lazily built deterministic automata over the
// epsilon-free automaton, for patterns without back-references; and the
// yes-or-no search, which hands patterns with them to the walk.
//
// For a search the set of (state, position) pairs a start can reach decides
// everything the walk reports when no captures are asked for: a start
// matches when an accepting pair is reachable, and its best end is the
// first or last accepting position. Three scans find the walk's answer:
// a forward scan from every start at once finds whether any match exists;
// a backward scan over the reversed automaton marks every position from
// which a match starts, giving the leftmost; a forward scan from that start
// alone gives the preferred end. Each scan reads a character once per
// position and keeps no per-position memory, so time is linear in the text
// and the stack does not grow with it. A caller that needs only yes or no
// gets the first scan alone, which stops where the first match ends; and
// before any scan a search for the pattern's literal, or for the literals
// one of which every match holds, passes over the texts that hold none.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "regex/literal.h"
#include "regex/literal_set.h"
#include "regex/program.h"
#include "regex/required.h"
#include "regex/text_bytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ERE_WIDE_SCANS 1  // 32-byte scans where the processor has them
#endif

namespace {

// Context classes of the character before a position (forward) or at it
// (backward); 0 is the start of the text or the terminating NUL.
constexpr std::uint8_t ctx_edge = 0;
constexpr std::uint8_t ctx_word = 1;
constexpr std::uint8_t ctx_other = 2;

constexpr std::uint8_t zw_always = 255;  // group open and close

// A lazily built automaton's table may grow to this many bytes (some two
// thousand states) before its cache is dropped and rebuilt from the current
// state.
constexpr size_t max_dfa_table_bytes = size_t{4} << 20;

// Table entries: the address of the next state's row | empty << 2 | stop <<
// 1 | flag, or `unknown` while not yet built. The flag says the closure
// accepts (forward) or holds the start (backward); stop says the scan cannot
// go on (the text's end, or no state left); empty says no state is left but
// a new start may still begin (forward, from any start). A scan thus leaves
// its fast path only on a nonzero low part, and on it the entry is the next
// row itself: one load a byte.
using Entry = std::uintptr_t;
constexpr Entry flag_bit = 1, stop_bit = 2, empty_bit = 4, low_bits = 7;
constexpr Entry unknown = low_bits;  // no row lies at address 0

bool assertion_holds(std::uint8_t kind, std::uint8_t before, std::uint8_t at) {
  bool word_before = before == ctx_word, word_at = at == ctx_word;
  switch (kind) {
    case ere_tr_start_of_text: return before == ctx_edge;
    case ere_tr_end_of_text: return at == ctx_edge;
    case ere_tr_start_of_word: return !word_before && word_at;
    case ere_tr_end_of_word: return word_before && !word_at;
    case ere_tr_inside_word: return word_before && word_at;
    case ere_tr_word_boundary: return word_before != word_at;
    default: return true;
  }
}

struct Edge {
  int set;     // index into the byte sets (consuming) or the assertion kind
  int target;  // the state reached (forward) or left (backward)
};

// The bytes a skip stops at, as ranges low..low + span, when there are few
// enough of them to be tested sixteen at a time.
constexpr int max_stop_ranges = 4;
struct StopRanges {
  int count = 0;  // 0: too many ranges, bytes are tested one by one
  // Each range's low end and span, repeated for the tests of 16 or 32 bytes.
  alignas(32) unsigned char low[max_stop_ranges][32] = {}, span[max_stop_ranges][32] = {};
};

// The set plans search for the literals one of which every match holds.
// The plans that go on to the scan come last, so that the line test's
// entry tells them by one comparison.
enum ContainsPlan : std::int8_t {
  plan_unknown,
  plan_literal,
  plan_set,
  plan_scan,
  plan_literal_then_scan,
  plan_set_then_scan
};

// The folded scan is the forward scan from every start over a text whose
// A to Z read as a to z.
enum Mode { forward_any_start, forward_one_start_cut, forward_one_start, backward, forward_any_start_folded };
constexpr int mode_count = 5;

bool any_start(int mode) { return mode == forward_any_start || mode == forward_any_start_folded; }

}  // namespace

struct Dfa {
  int mode = 0;
  int symbols = 0;  // classes, plus the text start for the backward scan
  int stride = 0;   // table row length: every byte, plus the text start
  std::unordered_map<std::string, int> index;
  std::vector<std::vector<int>> sets;
  std::vector<std::uint8_t> contexts;
  // Rows of `stride` entries. When it must grow, every entry that points
  // into it is moved along (grow_table).
  std::vector<Entry> table;
  std::vector<Entry> class_table;  // the same by class, `symbols` a row
  size_t max_states = 0;
  int initial[3] = {-1, -1, -1};    // the scan's first state, by context
  Entry initial_rows[3] = {};       // their rows, 0 until made
  const std::uint8_t* class_of = nullptr;  // of each byte as this scan reads it

  Entry row_of(int id) const {
    return reinterpret_cast<Entry>(table.data() + static_cast<size_t>(id) * static_cast<size_t>(stride));
  }
  int id_of(Entry row) const {
    return static_cast<int>((reinterpret_cast<const Entry*>(row) - table.data()) / stride);
  }
};

struct EreLinear {
  int states = 0;
  int start = 0;
  std::vector<std::uint8_t> accepting;
  std::vector<std::uint8_t> like_start;  // same edges and acceptance as the start state
  std::vector<std::vector<Edge>> consume, zero_width;       // forward
  std::vector<std::vector<Edge>> consume_back, zero_back;   // reversed
  std::vector<int> accepting_states;
  std::vector<std::array<std::uint8_t, 32>> byte_sets;
  std::unordered_map<std::string, int> set_index;
  std::vector<std::uint8_t> set_has_class;  // byte_sets.size() x classes
  std::uint8_t class_of[256] = {};
  std::uint8_t folded_class_of[256] = {};  // the class of the byte's lower case
  int classes = 0;
  std::vector<std::uint8_t> class_context;  // ctx_edge for the NUL class
  std::string literal;                      // every match contains it
  size_t rare_index = 0;                    // of its rarest byte
  bool only_literal = false;                // the pattern is the literal and nothing else
  bool literal_has_upper = false;           // so a folded text never holds it
  // Without a literal: literals one of which every match holds, and
  // whether the pattern is exactly their alternation.
  std::vector<std::string> literal_set;
  bool only_literal_set = false;
  // No match can begin after the text's first position (every path starts
  // with ^): once nothing is active a scan from every start is over.
  bool late_starts_fail = false;
  std::int8_t plan[2] = {plan_unknown, plan_unknown};  // of the yes-or-no search, by folding
  bool wide_scans = false;  // the processor reads 32 bytes at a time
  Dfa dfa[mode_count];
  bool skippable[256] = {};
  bool folded_skippable[256] = {};
  StopRanges stops, folded_stops;  // the bytes that are not skippable
  bool skippable_known = false;
  bool skip_enabled = true;
  long skip_entries = 0, skipped_bytes = 0;
  // Scratch of the subset steps.
  std::vector<unsigned> mark;
  unsigned generation = 0;
  std::vector<int> stack, closure, next;
  // The search for the literal in a NUL-terminated text, by folding, set
  // with the plan: 1 found, 0 not.
  int (*literal_in[2])(const EreLinear& l, const char* text) = {};
  EreLiteralFinder finders[2];  // for texts of known length, by folding
  EreLiteralSetFinder set_finders[2];  // the same for the literal set
};

namespace {

int intern_set(EreLinear& l, const std::array<std::uint8_t, 32>& bits) {
  std::string key(reinterpret_cast<const char*>(bits.data()), bits.size());
  auto it = l.set_index.find(key);
  if (it != l.set_index.end()) return it->second;
  l.byte_sets.push_back(bits);
  int id = static_cast<int>(l.byte_sets.size() - 1);
  l.set_index.emplace(std::move(key), id);
  return id;
}

std::array<std::uint8_t, 32> set_of(bool (*member)(unsigned, int), int arg) {
  std::array<std::uint8_t, 32> bits{};
  for (unsigned c = 1; c < 256; ++c) {
    if (member(c, arg)) ere_set_add(bits.data(), c);
  }
  return bits;
}

void add_consume(EreLinear& l, int from, int set, int to) {
  l.consume[static_cast<size_t>(from)].push_back({set, to});
  l.consume_back[static_cast<size_t>(to)].push_back({set, from});
}

int new_state(EreLinear& l) {
  l.accepting.push_back(0);
  l.consume.emplace_back();
  l.zero_width.emplace_back();
  l.consume_back.emplace_back();
  l.zero_back.emplace_back();
  return l.states++;
}

// Longest run of literal characters that every match contains: adjacent
// characters and strings of the top-level concatenation.
void collect_literals(const EreNode* n, std::string& run, std::string& best) {
  if (n->op == ere_op_concatenation) {
    collect_literals(n->first.child, run, best);
    collect_literals(n->second.right, run, best);
    return;
  }
  if (n->op == ere_op_char) {
    run += static_cast<char>(n->first.character);
  } else if (n->op == ere_op_string) {
    run.append(reinterpret_cast<const char*>(n->first.string + 1), n->first.string[0]);
  } else if (ere_is_assertion(n->op)) {
    return;  // zero-width: the characters on both sides stay adjacent
  } else {
    run.clear();
    return;
  }
  if (run.size() > best.size()) best = run;
}

std::vector<std::pair<int, int>> edge_list(const std::vector<Edge>& edges) {
  std::vector<std::pair<int, int>> out;
  for (const Edge& e : edges) out.emplace_back(e.set, e.target);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Whether state q leads to the same states on the same characters and
// assertions as the start state, and accepts alike: from any position the
// two then reach the same matches.
std::uint8_t behaves_like_start(const EreLinear& l, int q) {
  size_t a = static_cast<size_t>(q), b = static_cast<size_t>(l.start);
  return l.accepting[a] == l.accepting[b] && edge_list(l.consume[a]) == edge_list(l.consume[b]) &&
         edge_list(l.zero_width[a]) == edge_list(l.zero_width[b]);
}

// Only characters and strings, one after another.
bool is_only_literal(const EreNode* n) {
  if (n->op == ere_op_concatenation) return is_only_literal(n->first.child) && is_only_literal(n->second.right);
  return n->op == ere_op_char || n->op == ere_op_string;
}

// Whether a start after the text's first position, before a character of
// any context, can neither accept nor go on consuming.
bool late_starts_fail(const EreLinear& l) {
  for (std::uint8_t before : {ctx_word, ctx_other}) {
    for (std::uint8_t at : {ctx_edge, ctx_word, ctx_other}) {
      std::vector<int> stack{l.start};
      std::vector<std::uint8_t> seen(static_cast<size_t>(l.states), 0);
      while (!stack.empty()) {
        int q = stack.back();
        stack.pop_back();
        if (seen[static_cast<size_t>(q)]) continue;
        seen[static_cast<size_t>(q)] = 1;
        if (l.accepting[static_cast<size_t>(q)] || !l.consume[static_cast<size_t>(q)].empty()) return false;
        for (const Edge& e : l.zero_width[static_cast<size_t>(q)]) {
          if (assertion_holds(static_cast<std::uint8_t>(e.set), before, at)) stack.push_back(e.target);
        }
      }
    }
  }
  return true;
}

void build_classes(EreLinear& l) {
  // Bytes that every set, the word test and the NUL test treat alike share
  // a class.
  std::vector<std::string> signature(256);
  for (unsigned c = 0; c < 256; ++c) {
    signature[c] += c == 0 ? 'z' : ere_is_word_char(static_cast<unsigned char>(c)) ? 'w' : 'o';
    for (const auto& s : l.byte_sets) signature[c] += ere_set_has(s.data(), c) ? '1' : '0';
  }
  std::unordered_map<std::string, int> ids;
  for (unsigned c = 0; c < 256; ++c) {
    auto it = ids.find(signature[c]);
    int id;
    if (it == ids.end()) {
      id = static_cast<int>(ids.size());
      ids.emplace(signature[c], id);
      l.class_context.push_back(c == 0 ? ctx_edge
                                : ere_is_word_char(static_cast<unsigned char>(c)) ? ctx_word
                                                                                  : ctx_other);
    } else {
      id = it->second;
    }
    l.class_of[c] = static_cast<std::uint8_t>(id);
  }
  l.classes = static_cast<int>(ids.size());
  for (unsigned c = 0; c < 256; ++c) l.folded_class_of[c] = l.class_of[ere_folded(static_cast<unsigned char>(c))];
  l.set_has_class.assign(l.byte_sets.size() * static_cast<size_t>(l.classes), 0);
  for (unsigned c = 0; c < 256; ++c) {
    for (size_t s = 0; s < l.byte_sets.size(); ++s) {
      if (ere_set_has(l.byte_sets[s].data(), c)) l.set_has_class[s * static_cast<size_t>(l.classes) + l.class_of[c]] = 1;
    }
  }
}

bool in_set(const EreLinear& l, int set, int cls) {
  return l.set_has_class[static_cast<size_t>(set) * static_cast<size_t>(l.classes) + static_cast<size_t>(cls)] != 0;
}

// Forward step of a set of states on the character class cls at a position
// whose preceding character has context `before`: the zero-width closure,
// whether it accepts, and the states after the character.
std::int32_t forward_step(EreLinear& l, Dfa& d, int from, int cls) {
  std::uint8_t before = d.contexts[static_cast<size_t>(from)];
  std::uint8_t at = l.class_context[static_cast<size_t>(cls)];
  bool cut = d.mode != forward_one_start;
  ++l.generation;
  l.stack.assign(d.sets[static_cast<size_t>(from)].begin(), d.sets[static_cast<size_t>(from)].end());
  if (any_start(d.mode)) l.stack.push_back(l.start);
  l.closure.clear();
  bool accepts = false;
  while (!l.stack.empty()) {
    int q = l.stack.back();
    l.stack.pop_back();
    if (l.mark[static_cast<size_t>(q)] == l.generation) continue;
    l.mark[static_cast<size_t>(q)] = l.generation;
    l.closure.push_back(q);
    if (l.accepting[static_cast<size_t>(q)]) {
      accepts = true;
      if (cut) continue;
    }
    for (const Edge& e : l.zero_width[static_cast<size_t>(q)]) {
      if (assertion_holds(static_cast<std::uint8_t>(e.set), before, at)) l.stack.push_back(e.target);
    }
  }
  ++l.generation;
  l.next.clear();
  if (at != ctx_edge) {
    for (int q : l.closure) {
      if (cut && l.accepting[static_cast<size_t>(q)]) continue;
      for (const Edge& e : l.consume[static_cast<size_t>(q)]) {
        if (in_set(l, e.set, cls) && l.mark[static_cast<size_t>(e.target)] != l.generation) {
          l.mark[static_cast<size_t>(e.target)] = l.generation;
          // A scan from every start holds the start state at every step, so
          // a state that behaves exactly like it adds nothing: dropping it
          // lets a repetition at the pattern's head be skipped over.
          if (!(any_start(d.mode) && l.like_start[static_cast<size_t>(e.target)])) l.next.push_back(e.target);
        }
      }
    }
  }
  return accepts ? 1 : 0;
}

// Backward step: the states at a position (the carried set stepped back over
// the character there, plus every accepting state) closed backwards over the
// zero-width transitions that hold between the character before (class cls,
// or the text start when cls == classes) and the one at the position.
std::int32_t backward_step(EreLinear& l, Dfa& d, int from, int cls) {
  std::uint8_t at = d.contexts[static_cast<size_t>(from)];
  std::uint8_t before = cls == l.classes ? ctx_edge : l.class_context[static_cast<size_t>(cls)];
  ++l.generation;
  l.stack.assign(d.sets[static_cast<size_t>(from)].begin(), d.sets[static_cast<size_t>(from)].end());
  l.stack.insert(l.stack.end(), l.accepting_states.begin(), l.accepting_states.end());
  l.closure.clear();
  bool starts = false;
  while (!l.stack.empty()) {
    int q = l.stack.back();
    l.stack.pop_back();
    if (l.mark[static_cast<size_t>(q)] == l.generation) continue;
    l.mark[static_cast<size_t>(q)] = l.generation;
    l.closure.push_back(q);
    if (q == l.start) starts = true;
    for (const Edge& e : l.zero_back[static_cast<size_t>(q)]) {
      if (assertion_holds(static_cast<std::uint8_t>(e.set), before, at)) l.stack.push_back(e.target);
    }
  }
  ++l.generation;
  l.next.clear();
  if (cls != l.classes) {
    for (int q : l.closure) {
      for (const Edge& e : l.consume_back[static_cast<size_t>(q)]) {
        if (in_set(l, e.set, cls) && l.mark[static_cast<size_t>(e.target)] != l.generation) {
          l.mark[static_cast<size_t>(e.target)] = l.generation;
          l.next.push_back(e.target);
        }
      }
    }
  }
  return starts ? 1 : 0;
}

void clear_dfa(Dfa& d) {
  d.index.clear();
  d.sets.clear();
  d.contexts.clear();
  d.table.clear();
  d.class_table.clear();
  d.initial[0] = d.initial[1] = d.initial[2] = -1;
  d.initial_rows[0] = d.initial_rows[1] = d.initial_rows[2] = 0;
}

// Room for twice the rows (at most max_states), in a new block: the entries
// of both tables move with it. Callers hold no row across the interning
// that calls this, only the entry it returns.
void grow_table(Dfa& d) {
  size_t stride = static_cast<size_t>(d.stride);
  size_t rows = std::min(std::max(size_t{8}, 2 * d.table.capacity() / stride), d.max_states);
  std::vector<Entry> bigger;
  bigger.reserve(rows * stride);
  bigger.assign(d.table.begin(), d.table.end());
  Entry from = reinterpret_cast<Entry>(d.table.data()), to = reinterpret_cast<Entry>(bigger.data());
  for (std::vector<Entry>* entries : {&bigger, &d.class_table}) {
    for (Entry& e : *entries) {
      if (e != unknown) e = e - from + to;  // both blocks are 8-aligned: the low bits stay
    }
  }
  for (Entry& e : d.initial_rows) {
    if (e) e = e - from + to;
  }
  d.table.swap(bigger);
}

int intern_state(Dfa& d, std::vector<int>& set, std::uint8_t context) {
  std::sort(set.begin(), set.end());
  std::string key(1, static_cast<char>(context));
  key.append(reinterpret_cast<const char*>(set.data()), set.size() * sizeof(int));
  auto it = d.index.find(key);
  if (it != d.index.end()) return it->second;
  int id = static_cast<int>(d.sets.size());
  d.index.emplace(std::move(key), id);
  d.sets.push_back(set);
  d.contexts.push_back(context);
  if (d.table.size() + static_cast<size_t>(d.stride) > d.table.capacity()) grow_table(d);
  d.table.resize(d.table.size() + static_cast<size_t>(d.stride), unknown);
  d.class_table.resize(d.class_table.size() + static_cast<size_t>(d.symbols), unknown);
  return id;
}

// The transition of the state at `row` on `symbol` (a byte, or the text
// start for the backward scan), built when first needed. Building may drop
// the whole cache; the result then names a row of the new one.
Entry transition(EreLinear& l, Dfa& d, Entry row, int symbol) {
  int from = d.id_of(row);
  bool text_start = d.mode == backward && symbol == 256;
  int cls = text_start ? l.classes : d.class_of[symbol];
  size_t class_slot = static_cast<size_t>(from) * static_cast<size_t>(d.symbols) + static_cast<size_t>(cls);
  Entry t = d.class_table[class_slot];
  if (t == unknown) {
    Entry flag = d.mode == backward ? backward_step(l, d, from, cls) : forward_step(l, d, from, cls);
    std::uint8_t context = text_start ? ctx_edge : l.class_context[static_cast<size_t>(cls)];
    bool stop = (d.mode != backward && context == ctx_edge) || (d.mode == backward && text_start) ||
                ((d.mode == forward_one_start || d.mode == forward_one_start_cut) && l.next.empty());
    if (any_start(d.mode) && l.late_starts_fail && l.next.empty()) stop = true;
    bool empty = any_start(d.mode) && l.skip_enabled && l.next.empty() && !stop;
    bool flush = d.sets.size() >= d.max_states;
    if (flush) clear_dfa(d);
    int to = intern_state(d, l.next, context);
    t = d.row_of(to) | (stop ? stop_bit : 0) | (empty ? empty_bit : 0) | flag;
    if (flush) return t;
    d.class_table[class_slot] = t;
  }
  d.table[static_cast<size_t>(from) * static_cast<size_t>(d.stride) + static_cast<size_t>(symbol)] = t;
  return t;
}

Dfa& dfa(EreLinear& l, int mode) {
  Dfa& d = l.dfa[mode];
  if (d.symbols == 0) {
    d.mode = mode;
    d.symbols = l.classes + (mode == backward ? 1 : 0);
    d.stride = mode == backward ? 264 : 256;  // every byte, plus the text start
    d.class_of = mode == forward_any_start_folded ? l.folded_class_of : l.class_of;
    d.max_states = max_dfa_table_bytes / (static_cast<size_t>(d.stride) * sizeof(Entry));
  }
  return d;
}

EreLinear& linear_of(EreProgram* program) {
  if (!program->linear) program->linear = ere_linear_new(program);
  return *program->linear;
}

std::uint8_t context_before(const EreLinear& l, const std::uint8_t* class_of, const char* text, int position) {
  if (position == 0) return ctx_edge;
  return l.class_context[class_of[static_cast<unsigned char>(text[position - 1])]];
}

__attribute__((noinline)) void make_initial(EreLinear& l, Dfa& d, std::uint8_t context) {
  if (d.sets.size() >= d.max_states) clear_dfa(d);
  std::vector<int> s;
  if (d.mode == forward_one_start || d.mode == forward_one_start_cut) s.push_back(l.start);
  d.initial[context] = intern_state(d, s, context);
  d.initial_rows[context] = d.row_of(d.initial[context]);
}

// Row of the scan's first state.
Entry initial_row(EreLinear& l, Dfa& d, std::uint8_t context) {
  if (!d.initial_rows[context]) make_initial(l, d, context);
  return d.initial_rows[context];
}

StopRanges stop_ranges(const bool* skippable) {
  StopRanges r;
  for (int c = 0; c < 256;) {
    if (skippable[c]) {
      ++c;
      continue;
    }
    int low = c;
    while (c < 256 && !skippable[c]) ++c;
    if (r.count == max_stop_ranges) return StopRanges{};
    std::memset(r.low[r.count], low, sizeof r.low[0]);
    std::memset(r.span[r.count], c - 1 - low, sizeof r.span[0]);
    ++r.count;
  }
  return r;
}

#if defined(__SSE2__)
// An aligned block of sixteen bytes. Scans read the whole block that holds
// a text's NUL, which may run past the text's allocation though never past
// its page.
__attribute__((ERE_READS_PAST_TEXT)) inline __m128i load_block(const void* at) {
  return _mm_load_si128(static_cast<const __m128i*>(at));
}
#endif

#if defined(ERE_WIDE_SCANS)
// As load_block, 32 bytes.
__attribute__((target("avx2"), ERE_READS_PAST_TEXT)) inline __m256i load_wide_block(const void* at) {
  return _mm256_load_si256(static_cast<const __m256i*>(at));
}

// skip_to_stop 32 bytes at a time.
template <int n, bool bounded>
__attribute__((target("avx2"))) const unsigned char* skip_to_stop_wide(const unsigned char* p, const StopRanges& r,
                                                                       const unsigned char* limit) {
  __m256i low[n], span[n];
  for (int i = 0; i < n; ++i) {
    low[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(r.low[i]));
    span[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(r.span[i]));
  }
  auto stops_in = [&](const unsigned char* at) __attribute__((target("avx2"))) {
    __m256i x = load_wide_block(at);
    __m256i m = _mm256_setzero_si256();
    for (int i = 0; i < n; ++i) {
      __m256i d = _mm256_sub_epi8(x, low[i]);
      m = _mm256_or_si256(m, _mm256_cmpeq_epi8(_mm256_min_epu8(d, span[i]), d));
    }
    return static_cast<unsigned>(_mm256_movemask_epi8(m));
  };
  if (bounded && p >= limit) return limit;
  unsigned misalign = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 31);
  const unsigned char* block = p - misalign;
  // A bounded skip ends in the block of the text's last byte at the latest,
  // and goes no further than the limit.
  const unsigned char* last = bounded ? limit - 1 - (reinterpret_cast<std::uintptr_t>(limit - 1) & 31) : nullptr;
  for (unsigned keep = ~0u << misalign;; block += 32, keep = ~0u) {
    unsigned hits = stops_in(block) & keep;
    if (!bounded) {
      if (hits) return block + __builtin_ctz(hits);
    } else if (hits | (block == last)) {
      return std::min(block + (hits ? __builtin_ctz(hits) : 32), limit);
    }
  }
}
#endif

#if defined(__SSE2__)

// First byte at or after p that a skip stops at. The NUL is always one, and
// the reads are aligned blocks of 16, so none crosses into a page the text
// does not reach; bytes before p are masked off. A bounded skip stops at
// the limit too, and reads no block that lies wholly at or after it.
template <int n, bool bounded>
const unsigned char* skip_to_stop(const unsigned char* p, const StopRanges& r, const unsigned char* limit) {
  __m128i low[n], span[n];
  for (int i = 0; i < n; ++i) {
    low[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(r.low[i]));
    span[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(r.span[i]));
  }
  auto stops_in = [&](const unsigned char* at) {
    __m128i x = load_block(at);
    __m128i m = _mm_setzero_si128();
    for (int i = 0; i < n; ++i) {
      __m128i d = _mm_sub_epi8(x, low[i]);  // in the range when d <= span, unsigned
      m = _mm_or_si128(m, _mm_cmpeq_epi8(_mm_min_epu8(d, span[i]), d));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(m));
  };
  if (bounded && p >= limit) return limit;
  unsigned misalign = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 15);
  const unsigned char* block = p - misalign;
  const unsigned char* last = bounded ? limit - 1 - (reinterpret_cast<std::uintptr_t>(limit - 1) & 15) : nullptr;
  for (unsigned keep = 0xffffu << misalign;; block += 16, keep = 0xffffu) {
    unsigned hits = stops_in(block) & keep;
    if (!bounded) {
      if (hits) return block + __builtin_ctz(hits);
    } else if (hits | (block == last)) {
      return std::min(block + (hits ? __builtin_ctz(hits) : 16), limit);
    }
  }
}
#endif

template <bool bounded>
const unsigned char* skip_run(const unsigned char* p, const bool* skippable, const StopRanges& r, bool wide,
                              const unsigned char* limit) {
#if defined(ERE_WIDE_SCANS)
  if (wide) {
    switch (r.count) {
      case 1: return skip_to_stop_wide<1, bounded>(p, r, limit);
      case 2: return skip_to_stop_wide<2, bounded>(p, r, limit);
      case 3: return skip_to_stop_wide<3, bounded>(p, r, limit);
      case 4: return skip_to_stop_wide<4, bounded>(p, r, limit);
      default: break;
    }
  }
#else
  (void)wide;
#endif
#if defined(__SSE2__)
  switch (r.count) {
    case 1: return skip_to_stop<1, bounded>(p, r, limit);
    case 2: return skip_to_stop<2, bounded>(p, r, limit);
    case 3: return skip_to_stop<3, bounded>(p, r, limit);
    case 4: return skip_to_stop<4, bounded>(p, r, limit);
    default: break;
  }
#else
  (void)r;
#endif
  while ((!bounded || p < limit) && skippable[*p]) ++p;
  return p;
}

// Bytes after which, from a state with nothing active, still nothing is
// active and nothing accepted, whatever came before: a scan in such a state
// passes over them without stepping the automaton.
void find_skippable_bytes(EreLinear& l, Dfa& d) {
  std::vector<std::uint8_t> skip_class(static_cast<size_t>(l.classes), 1);
  for (std::uint8_t context = 0; context < 3; ++context) {
    int from = d.id_of(initial_row(l, d, context));
    for (int cls = 0; cls < l.classes; ++cls) {
      if (forward_step(l, d, from, cls) || !l.next.empty()) skip_class[static_cast<size_t>(cls)] = 0;
    }
  }
  for (int c = 0; c < 256; ++c) l.skippable[c] = c != 0 && skip_class[l.class_of[c]];
  for (int c = 0; c < 256; ++c) l.folded_skippable[c] = l.skippable[ere_folded(static_cast<unsigned char>(c))];
  l.stops = stop_ranges(l.skippable);
  l.folded_stops = stop_ranges(l.folded_skippable);
  l.skippable_known = true;
}

// First position at or after `from` where some match ends, or -1. A
// bounded scan takes the text to end at `end` (or at a NUL before it) and
// reads nothing from there on.
template <bool bounded = false>
__attribute__((noinline)) int first_accepting_end(EreLinear& l, const char* text, int from,
                                                 int mode = forward_any_start, const char* end = nullptr) {
  if (!l.skippable_known) find_skippable_bytes(l, dfa(l, forward_any_start));
  Dfa& d = dfa(l, mode);
  const bool* skippable = mode == forward_any_start_folded ? l.folded_skippable : l.skippable;
  const StopRanges& stops = mode == forward_any_start_folded ? l.folded_stops : l.stops;
  Entry row = initial_row(l, d, context_before(l, d.class_of, text, from));
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text + from);
  const unsigned char* limit = reinterpret_cast<const unsigned char*>(end);
  for (;;) {
    // At the limit the scan reads a NUL, from a place of its own: choosing
    // where to read costs no branch.
    static const unsigned char terminator = 0;
    unsigned c = bounded ? *(p == limit ? &terminator : p) : *p;
    Entry t = reinterpret_cast<const Entry*>(row)[c];
    if (t & low_bits) {
      if (t == unknown) t = transition(l, d, row, static_cast<int>(c));
      if (t & flag_bit) return static_cast<int>(reinterpret_cast<const char*>(p) - text);
      if (t & stop_bit) return -1;
      if (t & empty_bit) {
        const unsigned char* q = ++p;
        p = skip_run<bounded>(p, skippable, stops, l.wide_scans, limit);
        // Skipping pays only when runs are long; on text where they are
        // short, rebuild the automaton without the empty marks.
        l.skipped_bytes += p - q;
        bool rebuilt = false;
        if (++l.skip_entries == 4096) {
          if (l.skipped_bytes < 8 * l.skip_entries) {
            l.skip_enabled = false;
            clear_dfa(d);
            rebuilt = true;
          }
          l.skip_entries = l.skipped_bytes = 0;
        }
        if (p == q && !rebuilt) {
          row = t & ~low_bits;
        } else {
          row = initial_row(l, d, l.class_context[d.class_of[p[-1]]]);
        }
        continue;
      }
      t &= ~low_bits;
    }
    row = t;
    ++p;
  }
}

// Smallest position in [from, limit] from which a match (ending at or
// before limit) starts, or -1.
int leftmost_start(EreLinear& l, const char* text, int from, int limit) {
  Dfa& d = dfa(l, backward);
  unsigned char at = static_cast<unsigned char>(text[limit]);
  Entry row = initial_row(l, d, l.class_context[l.class_of[at]]);
  int found = -1;
  for (int p = limit;; --p) {
    int symbol = p == 0 ? 256 : static_cast<unsigned char>(text[p - 1]);
    Entry t = reinterpret_cast<const Entry*>(row)[symbol];
    if (t == unknown) t = transition(l, d, row, symbol);
    if (t & flag_bit) found = p;
    if (p == from) return found;
    row = t & ~low_bits;
  }
}

// Preferred end of the match from `from`, ends at most limit, or -1.
int best_end(EreLinear& l, int flags, const char* text, int from, int limit) {
  Dfa& d = dfa(l, (flags & ere_stop_at_accept) ? forward_one_start_cut : forward_one_start);
  Entry row = initial_row(l, d, context_before(l, l.class_of, text, from));
  bool shortest = flags & ere_prefer_shortest;
  int best = -1;
  for (int p = from;; ++p) {
    unsigned char c = static_cast<unsigned char>(text[p]);
    Entry t = reinterpret_cast<const Entry*>(row)[c];
    if (t == unknown) t = transition(l, d, row, c);
    if (t & flag_bit) {
      best = p;
      if (shortest) return best;
    }
    if (p >= limit || (t & stop_bit)) return best;
    row = t & ~low_bits;
  }
}

// Whether the literal begins at `begin`. It holds no NUL, so the comparison
// stops at the text's end.
template <bool fold>
bool literal_at(const char* begin, const char* lit, size_t n) {
  size_t i = 0;
  if (fold) {
    while (i < n && ere_folded(static_cast<unsigned char>(begin[i])) == static_cast<unsigned char>(lit[i])) ++i;
  } else {
    while (i < n && begin[i] == lit[i]) ++i;
  }
  return i == n;
}

// Whether the literal occurs in the text, in one pass up to its NUL: the
// candidates are the places of its rare byte (in either case when folding),
// looked for with the terminator in blocks of sixteen bytes. The reads are
// aligned blocks, so none crosses into a page the text does not reach;
// bytes before the text are masked off.
template <bool fold>
__attribute__((noinline)) int has_literal(const EreLinear& l, const char* text) {
  const char* lit = l.literal.data();
  size_t n = l.literal.size(), at = l.rare_index;
  if (at && strnlen(text, at) < at) return false;
  char a = lit[at];
  char b = fold && a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a;
  const char* s = text + at;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), zero = _mm_setzero_si128();
  auto ends_in = [&](__m128i x) { return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, zero))); };
  auto hits_in = [&](__m128i x) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb))));
  };
  // The NULs and candidates of the 32 (or 16) bytes from `block`: 1 found,
  // 0 not there, -1 go on.
  auto examine = [&](const char* block, unsigned ends, unsigned hits) {
    if (ends) hits &= (ends & (0u - ends)) - 1;  // only those before the NUL
    while (hits) {
      const char* hit = block + __builtin_ctz(hits);
      hits &= hits - 1;
      if (literal_at<fold>(hit - at, lit, n)) return 1;
    }
    return ends ? 0 : -1;
  };
  unsigned misalign = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(s) & 15);
  const char* block = s - misalign;
  __m128i x = load_block(block);
  int verdict = examine(block, ends_in(x) & (0xffffu << misalign), hits_in(x) & (0xffffu << misalign));
  if (verdict >= 0) return verdict != 0;
  block += 16;
  // Then pairs of blocks from a 32-byte boundary, which never cross a page
  // either.
  if (reinterpret_cast<std::uintptr_t>(block) & 16) {
    x = load_block(block);
    verdict = examine(block, ends_in(x), hits_in(x));
    if (verdict >= 0) return verdict != 0;
    block += 16;
  }
  for (;; block += 32) {
    __m128i x0 = load_block(block);
    __m128i x1 = load_block(block + 16);
    __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x0, zero), _mm_cmpeq_epi8(x1, zero)),
                               _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x0, va), _mm_cmpeq_epi8(x0, vb)),
                                            _mm_or_si128(_mm_cmpeq_epi8(x1, va), _mm_cmpeq_epi8(x1, vb))));
    if (!_mm_movemask_epi8(any)) continue;
    verdict = examine(block, ends_in(x0) | ends_in(x1) << 16, hits_in(x0) | hits_in(x1) << 16);
    if (verdict >= 0) return verdict != 0;
  }
#else
  for (const char* p = s; *p; ++p) {
    if ((*p == a || *p == b) && literal_at<fold>(p - at, lit, n)) return true;
  }
  return false;
#endif
}

#if defined(ERE_WIDE_SCANS)
// The NULs and candidates of 32 bytes from `block`: 1 found, 0 not there,
// -1 go on.
template <bool fold>
int examine_block(const char* block, unsigned ends, unsigned hits, const char* lit, size_t n, size_t at) {
  if (ends) hits &= (ends & (0u - ends)) - 1;  // only those before the NUL
  while (hits) {
    const char* hit = block + __builtin_ctz(hits);
    hits &= hits - 1;
    if (literal_at<fold>(hit - at, lit, n)) return 1;
  }
  return ends ? 0 : -1;
}

// has_literal 32 bytes at a time: fewer rounds on short texts, and fewer
// of the mispredicted branches where a text ends.
template <bool fold>
__attribute__((target("avx2"), noinline)) int has_literal_wide(const EreLinear& l, const char* text) {
  const char* lit = l.literal.data();
  size_t n = l.literal.size(), at = l.rare_index;
  if (at && strnlen(text, at) < at) return false;
  char a = lit[at];
  char b = fold && a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a;
  const char* s = text + at;
  const __m256i va = _mm256_set1_epi8(a), vb = _mm256_set1_epi8(b), zero = _mm256_setzero_si256();
  unsigned misalign = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(s) & 31);
  const char* block = s - misalign;
  for (unsigned keep = ~0u << misalign;; block += 32, keep = ~0u) {
    __m256i x = load_wide_block(block);
    __m256i end = _mm256_cmpeq_epi8(x, zero);
    __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi8(x, va), _mm256_cmpeq_epi8(x, vb));
    unsigned ends = static_cast<unsigned>(_mm256_movemask_epi8(end)) & keep;
    unsigned hits = static_cast<unsigned>(_mm256_movemask_epi8(hit)) & keep;
    if (!(ends | hits)) continue;
    int verdict = examine_block<fold>(block, ends, hits, lit, n, at);
    if (verdict >= 0) return verdict != 0;
  }
}

bool wide_scans() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}
#endif

bool contains_literal(const EreLinear& l, const char* text) {
#if defined(ERE_WIDE_SCANS)
  if (l.wide_scans) return has_literal_wide<false>(l, text);
#endif
  return has_literal<false>(l, text);
}

int never_holds(const EreLinear&, const char*) { return 0; }

// The literal search a line test calls, chosen once.
void choose_literal_searches(EreLinear& l) {
  l.literal_in[0] = has_literal<false>;
  l.literal_in[1] = l.literal_has_upper ? never_holds : has_literal<true>;
#if defined(ERE_WIDE_SCANS)
  if (l.wide_scans) {
    l.literal_in[0] = has_literal_wide<false>;
    if (!l.literal_has_upper) l.literal_in[1] = has_literal_wide<true>;
  }
#endif
}

}  // namespace

bool ere_linear_wide_scans = true;

EreLinear* ere_linear_new(const EreProgram* program) {
  EreLinear* lp = new EreLinear;
  EreLinear& l = *lp;
  const EreAutomaton* a = program->automaton;
  for (int s = 0; s < a->state_count; ++s) new_state(l);
  l.start = program->start;
  std::array<std::uint8_t, 32> any = set_of([](unsigned, int) { return true; }, 0);
  std::array<std::uint8_t, 32> word =
      set_of([](unsigned c, int) { return ere_is_word_char(static_cast<unsigned char>(c)); }, 0);
  std::array<std::uint8_t, 32> nonword =
      set_of([](unsigned c, int) { return !ere_is_word_char(static_cast<unsigned char>(c)); }, 0);
  for (int s = 0; s < a->state_count; ++s) {
    l.accepting[static_cast<size_t>(s)] = (a->flags[s] & ere_state_accepting) ? 1 : 0;
    if (l.accepting[static_cast<size_t>(s)]) l.accepting_states.push_back(s);
    for (int i = a->heads[s]; i >= 0; i = a->transitions[i].next) {
      const EreTransition& t = a->transitions[i];
      switch (t.kind) {
        case ere_tr_char: {
          std::array<std::uint8_t, 32> b{};
          ere_set_add(b.data(), static_cast<unsigned>(t.payload.character));
          b[0] &= 0x7f;
          add_consume(l, s, intern_set(l, b), t.target);
          break;
        }
        case ere_tr_not_char: {
          std::array<std::uint8_t, 32> b = any;
          b[static_cast<unsigned>(t.payload.character) >> 3] &=
              static_cast<std::uint8_t>(~(0x80u >> (static_cast<unsigned>(t.payload.character) & 7)));
          add_consume(l, s, intern_set(l, b), t.target);
          break;
        }
        case ere_tr_string: {
          int from = s;
          int n = t.payload.string[0];
          for (int k = 1; k <= n; ++k) {
            std::array<std::uint8_t, 32> b{};
            ere_set_add(b.data(), t.payload.string[k]);
            int to = k == n ? t.target : new_state(l);
            add_consume(l, from, intern_set(l, b), to);
            from = to;
          }
          break;
        }
        case ere_tr_any: add_consume(l, s, intern_set(l, any), t.target); break;
        case ere_tr_set: {
          std::array<std::uint8_t, 32> b;
          std::memcpy(b.data(), t.payload.set, 32);
          b[0] &= 0x7f;
          add_consume(l, s, intern_set(l, b), t.target);
          break;
        }
        case ere_tr_word: add_consume(l, s, intern_set(l, word), t.target); break;
        case ere_tr_nonword: add_consume(l, s, intern_set(l, nonword), t.target); break;
        case ere_tr_group_open:
        case ere_tr_group_close:
        case ere_tr_start_of_text:
        case ere_tr_end_of_text:
        case ere_tr_start_of_word:
        case ere_tr_end_of_word:
        case ere_tr_inside_word:
        case ere_tr_word_boundary: {
          int kind = (t.kind == ere_tr_group_open || t.kind == ere_tr_group_close) ? zw_always : t.kind;
          l.zero_width[static_cast<size_t>(s)].push_back({kind, t.target});
          l.zero_back[static_cast<size_t>(t.target)].push_back({kind, s});
          break;
        }
        default: break;  // back-references never reach this matcher
      }
    }
  }
  build_classes(l);
  l.mark.assign(static_cast<size_t>(l.states), 0);
  std::string run;
  collect_literals(program->tree, run, l.literal);
  bool literal_is_all = !l.literal.empty() && is_only_literal(program->tree);
  if (l.literal.empty()) {
    EreRequiredLiterals required = ere_required_literals(program->tree);
    if (required.literals.size() == 1) {
      l.literal = required.literals[0];
      literal_is_all = required.whole;
    } else {
      l.literal_set = std::move(required.literals);
      l.only_literal_set = required.whole;
    }
  }
  for (size_t i = 0; i < l.literal.size(); ++i) {
    // Searching for the rarest byte makes the scan stop least often.
    if (ere_byte_commonness(static_cast<unsigned char>(l.literal[i])) <
        ere_byte_commonness(static_cast<unsigned char>(l.literal[l.rare_index])))
      l.rare_index = i;
    if (l.literal[i] >= 'A' && l.literal[i] <= 'Z') l.literal_has_upper = true;
  }
  l.only_literal = literal_is_all;
  l.late_starts_fail = late_starts_fail(l);
#if defined(ERE_WIDE_SCANS)
  l.wide_scans = ere_linear_wide_scans && wide_scans();
#endif
  if (!l.literal.empty()) {
    for (int fold = 0; fold < 2; ++fold) ere_literal_finder_init(l.finders[fold], l.literal, fold != 0, l.wide_scans);
  }
  if (!l.literal_set.empty()) {
    for (int fold = 0; fold < 2; ++fold) {
      ere_literal_set_finder_init(l.set_finders[fold], l.literal_set, fold != 0,
                                  l.wide_scans ? EreSetWidth::wide : EreSetWidth::narrow);
    }
  }
  l.like_start.assign(static_cast<size_t>(l.states), 0);
  for (int q = 0; q < l.states; ++q) l.like_start[static_cast<size_t>(q)] = behaves_like_start(l, q);
  return lp;
}

void ere_linear_free(EreLinear* linear) { delete linear; }

int ere_linear_run(EreProgram* program, int match_flags, const char* text, int start_offset, int limit_offset) {
  return best_end(linear_of(program), match_flags, text, start_offset, limit_offset);
}

namespace {

// How a yes-or-no search goes about a pattern: its literal (or its set of
// literals) alone, the literal and then the scan, or the scan alone.
void plan_contains(EreLinear& l) {
  if (!l.skippable_known) find_skippable_bytes(l, dfa(l, forward_any_start));
  for (int fold = 0; fold < 2; ++fold) {
    // A pattern tied to the text's start ends its scan within a few bytes,
    // sooner than a search for its literal would; and a scan that skips
    // sixteen bytes at a time to where a match may start is as quick as a
    // search for one byte.
    bool quick_skips = (fold ? l.folded_stops : l.stops).count != 0;
    // Such a scan is as quick as a search for a set of one-byte literals
    // too, unless the set can never occur.
    const EreLiteralSetFinder& set = l.set_finders[fold];
    bool set_pays = !l.literal_set.empty() && (set.literals.empty() || set.shortest > 1 || !quick_skips);
    if (l.late_starts_fail) l.plan[fold] = plan_scan;
    else if (l.literal.empty() && !set_pays) l.plan[fold] = plan_scan;
    else if (l.literal.empty()) l.plan[fold] = l.only_literal_set ? plan_set : plan_set_then_scan;
    else if (l.only_literal) l.plan[fold] = plan_literal;
    else if (l.literal.size() > 1 || !quick_skips) l.plan[fold] = plan_literal_then_scan;
    else l.plan[fold] = plan_scan;
  }
  choose_literal_searches(l);
}

int linear_contains(EreLinear& l, int fold, const char* text, int start_offset) {
  const char* from = text + start_offset;
  switch (l.plan[fold]) {
    case plan_literal: return l.literal_in[fold](l, from);
    case plan_literal_then_scan:
      if (!l.literal_in[fold](l, from)) return 0;
      break;
    case plan_set:
    case plan_set_then_scan: {
      const EreLiteralSetFinder& f = l.set_finders[fold];
      if (!f.search(f, from, std::strlen(from))) return 0;
      if (l.plan[fold] == plan_set) return 1;
      break;
    }
    default: break;
  }
  return first_accepting_end(l, text, start_offset, fold ? forward_any_start_folded : forward_any_start) >= 0 ? 1
                                                                                                            : 0;
}

// The walk reads the text as it is, so a folded search gives it a lowered
// copy; the offsets stay those of the original. Kept apart so that the
// line tests of the linear matcher stay a short call.
__attribute__((noinline)) int walk_contains(EreProgram* program, int fold_case, const char* text,
                                            int start_offset) {
  std::string work;
  if (fold_case) {
    work.assign(text);
    for (char& c : work) c = static_cast<char>(ere_folded(static_cast<unsigned char>(c)));
    text = work.c_str();
  }
  int start = 0, length = 0;
  // Stopping at the first accepting state ends each path soonest; it
  // changes which end is kept, never whether there is one.
  return ere_walk_search(program, ere_stop_at_accept, text, start_offset, &start, &length, nullptr);
}

__attribute__((noinline)) int first_contains(EreProgram* program, int fold, const char* text, int start_offset) {
  if (start_offset < 0) return 0;
  if (program->has_backref)
    return ere_superset_admits(program, fold, text, start_offset) ? walk_contains(program, fold, text, start_offset) : 0;
  EreLinear& l = linear_of(program);
  plan_contains(l);
  return linear_contains(l, fold, text, start_offset);
}

__attribute__((noinline)) int linear_contains_n(EreLinear& l, int fold, const char* text, int length) {
  const EreLiteralFinder& f = l.finders[fold];
  switch (l.plan[fold]) {
    case plan_literal: return f.search(f, text, static_cast<size_t>(length));
    case plan_literal_then_scan:
      if (!f.search(f, text, static_cast<size_t>(length))) return 0;
      break;
    case plan_set:
    case plan_set_then_scan: {
      const EreLiteralSetFinder& s = l.set_finders[fold];
      if (!s.search(s, text, static_cast<size_t>(length))) return 0;
      if (l.plan[fold] == plan_set) return 1;
      break;
    }
    default: break;
  }
  int mode = fold ? forward_any_start_folded : forward_any_start;
  return first_accepting_end<true>(l, text, 0, mode, text + length) >= 0 ? 1 : 0;
}

__attribute__((noinline)) int first_contains_n(EreProgram* program, int fold, const char* text, int length) {
  if (length < 0) return 0;
  if (program->has_backref) {
    if (!ere_superset_admits_n(program, fold, text, length)) return 0;
    // The walk needs the text's terminator.
    std::string copy(text, strnlen(text, static_cast<size_t>(length)));
    return walk_contains(program, fold, copy.c_str(), 0);
  }
  EreLinear& l = linear_of(program);
  plan_contains(l);
  return linear_contains_n(l, fold, text, length);
}

}  // namespace

// Line tests come by the million, so the way to answer is settled on the
// first call and this entry does little else.
int ere_contains(EreProgram* program, int match_flags, const char* text, int start_offset) {
  int fold = (match_flags & ere_fold_case) ? 1 : 0;
  EreLinear* l = program->linear;
  if (l && l->plan[fold] == plan_literal && start_offset >= 0) return l->literal_in[fold](*l, text + start_offset);
  if (l && l->plan[fold] != plan_unknown && start_offset >= 0) return linear_contains(*l, fold, text, start_offset);
  return first_contains(program, fold, text, start_offset);
}

// As ere_contains: a literal alone is a call through the finder the first
// call has set up, a scan alone one call more.
int ere_contains_n(EreProgram* program, int match_flags, const char* text, int length) {
  int fold = (match_flags & ere_fold_case) ? 1 : 0;
  EreLinear* l = program->linear;
  if (l && length >= 0) {
    switch (l->plan[fold]) {
      case plan_literal: {
        const EreLiteralFinder& f = l->finders[fold];
        return f.search(f, text, static_cast<size_t>(length));
      }
      case plan_scan:
        return first_accepting_end<true>(*l, text, 0, fold ? forward_any_start_folded : forward_any_start,
                                         text + length) >= 0
                   ? 1
                   : 0;
      case plan_set: {
        const EreLiteralSetFinder& f = l->set_finders[fold];
        return f.search(f, text, static_cast<size_t>(length));
      }
      default:
        if (l->plan[fold] >= plan_literal_then_scan) return linear_contains_n(*l, fold, text, length);
        break;
    }
  }
  return first_contains_n(program, fold, text, length);
}

int ere_linear_search(EreProgram* program, int match_flags, const char* text, int start_offset, int* match_start,
                      int* match_length) {
  EreLinear& l = linear_of(program);
  const char* from = text + start_offset;
  if (!l.literal.empty() && !contains_literal(l, from)) return 0;
  size_t rest = std::strlen(from);
  if (!l.literal_set.empty() && !l.set_finders[0].search(l.set_finders[0], from, rest)) return 0;
  // Only a text long enough for the shortest match is worth scanning.
  if (rest < static_cast<size_t>(program->min_length)) return 0;
  if (first_accepting_end(l, text, start_offset) < 0) return 0;
  int n = start_offset + static_cast<int>(rest);
  int start = leftmost_start(l, text, start_offset, n);
  if (start < 0) return 0;
  int end = best_end(l, match_flags, text, start, n);
  if (end < 0) return 0;
  *match_start = start;
  *match_length = end - start;
  return 1;
}

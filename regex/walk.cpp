// The backtracking walk of the automaton, which alone handles captures and
// back-references. One match runs at a time in this context. Its path lies
// in arrays on the heap rather than in nested calls, so a long text cannot
// overflow the machine stack.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "regex/program.h"

long long ere_walk_step_limit = -1;
bool ere_walk_exhausted = false;

// For each state of the automaton, the characters at which a visit to it
// can do anything at all: accept, or take a step that the character lets it
// take, directly or after zero-width steps. A visit at any other character
// would only count itself and end, so the walk does not make it. One table
// looks through the group boundaries too and serves walks without captures;
// walks with captures take the other, in which a state before a boundary
// admits every character, so that they try each boundary they meet.
struct EreLookahead {
  static constexpr int words = 256 / 64;
  std::vector<std::uint64_t> bits[2];  // [through groups], words per state
  std::vector<std::uint64_t> read;     // what each transition of one character reads, words per transition
  std::vector<int> loop_first;  // per state: its first transition when that one reads one character and loops

  bool admits(int through_groups, int state, unsigned char c) const {
    return (bits[through_groups][static_cast<size_t>(state) * words + (c >> 6)] >> (c & 63)) & 1;
  }
  bool reads(int transition, unsigned char c) const {
    return (read[static_cast<size_t>(transition) * words + (c >> 6)] >> (c & 63)) & 1;
  }
};

namespace {

void add_bytes(std::uint64_t* into, const EreTransition& t) {
  for (unsigned c = 1; c < 256; ++c) {
    bool has;
    switch (t.kind) {
      case ere_tr_char: has = c == static_cast<unsigned>(t.payload.character); break;
      case ere_tr_not_char: has = c != static_cast<unsigned>(t.payload.character); break;
      case ere_tr_string: has = c == t.payload.string[1]; break;
      case ere_tr_any: has = true; break;
      case ere_tr_set: has = ere_set_has(t.payload.set, c); break;
      case ere_tr_word: has = ere_is_word_char(static_cast<unsigned char>(c)); break;
      case ere_tr_nonword: has = !ere_is_word_char(static_cast<unsigned char>(c)); break;
      default: has = false; break;
    }
    if (has) into[c >> 6] |= std::uint64_t{1} << (c & 63);
  }
}

// The characters of one state, following zero-width steps from it; every
// character, the terminator too, when it may accept or read a capture
// (which may be empty).
void lookahead_of(const EreAutomaton* a, int state, bool through_groups, std::uint64_t* into) {
  std::vector<int> stack{state};
  std::vector<bool> seen(static_cast<size_t>(a->state_count), false);
  while (!stack.empty()) {
    int q = stack.back();
    stack.pop_back();
    if (seen[static_cast<size_t>(q)]) continue;
    seen[static_cast<size_t>(q)] = true;
    bool every = (a->flags[q] & ere_state_accepting) != 0;
    for (int i = a->heads[q]; i >= 0 && !every; i = a->transitions[i].next) {
      const EreTransition& t = a->transitions[i];
      switch (t.kind) {
        case ere_tr_backref: every = true; break;
        case ere_tr_group_open:
        case ere_tr_group_close:
          if (through_groups) stack.push_back(t.target);
          else every = true;
          break;
        case ere_tr_start_of_text:
        case ere_tr_end_of_text:
        case ere_tr_start_of_word:
        case ere_tr_end_of_word:
        case ere_tr_inside_word:
        case ere_tr_word_boundary: stack.push_back(t.target); break;
        default: add_bytes(into, t); break;
      }
    }
    if (every) {
      for (int w = 0; w < EreLookahead::words; ++w) into[w] = ~std::uint64_t{0};
      return;
    }
  }
}

EreLookahead* lookahead_for(EreProgram* p) {
  if (!p->lookahead) {
    EreLookahead* l = new EreLookahead;
    const EreAutomaton* a = p->automaton;
    for (int through = 0; through < 2; ++through) {
      l->bits[through].assign(static_cast<size_t>(a->state_count) * EreLookahead::words, 0);
      for (int s = 0; s < a->state_count; ++s)
        lookahead_of(a, s, through != 0, &l->bits[through][static_cast<size_t>(s) * EreLookahead::words]);
    }
    l->read.assign(static_cast<size_t>(a->transition_count) * EreLookahead::words, 0);
    for (int i = 0; i < a->transition_count; ++i) {
      if (a->transitions[i].kind != ere_tr_string)
        add_bytes(&l->read[static_cast<size_t>(i) * EreLookahead::words], a->transitions[i]);
    }
    l->loop_first.assign(static_cast<size_t>(a->state_count), -1);
    for (int q = 0; q < a->state_count; ++q) {
      int i = a->heads[q];
      if (i >= 0 && a->transitions[i].kind < ere_tr_epsilon && a->transitions[i].kind != ere_tr_string &&
          a->transitions[i].target == q)
        l->loop_first[static_cast<size_t>(q)] = i;
    }
    p->lookahead = l;
  }
  return p->lookahead;
}

bool prefers_shortest(int flags) { return (flags & ere_prefer_shortest) != 0; }
bool stops_at_accept(int flags) { return (flags & ere_stop_at_accept) != 0; }

}  // namespace

void ere_lookahead_free(EreLookahead* l) { delete l; }

namespace {

// The groups closed so far at one nesting level on the current path.
struct Frame {
  int count;
  int parent;  // the enclosing level's frame, -1 for the top level
  int block;   // its capture pairs, -1 until one is written
};

struct PairBlock {
  EreCapture pairs[ere_max_captures];
};

// A state reached at a text position, and the transition of it whose
// continuation is being walked.
constexpr std::int16_t arrived = -2;  // none of its transitions tried yet
// A state whose first transition reads one character and comes back to it
// is visited once for a whole run of such characters: the visit stands for
// one visit at each position from run_from to offset, each of the earlier
// ones following that first transition into the next.
struct Visit {
  int offset;
  std::int16_t state;
  std::int16_t transition;
  int run_from;
};
static_assert(ere_max_states <= 32767 && ere_max_transitions <= 32767, "visits hold states in 16 bits");

// What a zero-width step or group boundary changed, to put back when the walk
// returns through it.
struct Undo {
  const char* guard;
  int frame;  // after a group close: the inner frame that was current
};

// Array capacity a walk starts with, and the most it keeps from one search to
// the next.
constexpr int walk_first_capacity = 64;
// Characters a back-reference compares for the cost of one step.
constexpr int compared_characters_per_step = 64;
constexpr std::size_t walk_kept_bytes = std::size_t{1} << 20;

// A growable array; push fails when memory runs out, and the walk then gives
// up as it does when out of steps.
template <class T>
struct Stack {
  T* items = nullptr;
  int size = 0;
  int capacity = 0;

  bool push(const T& item) {
    if (size == capacity) {
      if (capacity > INT_MAX / 2) return false;
      int grown = capacity ? capacity * 2 : walk_first_capacity;
      void* more = std::realloc(items, sizeof(T) * static_cast<std::size_t>(grown));
      if (!more) return false;
      items = static_cast<T*>(more);
      capacity = grown;
    }
    items[size++] = item;
    return true;
  }
  T& top() { return items[size - 1]; }
  T pop() { return items[--size]; }
  // A long text's search leaves no large arrays behind it.
  void trim() {
    size = 0;
    if (sizeof(T) * static_cast<std::size_t>(capacity) <= walk_kept_bytes) return;
    std::free(items);
    items = nullptr;
    capacity = 0;
  }
};

int (*poll_hook)() = nullptr;

struct Context {
  EreAutomaton* automaton;
  const EreLookahead* lookahead;
  int through_groups;  // which of its tables serves this walk
  int flags;
  const char* text;
  const char* limit;
  const char* best;
  int current;  // frame
  EreCaptures* captures;
  long long steps_left;
  long long steps_to_poll;
  bool interrupted;
  bool stopped;  // out of steps or memory, or interrupted: the walk unwinds
  Stack<Visit> visits;
  Stack<Undo> undos;
  Stack<Frame> frames;
  Stack<PairBlock> blocks;
  Stack<int> free_blocks;
};

Context context = {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, -1, ere_poll_steps, false, false,
                   {}, {}, {}, {}, {}};

// The kinds that read characters come first.
bool consumes(const EreTransition& t) { return t.kind < ere_tr_epsilon; }

// Whether a visit to the state at the position could do anything.
bool worth_visiting(const char* position, int state) {
  return context.lookahead->admits(context.through_groups, state, static_cast<unsigned char>(*position));
}

bool word_before(const char* position) {
  return position > context.text && ere_is_word_char(static_cast<unsigned char>(position[-1]));
}

void give_up() {
  context.stopped = true;
  ere_walk_exhausted = true;
}

// The pairs of a frame, given a block on first use; null when memory ran out.
EreCapture* pairs_of(int frame) {
  Frame& f = context.frames.items[frame];
  if (f.block < 0) {
    if (context.free_blocks.size > 0) {
      f.block = context.free_blocks.pop();
    } else {
      if (!context.blocks.push(PairBlock{})) {
        give_up();
        return nullptr;
      }
      f.block = context.blocks.size - 1;
    }
  }
  return context.blocks.items[f.block].pairs;
}

void pop_frame() {
  Frame f = context.frames.pop();
  // A block the free list has no room for lies unused until the run ends.
  if (f.block >= 0) (void)context.free_blocks.push(f.block);
  context.current = f.parent;
}

// A long comparison counts as steps, so the step budget and the polls for a
// break follow the work done and not only the states reached.
void charge_comparison(int characters) {
  long long steps = characters / compared_characters_per_step;
  context.steps_to_poll -= steps;
  if (context.steps_left > 0) context.steps_left = context.steps_left > steps ? context.steps_left - steps : 0;
}

// Length of the text of capture i when it occurs at position, else -1.
int backref_length(const char* position, int i) {
  if (i >= context.frames.items[context.current].count) return -1;
  const EreCapture* pairs = pairs_of(context.current);
  if (!pairs) return -1;
  const char* captured = context.text + pairs[i].start;
  int length = pairs[i].length;
  for (int k = 0; k < length; ++k) {
    if (position[k] != captured[k]) {  // stops at the text's NUL too
      charge_comparison(k);
      return -1;
    }
  }
  charge_comparison(length);
  return length;
}

void record_best(const char* position) {
  if (position > context.limit) return;
  bool better = !context.best || (prefers_shortest(context.flags) ? position <= context.best : position > context.best);
  if (!better) return;
  context.best = position;
  if (context.captures) {
    const Frame& top = context.frames.items[0];
    int n = top.count < ere_max_captures ? top.count : ere_max_captures;
    context.captures->count = n;
    std::memcpy(context.captures->pairs, context.blocks.items[top.block].pairs, sizeof context.captures->pairs);
  }
}

// The state's own work on arrival: counting the step, polling, accepting.
// False when the path ends here, or the walk stops.
bool arrival_goes_on(const char* position, int state) {
  if (context.steps_left == 0) {
    give_up();
    return false;
  }
  if (context.steps_left > 0) --context.steps_left;
  if (--context.steps_to_poll <= 0) {
    context.steps_to_poll = ere_poll_steps;
    if (poll_hook && poll_hook()) {
      context.interrupted = true;
      give_up();
      return false;
    }
  }
  if (context.automaton->flags[state] & ere_state_accepting) {
    record_best(position);
    if (stops_at_accept(context.flags)) return false;
  }
  return true;
}

// Arrival, then the visit. False when no visit is made.
bool arrive(const char* position, int state) {
  if (!arrival_goes_on(position, state)) return false;
  int offset = static_cast<int>(position - context.text);
  if (!context.visits.push(Visit{offset, static_cast<std::int16_t>(state), arrived, offset})) {
    give_up();
    return false;
  }
  return true;
}

// Whether none of the transitions after the loop could lead anywhere from
// the position, so that the run's visit there would end having written
// nothing but capture pairs past the count, which no caller reads.
bool quiet_after_loop(const char* position, int loop) {
  const EreAutomaton* a = context.automaton;
  for (int i = a->transitions[loop].next; i >= 0; i = a->transitions[i].next) {
    const EreTransition& t = a->transitions[i];
    if (t.kind == ere_tr_backref || t.kind == ere_tr_string) return false;
    if (consumes(t)) {
      if (context.lookahead->reads(i, static_cast<unsigned char>(*position)) && worth_visiting(position + 1, t.target))
        return false;
    } else if (worth_visiting(position, t.target)) {
      return false;
    }
  }
  return true;
}

// A fresh visit to a state whose first transition loops on one character
// takes in the whole run that transition would follow.
void run_on(Visit& v, int loop) {
  const char* q = context.text + v.offset;
  while (context.lookahead->reads(loop, static_cast<unsigned char>(*q)) && worth_visiting(q + 1, v.state) &&
         arrival_goes_on(q + 1, v.state))
    ++q;
  v.offset = static_cast<int>(q - context.text);
  v.transition = static_cast<std::int16_t>(loop);
}

// Walks on from position through transition t of the top visit; false when
// the zero-width step is already being followed at this position further up
// the path (so a loop of such steps ends here), when its target could do
// nothing there, or when memory ran out.
bool follow_guarded(const char* position, const char* next_position, EreTransition& t, int frame) {
  if (t.guard == position || !worth_visiting(next_position, t.target)) return false;
  if (!context.undos.push(Undo{t.guard, frame})) {
    give_up();
    return false;
  }
  t.guard = position;
  if (arrive(next_position, t.target)) return true;
  t.guard = context.undos.pop().guard;
  return false;
}

bool enter_group(const char* position, EreTransition& t) {
  int outer = context.current;
  Frame& f = context.frames.items[outer];
  if (f.count < ere_max_captures) {
    EreCapture* pairs = pairs_of(outer);
    if (!pairs) return false;
    pairs[context.frames.items[outer].count].start = static_cast<int>(position - context.text);
  }
  if (t.guard == position || !worth_visiting(position, t.target)) return false;
  if (!context.frames.push(Frame{0, outer, -1})) {
    give_up();
    return false;
  }
  context.current = context.frames.size - 1;
  if (follow_guarded(position, position, t, -1)) return true;
  pop_frame();
  return false;
}

bool leave_group(const char* position, EreTransition& t) {
  int inner = context.current;
  int outer = context.frames.items[inner].parent;
  if (context.frames.items[outer].count < ere_max_captures) {
    EreCapture* pairs = pairs_of(outer);
    if (!pairs) return false;
    EreCapture& c = pairs[context.frames.items[outer].count];
    c.length = static_cast<int>(position - context.text) - c.start;
  }
  if (t.guard == position || !worth_visiting(position, t.target)) return false;
  context.current = outer;
  ++context.frames.items[outer].count;
  if (follow_guarded(position, position, t, inner)) return true;
  --context.frames.items[outer].count;
  context.current = inner;
  return false;
}

// Tries transition t from position; true when the walk went on into its
// target (a new visit is on top).
bool try_transition(const char* position, EreTransition& t, int i) {
  unsigned char c = static_cast<unsigned char>(*position);
  if (consumes(t)) {
    int n = 1;
    if (t.kind == ere_tr_string) {
      n = t.payload.string[0];
      if (std::strncmp(position, reinterpret_cast<const char*>(t.payload.string + 1), static_cast<size_t>(n)) != 0)
        return false;
    } else if (!context.lookahead->reads(i, c)) {
      return false;
    }
    return worth_visiting(position + n, t.target) && arrive(position + n, t.target);
  }
  switch (t.kind) {
    case ere_tr_start_of_text:
      return position == context.text && follow_guarded(position, position, t, -1);
    case ere_tr_end_of_text:
      return c == 0 && follow_guarded(position, position, t, -1);
    case ere_tr_start_of_word:
      return !word_before(position) && ere_is_word_char(c) && follow_guarded(position, position, t, -1);
    case ere_tr_end_of_word:
      return word_before(position) && !ere_is_word_char(c) && follow_guarded(position, position, t, -1);
    case ere_tr_inside_word:
      return word_before(position) && ere_is_word_char(c) && follow_guarded(position, position, t, -1);
    case ere_tr_word_boundary:
      return word_before(position) != ere_is_word_char(c) && follow_guarded(position, position, t, -1);
    case ere_tr_group_open: return enter_group(position, t);
    case ere_tr_group_close: return leave_group(position, t);
    case ere_tr_backref: {
      int n = backref_length(position, t.payload.group_index);
      return n >= 0 && follow_guarded(position, position + n, t, -1);
    }
    default: return false;
  }
}

// The walk has come back to the top visit through its transition t: what
// following t changed is put back.
void come_back(EreTransition& t) {
  if (consumes(t)) return;
  switch (t.kind) {
    case ere_tr_group_open:
      t.guard = context.undos.pop().guard;
      pop_frame();
      return;
    case ere_tr_group_close: {
      Undo u = context.undos.pop();
      t.guard = u.guard;
      --context.frames.items[context.current].count;
      context.current = u.frame;
      return;
    }
    default: t.guard = context.undos.pop().guard; return;
  }
}

// The top visit is done: it is removed and its parent's step undone.
void leave_visit() {
  context.visits.pop();
  if (context.visits.size > 0) come_back(context.automaton->transitions[context.visits.top().transition]);
}

void walk(const char* position, int state) {
  if (!arrive(position, state)) return;
  EreAutomaton* a = context.automaton;
  while (context.visits.size > 0) {
    // The visit is named by its index: a new one may move the array.
    int top = context.visits.size - 1;
    Visit& v = context.visits.items[top];
    if (v.transition == arrived) {
      int loop = context.lookahead->loop_first[static_cast<size_t>(v.state)];
      if (loop >= 0) run_on(v, loop);
    }
    const char* at = context.text + v.offset;
    int i = v.transition == arrived ? a->heads[v.state] : a->transitions[v.transition].next;
    for (; i >= 0 && !context.stopped; i = a->transitions[i].next) {
      context.visits.items[top].transition = static_cast<std::int16_t>(i);
      if (try_transition(at, a->transitions[i], i)) break;
    }
    if (context.stopped) {
      while (context.visits.size > 0) leave_visit();
      return;
    }
    if (i >= 0) continue;
    Visit& done = context.visits.items[top];
    if (done.offset > done.run_from) {
      // The visit one position back in the run comes back from its loop.
      int loop = context.lookahead->loop_first[static_cast<size_t>(done.state)];
      --done.offset;
      while (done.offset >= done.run_from && quiet_after_loop(context.text + done.offset, loop)) --done.offset;
      if (done.offset < done.run_from) {
        leave_visit();
        continue;
      }
      done.transition = static_cast<std::int16_t>(loop);
      continue;
    }
    leave_visit();
  }
}

}  // namespace

void ere_walk_end() {
  context.visits.trim();
  context.undos.trim();
  context.frames.trim();
  context.blocks.trim();
  context.free_blocks.trim();
}

int ere_run_match(EreProgram* program, int match_flags, const char* text, int start_offset, int limit_offset,
                 EreCaptures* captures) {
  context.automaton = program->automaton;
  context.lookahead = lookahead_for(program);
  context.through_groups = captures ? 0 : 1;
  context.flags = match_flags;
  context.text = text;
  context.limit = text + limit_offset;
  context.best = nullptr;
  context.captures = captures;
  context.stopped = false;
  context.visits.size = 0;
  context.undos.size = 0;
  context.frames.size = 0;
  context.blocks.size = 0;
  context.free_blocks.size = 0;
  if (!worth_visiting(text + start_offset, program->start)) return -1;
  if (context.frames.push(Frame{0, -1, 0}) && context.blocks.push(PairBlock{}))
    walk(text + start_offset, program->start);
  else
    give_up();
  return context.best ? static_cast<int>(context.best - text) : -1;
}

void ere_walk_begin() {
  ere_walk_exhausted = false;
  context.interrupted = false;
  context.steps_left = ere_walk_step_limit;
}

void ere_walk_clear_interrupted() { context.interrupted = false; }

void ere_set_poll(int (*poll)()) { poll_hook = poll; }

int ere_interrupted() { return context.interrupted ? 1 : 0; }

int ere_walk_search(EreProgram* program, int match_flags, const char* text, int start_offset, int* match_start,
                    int* match_length, EreCaptures* captures) {
  ere_walk_begin();
  int n = start_offset + static_cast<int>(std::strlen(text + start_offset));
  int found = 0;
  for (int i = start_offset; i <= n - program->min_length; ++i) {
    int end = ere_run_match(program, match_flags, text, i, n, captures);
    if (ere_walk_exhausted) break;
    if (end >= 0) {
      *match_start = i;
      *match_length = end - i;
      found = 1;
      break;
    }
  }
  ere_walk_end();
  return found;
}

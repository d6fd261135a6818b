// Nested repetitions that make a backtracking walk exponential.
#include <benchmark/benchmark.h>

#include <string>

#include "regex/ere.h"
#include "regex/program.h"
#include "tests/regex/recursive_walk.h"

// Text: range(0) a's, then (range(1) = 1) a b, or (2) a b in front.
static void nested_star_on_many_a(benchmark::State& state) {
  int error;
  EreProgram* p = ere_compile("(a*)*b", 0, &error);
  std::string text(static_cast<size_t>(state.range(0)), 'a');
  if (state.range(1) == 1) text += 'b';
  if (state.range(1) == 2) text = "b" + text;
  for (auto _ : state) {
    int s, l;
    for (int flags = 0; flags < 4; ++flags) benchmark::DoNotOptimize(ere_search(p, flags, text.c_str(), 0, &s, &l, nullptr));
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) * state.range(0) * 4);
  ere_free(p);
}
BENCHMARK(nested_star_on_many_a)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({10000, 2})
    ->Args({1000000, 1})
    ->Args({1000000, 2})
    ->Unit(benchmark::kMillisecond);

static void nested_star_match_at(benchmark::State& state) {
  int error;
  EreProgram* p = ere_compile("(a*)*b", 0, &error);
  std::string text(static_cast<size_t>(state.range(0)), 'a');
  for (auto _ : state) benchmark::DoNotOptimize(ere_match_at(p, 0, text.c_str(), 0, nullptr));
  ere_free(p);
}
BENCHMARK(nested_star_match_at)->Arg(10000)->Unit(benchmark::kMillisecond);

// The backtracking walk that captures and back-references need, with a path
// as deep as the text is long: range(0) characters, pattern range(1).
static void walk_deep_path(benchmark::State& state) {
  struct Case {
    const char* pattern;
    char fill, last;
  };
  static const Case cases[] = {{"(a|b)*c", 'a', 'c'}, {"(.)*\\1x", 'a', 'x'}, {".*z|(x)\\1", 'x', 'x'}};
  const Case& c = cases[state.range(1)];
  int error;
  EreProgram* p = ere_compile(c.pattern, 0, &error);
  std::string text(static_cast<size_t>(state.range(0)), c.fill);
  text += c.last;
  for (auto _ : state) {
    int s, l;
    EreCaptures caps;
    benchmark::DoNotOptimize(ere_search(p, 0, text.c_str(), 0, &s, &l, &caps));
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) * state.range(0));
  ere_free(p);
}
BENCHMARK(walk_deep_path)
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Args({20000, 2})
    ->Unit(benchmark::kMillisecond);

// The walk against the plain recursion, on back-reference patterns whose
// walks are quadratic in the text: range(0) characters, pattern range(1),
// with captures (range(2) = 1) or without; the walk alone, without the test
// that would turn most of these texts away first.
struct QuadraticCase {
  const char* pattern;
  char fill;
  const char* tail;
};
static const QuadraticCase quadratic_cases[] = {
    {"(a*)b\\1", 'a', ""}, {"([a-z]+) \\1", 'a', " b"}, {"(.)*\\1x", 'a', ""}, {"(a*)b\\1c", 'a', "bc"}};

template <bool recursion>
static void backref_walk(benchmark::State& state) {
  const QuadraticCase& c = quadratic_cases[state.range(1)];
  int error;
  EreProgram* p = ere_compile(c.pattern, 0, &error);
  std::string text = std::string(static_cast<size_t>(state.range(0)), c.fill) + c.tail;
  EreCaptures caps;
  EreCaptures* captures = state.range(2) ? &caps : nullptr;
  for (auto _ : state) {
    int s, l;
    benchmark::DoNotOptimize(recursion ? recursive_walk_search(p, 0, text.c_str(), 0, &s, &l, captures)
                                       : ere_walk_search(p, 0, text.c_str(), 0, &s, &l, captures));
  }
  state.SetLabel(c.pattern);
  ere_free(p);
}
static void backref_walk_heap(benchmark::State& state) { backref_walk<false>(state); }
static void backref_walk_recursion(benchmark::State& state) { backref_walk<true>(state); }
static void quadratic_args(benchmark::internal::Benchmark* b) {
  for (int c = 0; c < 4; ++c) {
    for (int captures = 0; captures < 2; ++captures) b->Args({3000, c, captures});
  }
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(backref_walk_heap)->Apply(quadratic_args);
BENCHMARK(backref_walk_recursion)->Apply(quadratic_args);

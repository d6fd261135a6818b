/*
 * Measures how fast one accepted pattern is tested against 200,000 generated lines. Each benchmark
 * function hands count_matches a pattern and its two mode flags. The Searcher is set up once,
 * ahead of the timed loop, which then makes whole passes over the shared lines. The match count is
 * published as a counter, so runs can be compared by result as well as by speed.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browser/searcher.h"

namespace {

// Lines as a members panel of a large dump shows them; one in a thousand
// holds the word looked for.
const std::vector<std::string>& dump_lines()
{
    // Built on the first call and kept; count_matches makes that call before its timed loop.
    static std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        char text[200];
        for (unsigned i = 0; i < 200000; ++i) {
            std::snprintf(text, sizeof text, "[0x%05x] 0x%08x : 0x%08x  flags=%s  name=%s", i, i * 16,
                          i * 2654435761u, (i & 1) ? "RW" : "RO", i % 1000 == 999 ? "Segfault" : "handler");
            out.emplace_back(text);
        }
        return out;
    }();
    return lines;
}

void count_matches(benchmark::State& state, const char* pattern, int ere, int case_sensitive)
{
    Searcher searcher;
    const char* error = nullptr;
    if (!searcher.accept(pattern, ere, case_sensitive, &error)) {
        state.SkipWithError("pattern refused");
        return;
    }
    const std::vector<std::string>& lines = dump_lines();
    long matched = 0;
    for (auto _ : state) {
        // Restarts on each pass, so the counter holds one pass: i = 999, 1999 and so on make 200
        // Segfault lines.
        matched = 0;
        for (const std::string& line : lines)
            matched += searcher.matches(line.c_str());
        benchmark::DoNotOptimize(matched);
    }
    state.counters["matches"] = static_cast<double>(matched);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(lines.size()));
}

void plain_case_sensitive(benchmark::State& s) { count_matches(s, "Segfault", 0, 1); }
void plain_ignoring_case(benchmark::State& s) { count_matches(s, "segFAULT", 0, 0); }
void ere_case_sensitive(benchmark::State& s) { count_matches(s, "name=S[a-z]+t$", 1, 1); }
void ere_ignoring_case(benchmark::State& s) { count_matches(s, "name=s[a-z]+T$", 1, 0); }
// Segfault lines have an odd i, the first being 999, so they carry flags=RW.
void ere_alternatives(benchmark::State& s) { count_matches(s, "flags=(RW|XX).*Seg", 1, 1); }

}  // namespace

BENCHMARK(plain_case_sensitive)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_ignoring_case)->Unit(benchmark::kMillisecond);
BENCHMARK(ere_case_sensitive)->Unit(benchmark::kMillisecond);
BENCHMARK(ere_ignoring_case)->Unit(benchmark::kMillisecond);
BENCHMARK(ere_alternatives)->Unit(benchmark::kMillisecond);

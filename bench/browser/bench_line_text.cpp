#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "browser/front_end.h"
#include "browser/line.h"
#include "browser/line_datum_fl.h"
#include "browser/panel_data.h"
#include "browser/searcher.h"
#include "language/definition_store.h"
#include "language/field.h"
#include "language/parser.h"
#include "sources/mem_section.h"

namespace {

// Zero bytes from address 0 on.
class ZeroSection : public MemSection {
public:
    explicit ZeroSection(Number size_) : size(size_) {}
    const char* error() const override { return nullptr; }
    const char* name() const override { return "zeros"; }
    void refresh() override {}
    int read_byte(unsigned char* out, Number address) override
    {
        if (address >= size)
            return 0;
        *out = 0;
        return 1;
    }
    int write_byte(unsigned char, Number) override { return 0; }
    int has_unsaved_changes() const override { return 0; }
    int save() override { return 1; }
    int set_options(const char*, const char** message) override
    {
        *message = "no options";
        return 0;
    }

private:
    Number size;
};

// Starts afresh: no sections, and only the definitions in text.
bool read_definitions(benchmark::State& state, const std::string& text)
{
    mem_section_list->clear();
    reset_definition_store();
    std::istringstream in(text);
    std::ostringstream err;
    Parser parser("bench.ini", in, err);
    parser.advance();
    if (parser.parse_statements())
        return true;
    state.SkipWithError("definitions refused");
    return false;
}

// An element line of `records` records of 250 numbers each, opened so that
// every number shows: about 4,800 characters a record.
void whole_text_of_line(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    if (!read_definitions(state, "def big { 250 n64 \"v\" }\ndef rec { " + std::to_string(records) +
                                     " big \"b\" }\ndef main { 3 rec \"r\" }\n"))
        return;
    mem_section_list->append(new ZeroSection(Number(3) * records * 250 * 8));
    // As -f r -v++++ opens it. The raised levels are remembered per field,
    // and every run defines its fields afresh.
    forget_raised_open_levels();
    std::unique_ptr<Panel> panel(
        make_initial_panel(find_defn(String("main")), find_field(find_defn(String("main")), String("r")), 0, 4));
    const Line& line = *panel->lines.first();
    Searcher searcher;
    const char* error = nullptr;
    searcher.accept("not there", 0, 1, &error);
    long characters = 0;
    for (auto _ : state) {
        TextEnd end = TextEnd::whole;
        const String text = line.whole_text(&end);
        benchmark::DoNotOptimize(searcher.matches(text.text()));
        characters = text.length();
    }
    state.counters["characters"] = static_cast<double>(characters);
    state.SetBytesProcessed(state.iterations() * characters);
    state.SetComplexityN(characters);
    mem_section_list->clear();
}

// Two self-pointers opened 60 levels: the line is cut at line_text_bound,
// and this is how long one such line keeps a find waiting.
void runaway_line_to_the_bound(benchmark::State& state)
{
    if (!read_definitions(state, "def t { n32 null ptr t \"l\" n32 null ptr t \"r\" }\n"))
        return;
    mem_section_list->append(new ZeroSection(64));
    Field* l = find_field(find_defn(String("t")), String("l"));
    l->open_level = 60;
    LineDatumFlElem line(0, l, 0);
    long characters = 0;
    for (auto _ : state) {
        TextEnd end = TextEnd::whole;
        const String text = line.whole_text(&end);
        if (end != TextEnd::bound)
            state.SkipWithError("the line was not cut");
        characters = text.length();
    }
    state.counters["characters"] = static_cast<double>(characters);
    state.SetBytesProcessed(state.iterations() * characters);
    mem_section_list->clear();
}

}  // namespace

BENCHMARK(runaway_line_to_the_bound)->Unit(benchmark::kMillisecond);
// An array shows at most 250 elements: 250 records make the longest line.
BENCHMARK(whole_text_of_line)->Arg(31)->Arg(62)->Arg(125)->Arg(250)->Unit(benchmark::kMillisecond)->Complexity();

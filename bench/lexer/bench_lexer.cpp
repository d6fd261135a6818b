// How fast initialisation-file text becomes tokens: the preprocessor, the
// lexer and the macro expansion that every identifier goes through.
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "language/definition_store.h"
#include "language/parser.h"

namespace {

// The two variants differ only in the last field of each definition: WORD(count, 3) stands where
// the plain text has 3 n16 "count".
std::string definitions_text(int defs, bool with_macros)
{
    std::string text = "$define BENCH\n";
    for (int i = 0; i < defs; ++i) {
        text += "def rec" + std::to_string(i) + " {\n"
                "  n32 be hex \"len\"   /* a comment */\n"
                "  2 n8 signed \"pair\" // to the end of the line\n"
                "  buf 4 asc zterm \"name\"\n"
                "$ifdef BENCH\n"
                "  expr \"[n8 0x100] + 0x1F * abc_def\" \"sum\"\n"
                "$endif\n";
        text += with_macros ? "  WORD(count, 3)\n}\n" : "  3 n16 \"count\"\n}\n";
    }
    return text;
}

// Only advance() is called, so the text is turned into tokens but no statement is parsed.
void read_all(benchmark::State& state, bool with_macros)
{
    reset_definition_store();
    if (with_macros) {
        Macro* m = new Macro("WORD");
        // Arguments bind in the order of these appends: WORD(count, 3) sets name to count and n to
        // 3, and the body then yields 3 n16 count.
        m->parameters.append(new Parameter("name"));
        m->parameters.append(new Parameter("n"));
        // WORD(name, n) := n n16 name
        m->body.append(new Sym(Sym::identifier("n")));
        m->body.append(new Sym(KW_N16));
        m->body.append(new Sym(Sym::identifier("name")));
        add_macro(m);
    }
    const std::string text = definitions_text(2000, with_macros);
    std::int64_t tokens = 0;
    for (auto _ : state) {
        // One pass uses up the stream, so each iteration builds a new stream and parser, and that
        // cost is part of the measured time.
        std::istringstream in(text);
        std::ostringstream err;
        Parser p("bench.ini", in, err);
        for (p.advance(); p.current.kind != SYM_EOF; p.advance())
            ++tokens;
        benchmark::DoNotOptimize(p.current.kind);
    }
    // The token total already covers all iterations, without SYM_EOF, while the text size is that
    // of one pass and must be multiplied.
    state.SetItemsProcessed(tokens);
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
    reset_definition_store();
}

void BM_Tokens(benchmark::State& state) { read_all(state, false); }
void BM_TokensWithMacros(benchmark::State& state) { read_all(state, true); }

BENCHMARK(BM_Tokens);
BENCHMARK(BM_TokensWithMacros);

} // namespace

// Hostile initialisation files end in a message, not a crash, an endless
// wait or unbounded memory; legitimate ones are not refused on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "language/evaluator.h"
#include "language/field_format.h"
#include "language/typed_access.h"
#include "tests/language/ini_text.h"
#include "tests/language/memory_fixture.h"
#include "tests/support/run_program.h"

namespace {

class LimitsTest : public ::testing::Test {
protected:
    void SetUp() override { reset_definition_store(); }
    void TearDown() override { reset_definition_store(); }
};

std::string repeated(const std::string& piece, std::size_t n)
{
    std::string s;
    s.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        s += piece;
    return s;
}

std::string nested_blocks(std::size_t n)
{
    return "def main\n" + repeated("{\n", n) + "n8 \"x\"\n" + repeated("}\n", n);
}

// Each call is a different macro, so no busy flag stops the nesting.
std::string nested_macro_calls(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += "defm M" + std::to_string(i) + "(a) a endm\n";
    s += "set v ";
    for (std::size_t i = 0; i < n; ++i)
        s += "M" + std::to_string(i) + "(\n";
    return s + "1\n" + repeated(")\n", n);
}

std::string nested_parentheses(std::size_t n)
{
    return "set v\n" + repeated("(\n", n) + "1\n" + repeated(")\n", n);
}

std::string nested_negations(std::size_t n) { return "set v\n" + repeated("-\n", n) + "1\n"; }

// "defm A1 A0 A0 A0 A0 endm" and so on: each body stores four of the last.
std::string fourfold_macros(int levels)
{
    std::string s = "defm A0 x endm\n";
    for (int i = 1; i <= levels; ++i) {
        std::string prev = "A" + std::to_string(i - 1);
        s += "defm A" + std::to_string(i) + " " + prev + " " + prev + " " + prev + " " + prev +
             " endm\n";
    }
    return s;
}

TEST_F(LimitsTest, DeepNestingIsADiagnosticAtItsPlace)
{
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"blocks", nested_blocks(100000), "Error: blocks nested too deeply"},
        {"macro calls", nested_macro_calls(12000), "Error: macro calls nested too deeply"},
        {"parentheses", nested_parentheses(1000000), "Error: expression nested too deeply"},
        {"prefix operators", nested_negations(1000000), "Error: expression nested too deeply"},
    };
    for (const Case& c : cases) {
        reset_definition_store();
        IniTextResult r = read_ini_text(c.text, "deep.ini");
        EXPECT_FALSE(r.ok) << c.what;
        // The first message names the place where the nesting gave out.
        const std::string first = r.messages.substr(0, r.messages.find('\n'));
        EXPECT_EQ(first.rfind("deep.ini(", 0), 0u) << c.what << ": " << first;
        EXPECT_NE(first.find(c.message), std::string::npos) << c.what << ": " << first;
        EXPECT_EQ(field_nesting, 0) << c.what;
        for (auto& bucket : macro_table) {
            ListIterOf<Macro> macros(bucket);
            for (Macro* m = macros.first(); m; m = macros.next())
                EXPECT_FALSE(m->busy) << c.what << " left " << m->name.text() << " busy";
        }
    }
}

// Nesting that any real file might use is read in full, also where the
// evaluations of several fields nest inside one another.
TEST_F(LimitsTest, OrdinaryNestingIsNeverRefused)
{
    const std::string parens26 = repeated("(", 26) + "%s" + repeated(")", 26);
    std::string text = "def chain {\n";
    for (int i = 0; i < 10; ++i) {
        std::string inner = i == 9 ? "1" : "f" + std::to_string(i + 1);
        std::string e = parens26;
        e.replace(e.find("%s"), 2, inner);
        text += "  expr \"" + e + "\" \"f" + std::to_string(i) + "\"\n";
    }
    text += "}\n";
    text += "set deep " + repeated("(", 300) + "7" + repeated(")", 300) + "\n";
    text += "def blocks " + repeated("{ ", 500) + "n8 \"x\"" + repeated(" }", 500) + "\n";
    IniTextResult r = read_ini_text(text);
    ASSERT_TRUE(r.ok) << r.messages;
    Number v = 0;
    ASSERT_TRUE(field_named("chain", "f0")->fetch(&v, 0));
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(find_var("deep")->value, 7u);
    const std::string one = wide_numbers ? "0x0000000000000001" : "0x00000001";
    std::string expected = "{" + one;
    for (int i = 1; i < 10; ++i)
        expected += "," + one;
    LimitedText out(1000);
    find_defn("chain")->print_instance(out, 0, 1);
    EXPECT_EQ(out.str(), expected + "}");
}

TEST_F(LimitsTest, MacroBodiesHaveASizeLimit)
{
    // Ten levels store 4^10 tokens, exactly the limit; the eleventh passes it.
    IniTextResult fits = read_ini_text(fourfold_macros(10));
    EXPECT_TRUE(fits.ok) << fits.messages;
    EXPECT_EQ(find_macro("A10")->body.count(), max_macro_tokens);

    reset_definition_store();
    IniTextResult r = read_ini_text(fourfold_macros(11) + fourfold_macros(3), "big.ini");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.messages.find("big.ini(12:"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find("Error: macro too large"), std::string::npos) << r.messages;
    EXPECT_EQ(find_macro("A11"), nullptr);
}

// A body may name its parameter many times over and calls may nest in the
// arguments; what all the expansions of one file give is bounded.
TEST_F(LimitsTest, ExpansionsAreBounded)
{
    std::string text = fourfold_macros(10);
    text += "defm W(p) " + repeated("p ", 64) + "endm\n";
    text += "def main { W(W(W(W(A10)))) }\n";
    IniTextResult r = read_ini_text(text, "wide.ini");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.messages.find("too large"), std::string::npos) << r.messages;
    EXPECT_EQ(find_defn("main"), nullptr);
}

// An expansion read as it goes gives the tokens the body and arguments make.
TEST_F(LimitsTest, ExpansionsReplayInOrder)
{
    IniTextResult r = read_ini_text(
        "defm P(a, b) b ( a ) a endm\n"
        "defm Q(x) P(x, x [ x ]) endm\n");
    ASSERT_TRUE(r.ok) << r.messages;
    auto tokens = [](const char* text) {
        std::istringstream in(text);
        std::ostringstream err;
        Parser p("q.ini", in, err);
        std::string seen;
        for (p.advance(); p.current.kind != SYM_EOF; p.advance()) {
            std::ostringstream t;
            p.current.print(t);
            seen += t.str() + " ";
        }
        return seen + err.str();
    };
    EXPECT_EQ(tokens("Q(5) Q(6)"), tokens("5 [ 5 ] ( 5 ) 5 6 [ 6 ] ( 6 ) 6"));
}

struct ValueCase {
    const char* what;
    const char* ini;
    const char* def;
    int depth;
};

// What a bounded text keeps is exactly the start of the whole text.
TEST_F(LimitsTest, BoundedValueTextsAreTheStartOfTheWholeText)
{
    MemoryFixture memory;
    std::vector<unsigned char> bytes(512);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i < 300 ? 0 : i * 7 + 3);
    memory.add(0, bytes);
    const ValueCase cases[] = {
        {"two self-pointers", "def t { n32 null ptr t \"l\" n32 null ptr t \"r\" }\n", "t", 7},
        {"arrays and widths",
         "def e { 3 n8 dec width 4 \"a\" buf 5 asc \"s\" n16 width 3 \"w\" }\n"
         "def t { 12 e \"es\" n32 null ptr t width 30 \"p\" n32 null ptr t \"q\" }\n",
         "t", 6},
        {"buffers", "def t { 3 buf 200 hex \"h\" 2 buf 100 asc \"a\" }\n", "t", 3},
        {"expr fields", "def t { expr \"[n8 .+370] * 3\" \"e\" 3 n8 null ptr t \"q\" }\n", "t", 8},
    };
    for (const ValueCase& c : cases) {
        reset_definition_store();
        IniTextResult r = read_ini_text(c.ini);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.messages;
        Defn* d = find_defn(c.def);
        std::ostringstream whole;
        d->print_instance(whole, 0, c.depth);
        const std::string all = whole.str();
        ASSERT_GT(all.size(), 600u) << c.what;
        for (std::size_t limit : {std::size_t(0), std::size_t(1), std::size_t(9), std::size_t(500),
                                  all.size() - 1, all.size(), all.size() + 10}) {
            LimitedText cut(limit);
            d->print_instance(cut, 0, c.depth);
            EXPECT_EQ(cut.str(), all.substr(0, limit)) << c.what << " cut at " << limit;
        }
    }
}

// Two self-pointers double the text with every level: at a depth whose whole
// text no memory holds, the kept start is still there at once.
TEST_F(LimitsTest, DeepValueTextsAreBuiltOnlyAsFarAsKept)
{
    MemoryFixture memory;
    memory.add(0, std::vector<unsigned char>(16));
    ASSERT_TRUE(read_ini_text("def t { n32 null ptr t \"l\" n32 null ptr t \"r\" }\n").ok);
    LimitedText cut(500);
    find_defn("t")->print_instance(cut, 0, 60);
    ASSERT_EQ(cut.str().size(), 500u);
    EXPECT_EQ(cut.str().rfind(wide_numbers ? "{0x00000000->{0x00000000->" : "{0x00000000->", 0), 0u);
}

// A long text asks whether to stop after every poll interval, and ends
// where the answer is yes; a text that never hears yes is kept whole.
int stop_answers = 0;
int stop_at_second_poll() { return ++stop_answers == 2; }

TEST_F(LimitsTest, LongValueTextsStopWhenAskedTo)
{
    MemoryFixture memory;
    memory.add(0, std::vector<unsigned char>(16));
    ASSERT_TRUE(read_ini_text("def t { n32 null ptr t \"l\" n32 null ptr t \"r\" }\n").ok);
    const std::size_t limit = 8 * limited_text_poll_interval;
    // The stop is asked at the first write that finds a poll due.
    struct {
        int (*stop)();
        std::size_t kept_at_least, kept_at_most;
        bool stopped;
    } const cases[] = {
        {nullptr, limit, limit, false},
        {stop_at_second_poll, 2 * limited_text_poll_interval, 2 * limited_text_poll_interval + 100, true},
    };
    for (const auto& c : cases) {
        stop_answers = 0;
        LimitedText cut(limit, c.stop);
        find_defn("t")->print_instance(cut, 0, 60);
        EXPECT_GE(cut.str().size(), c.kept_at_least);
        EXPECT_LE(cut.str().size(), c.kept_at_most);
        EXPECT_EQ(cut.stopped(), c.stopped);
    }
}

// Fields that use the next one three times over: each value is found once
// per fetch, and the nesting limit fails exactly the fields it failed before.
TEST_F(LimitsTest, ExprFieldsNamingEachOtherAreEvaluatedOnce)
{
    std::string text = "def m {\n";
    for (int i = 0; i < 14; ++i)
        text += "  expr \"f" + std::to_string(i + 1) + " + f" + std::to_string(i + 1) + " + f" +
                std::to_string(i + 1) + "\" \"f" + std::to_string(i) + "\"\n";
    text += "  expr \"1\" \"f14\"\n";
    // A chain longer than the nesting limit, each link used twice.
    for (int i = 0; i < 24; ++i)
        text += "  expr \"g" + std::to_string(i + 1) + " * 2 - g" + std::to_string(i + 1) +
                " + g" + std::to_string(i + 1) + "\" \"g" + std::to_string(i) + "\"\n";
    text += "  expr \"1\" \"g24\"\n";
    // g10 is found near the top of the nesting first, then needed again
    // deeper down: from g5 it still fits, from g3 it does not.
    text += "  expr \"g10 + g5\" \"k0\"\n";
    text += "  expr \"g10 + g3\" \"k1\"\n";
    text += "}\n";
    IniTextResult r = read_ini_text(text);
    ASSERT_TRUE(r.ok) << r.messages;
    Number v = 0;
    ASSERT_TRUE(field_named("m", "f0")->fetch(&v, 0));
    Number expected = 1;
    for (int i = 0; i < 14; ++i)
        expected *= 3;
    EXPECT_EQ(v, Number(expected));
    // g_i reaches g24 after 24 - i nested evaluations; from nesting 0 the
    // twentieth is refused.
    for (int i = 0; i <= 24; ++i) {
        Field* g = field_named("m", ("g" + std::to_string(i)).c_str());
        const bool ok = g->fetch(&v, 0);
        EXPECT_EQ(ok, i >= 4) << "g" << i;
        if (ok) {
            EXPECT_EQ(v, Number(Number(1) << (24 - i))) << "g" << i;
        }
        EXPECT_EQ(field_nesting, 0);
    }
    ASSERT_TRUE(field_named("m", "k0")->fetch(&v, 0));
    EXPECT_EQ(v, Number((Number(1) << 14) + (Number(1) << 19)));
    EXPECT_FALSE(field_named("m", "k1")->fetch(&v, 0));
}

// Long runs of what adds to one text: valid attributes, concat and padding.
TEST_F(LimitsTest, AssembledTextsGrowInLinearTime)
{
    struct Case {
        const char* attributes;
        const char* validity;
    };
    const Case cases[] = {
        {"valid \"a\" valid \"b\" valid \"c\"", "( ( a ) && ( b ) ) && ( c )"},
        {"valid \"\" valid \"a\" valid \"b\"", "( a ) && ( b )"},
        {"valid \"a\" valid \"\"", "( a ) && (  )"},
    };
    for (const Case& c : cases) {
        reset_definition_store();
        ASSERT_TRUE(read_ini_text(std::string("def d { n8 ") + c.attributes + " \"x\" }\n").ok);
        EXPECT_EQ(std::string(field_named("d", "x")->validity_text.text()), c.validity);
    }

    reset_definition_store();
    const std::size_t many = 100000;
    IniTextResult r = read_ini_text("def d { n8 " + repeated("valid \"v\"\n", many) + "\"x\" }\n");
    ASSERT_TRUE(r.ok) << r.messages.substr(0, 200);
    const std::string v = field_named("d", "x")->validity_text.text();
    EXPECT_EQ(v.size(), (many - 1) * std::string("( " " ) && ( v )").size() + 1);
    EXPECT_EQ(v.substr(0, 6), "( ( ( ");

    // A field name of 2 MB beside short ones: the short ones are padded to
    // what a line shows, not to its length.
    reset_definition_store();
    r = read_ini_text("def d { n8 \"a\" n8 \"" + repeated("abcdefgh\"\nconcat \"", 262143) +
                      "abcdefgh\" }\nset s 1\n");
    ASSERT_TRUE(r.ok) << r.messages.substr(0, 200);
    Defn* d = find_defn("d");
    EXPECT_EQ(d->fields.first()->name.length(), 500);
    EXPECT_EQ(d->fields.last()->name.length(), 262144 * 8);
    EXPECT_EQ(find_var("s")->value, 1u);
}

TEST_F(LimitsTest, AssembledNamesAndStringsHaveALimit)
{
    const std::string long_string = "\"" + repeated("x", 250) + "\"";
    const std::string long_name = repeated("y", 250);
    // Macros that double: 2^17 pieces of 250 characters are past the limit.
    auto doubling = [](const std::string& piece, const char* join) {
        std::string s = "defm B0 " + piece + " endm\n";
        for (int i = 1; i <= 17; ++i)
            s += "defm B" + std::to_string(i) + " B" + std::to_string(i - 1) + " " + join + " B" +
                 std::to_string(i - 1) + " endm\n";
        return s;
    };
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {doubling(long_string, "concat") + "def d { n8 B17 }\n", "Error: string too long"},
        {doubling(long_name, "concat") + "set B17 1\n", "Error: name too long"},
    };
    for (const Case& c : cases) {
        reset_definition_store();
        IniTextResult r = read_ini_text(c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages.substr(0, 300);
    }
}

// A directory named like the file in an earlier entry of the search lists
// does not end the search.
TEST_F(LimitsTest, IncludeSearchGoesPastADirectory)
{
    const std::string root = make_scratch_dir();
    const std::string first = root + "/first";
    const std::string second = root + "/second";
    const std::string third = root + "/third";
    ASSERT_EQ(mkdir(first.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((first + "/defs.ini").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(second.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(third.c_str(), 0700), 0);
    std::ofstream(third + "/defs.ini") << "set found 3\n";
    ASSERT_EQ(mkdir((second + "/defs.ini").c_str(), 0700), 0);

    // Lists are parted by ';' or ':' alike; an empty ZJINCLUDE is unset.
    struct Case {
        const char* what;
        std::string include_dirs;
        std::string zjinclude;
    };
    const Case cases[] = {
        {"later -I entry", first + ";" + second + ";" + third, ""},
        {"later list", first + ";" + second, third},
        {"':' in -I", first + ":" + second + ":" + third, ""},
        {"';' in ZJINCLUDE", first, second + ";" + third},
        {"':' in ZJINCLUDE", "", first + ":" + second + ":" + third},
        {"both in ZJINCLUDE", "", first + ";" + second + ":" + third},
    };
    for (const Case& c : cases) {
        reset_definition_store();
        if (!c.zjinclude.empty())
            setenv("ZJINCLUDE", c.zjinclude.c_str(), 1);
        else
            unsetenv("ZJINCLUDE");
        std::istringstream in("include \"defs.ini\"\n");
        std::ostringstream err;
        bool ok;
        {
            Parser p("i.ini", in, err);
            p.add_include_dir(c.include_dirs.c_str());
            p.advance();
            ok = p.parse_statements();
        }
        EXPECT_TRUE(ok) << c.what << ": " << err.str();
        Var* found = find_var("found");
        ASSERT_NE(found, nullptr) << c.what;
        EXPECT_EQ(found->value, 3u);
    }
    unsetenv("ZJINCLUDE");
}

}  // namespace

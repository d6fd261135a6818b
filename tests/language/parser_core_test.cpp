/*
 * Runs a Parser over short in-memory texts and compares what it writes to its error stream,
 * character for character. diagnose() builds the parser on string streams, advances once so that
 * there is a current token, runs one diagnostic and hands back the collected text. The other tests
 * build their own parser and look at the state it starts with and how that changes: the current
 * token, the host symbols, the alignments and the include path.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/number.h"
#include "language/parser.h"
#include "lex_support.h"

namespace {

struct Diagnosed {
    std::string text;
    const char* name;
};

// Runs one diagnostic on a parser whose current token is the first of text.
template <class F>
std::string diagnose(const std::string& text, const char* name, F f)
{
    std::istringstream in(text);
    std::ostringstream err;
    Parser p(name, in, err);
    // Until the first advance the current token is SYM_EOF, so expected() would report the end of
    // input instead of the token in text.
    p.advance();
    f(p);
    return err.str();
}

TEST(ParserCoreTest, DiagnosticsToTheCharacter)
{
    struct Case {
        const char* name;
        std::string text;
        // A plain function pointer is enough because the lambdas below capture nothing; one that
        // captured a variable would no longer convert to it.
        std::string (*run)(const std::string&, const char*);
        const char* expected;
    };
    auto msg = [](const std::string& t, const char* n) {
        return diagnose(t, n, [](Parser& p) { p.message("plain text"); });
    };
    auto err = [](const std::string& t, const char* n) {
        return diagnose(t, n, [](Parser& p) { EXPECT_FALSE(p.error("it broke")); });
    };
    auto warn = [](const std::string& t, const char* n) {
        return diagnose(t, n, [](Parser& p) { p.warning("careful"); });
    };
    auto exp = [](const std::string& t, const char* n) {
        return diagnose(t, n, [](Parser& p) { EXPECT_FALSE(p.expected("datatype")); });
    };
    auto exp_kind = [](const std::string& t, const char* n) {
        return diagnose(t, n, [](Parser& p) { EXPECT_FALSE(p.expected_kind(SYM_RPAREN)); });
    };
    auto unexp = [](const std::string& t, const char* n) {
        return diagnose(t, n, [](Parser& p) { EXPECT_FALSE(p.unexpected(KW_DEF)); });
    };
    // The column is that of the token's last character: "  abc" ends in column 5, and the string
    // written with six characters gives 1:6. The found text shows the string's contents, so its
    // backslash is gone. Empty input is reported at 0:0. With an empty or null name the position
    // is dropped and two blanks stand where the newline would be.
    const Case cases[] = {
        {"zj.ini", "  abc", msg, "zj.ini(1:5) plain text\n"},
        {"zj.ini", "\n\n   x", err, "zj.ini(3:4) Error: it broke\n"},
        {"zj.ini", "x", warn, "zj.ini(1:1) Warning: careful\n"},
        {"zj.ini", "\"a\\\"b\"", exp, "zj.ini(1:6) Error: Expected datatype, found \"a\"b\"\n"},
        {"zj.ini", "17", exp_kind, "zj.ini(1:2) Error: Expected ), found 17\n"},
        {"zj.ini", "", exp_kind, "zj.ini(0:0) Error: Expected ), found end of file/input\n"},
        {"zj.ini", "@0aff", exp_kind, "zj.ini(1:5) Error: Expected ), found @0aff\n"},
        {"zj.ini", "'c'", exp_kind, "zj.ini(1:3) Error: Expected ), found 'c'\n"},
        {"zj.ini", "x", unexp, "zj.ini(1:1) Error: Unexpected def\n"},
        {"", "x", err, "Error: it broke  "},
        {nullptr, "x", exp, "Error: Expected datatype, found x  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(c.text, c.name), c.expected) << c.text;
}

TEST(ParserCoreTest, ExpectAdvancesOnlyOnTheRightKind)
{
    std::istringstream in("( x");
    std::ostringstream err;
    Parser p("f.ini", in, err);
    EXPECT_EQ(p.current.kind, SYM_EOF);  // nothing read before the first advance
    p.advance();
    EXPECT_FALSE(p.expect(SYM_RPAREN));
    EXPECT_EQ(p.current.kind, SYM_LPAREN);
    EXPECT_TRUE(p.expect(SYM_LPAREN));
    EXPECT_STREQ(p.current.text, "x");
    // The failed expect reports once, at the token it refused; the successful one adds nothing.
    EXPECT_EQ(err.str(), "f.ini(1:1) Error: Expected ), found (\n");
}

TEST(ParserCoreTest, ConstructionDefinesTheHostNames)
{
    std::istringstream in(
        "$ifdef DOS\ndos\n$endif\n$ifdef OS2\nos2\n$endif\n"
        "$ifdef ZJ64\nzj64\n$endif\n$ifdef ZJ32\nzj32\n$endif\n"
        "$ifdef LE\nlittle\n$endif\n$ifdef BE\nbig\n$endif\n$ifdef CMD\ncmd\n$endif\n");
    std::ostringstream err;
    Parser p("f.ini", in, err);
    // Has to precede the loop, since the $ifdef CMD line is judged when the reader gets to it.
    p.define_symbol("CMD");
    std::string seen;
    for (p.advance(); p.current.kind != SYM_EOF; p.advance())
        seen += std::string(p.current.text) + " ";
    const unsigned probe = 1;
    bool little = *reinterpret_cast<const unsigned char*>(&probe) == 1;
    // The words come in the order of the conditions in the input, so a 64-bit little-endian build
    // sees "dos zj64 little cmd ".
    std::string expected = number_bits == 64 ? "dos zj64 " : "os2 zj32 ";
    expected += little ? "little " : "big ";
    expected += "cmd ";
    EXPECT_EQ(seen, expected);
    for (Number a : p.alignments)
        EXPECT_EQ(a, Number(1));
    EXPECT_EQ(p.dot, nullptr);
    EXPECT_EQ(p.def_context, nullptr);
}

TEST(ParserCoreTest, IncludeDirectoriesJoinWithSemicolons)
{
    std::istringstream in("");
    std::ostringstream err;
    Parser p("f.ini", in, err);
    EXPECT_EQ(p.include_path, "");
    p.add_include_dir("/a");
    p.add_include_dir("b c");
    // No semicolon leads the list, and the blank inside "b c" does not split it.
    EXPECT_EQ(p.include_path, "/a;b c");
}

} // namespace

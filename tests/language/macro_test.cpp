/*
 * Feeds short texts to a Parser and compares the tokens that come out of macro expansion, along
 * with the messages written on the way. SetUp fills the global definition store with a fixed set
 * of macros, and the tests add to it or look macros up by name. Several tests also watch a macro's
 * busy count, which is raised while its expansion is being read and must fall back to zero when
 * the expansion ends, fails or is dropped with its Parser. The store is reset before and after
 * each test because its tables are shared by the whole process.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "language/definition_store.h"
#include "language/parser.h"
#include "lex_support.h"

namespace {

// Defines a macro whose body is the tokens of body, read without expansion.
Macro* define_macro(const char* name, std::vector<const char*> params, const char* body)
{
    Macro* m = new Macro(name);
    for (const char* p : params)
        m->parameters.append(new Parameter(p));
    // A bare Lexer knows nothing of macros, so names in the body stay names until the macro is
    // used. WRAP's body keeps M and Z as tokens, and they expand only when WRAP(4) is read.
    std::istringstream in(body);
    std::ostringstream err;
    Lexer lexer(in, err, "body");
    for (Sym t = lexer.next_token(); t.kind != SYM_EOF; t = lexer.next_token())
        m->body.append(new Sym(t));
    add_macro(m);
    return m;
}

// tokens holds the dumped tokens joined by single spaces, with no space at either end; messages
// holds all that the Parser wrote to its error stream.
struct Read {
    std::string tokens;
    std::string messages;
};

// Advances through text until its end or the first bad token.
Read read_text(const char* text, int limit = 200)
{
    std::istringstream in(text);
    std::ostringstream err;
    Parser p("m.ini", in, err);
    Read r;
    // The limit turns an expansion that never ends into a failed comparison instead of a hang. It
    // is counted down only for tokens that are not the end of the text.
    for (p.advance(); p.current.kind != SYM_EOF && limit-- > 0; p.advance()) {
        if (!r.tokens.empty())
            r.tokens += ' ';
        r.tokens += dump_token(p.current);
        // The test comes after the dump, so a failed call still leaves BAD_MACRO as the last token
        // in the result.
        if (p.current.kind == SYM_BAD_MACRO)
            break;
    }
    r.messages = err.str();
    return r;
}

class MacroTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_definition_store();
        define_macro("M", {"a", "b"}, "a + b");
        define_macro("ONE", {"a"}, "< a a >");
        define_macro("Z", {}, "7");
        define_macro("E", {}, "");
        // SELF names itself. The inner SELF is met while the macro is busy, so it comes out as a
        // plain name and the expansion ends.
        define_macro("SELF", {}, "SELF 1");
        define_macro("WRAP", {"x"}, "M(x, Z)");
        define_macro("D", {}, "defm inner q endm");
    }
    void TearDown() override { reset_definition_store(); }
};

TEST_F(MacroTest, Expansions)
{
    // A comma splits arguments only outside nested brackets: in M(1, (2, 3)) the second comma is
    // inside parentheses, so b receives ( 2 , 3 ) whole. An argument may be empty, so M(, 5) gives
    // just + #5. Integers are dumped with a leading #. SELF SELF expands both times, which shows
    // that the busy mark of the first use is gone before the second is read.
    struct Case {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"M(1, (2, 3))", "#1 + ( #2 , #3 )"},
        {"M(x[1,2], y)", "x [ #1 , #2 ] + y"},
        {"M(x[[1,2]], y)", "x [[ #1 , #2 ]] + y"},
        {"M((a,b),[c,d]) tail", "( a , b ) + [ c , d ] tail"},
        {"M(, 5)", "+ #5"},
        {"ONE()", "< >"},
        {"ONE(p q)", "< p q p q >"},
        {"Z Z", "#7 #7"},
        {"E Z", "#7"},
        {"E E E", ""},
        {"SELF SELF", "SELF #1 SELF #1"},
        {"M(Z, 2)", "#7 + #2"},
        {"WRAP(4)", "#4 + #7"},
        {"D", "defm inner q endm"},
        {"M(1,2)M(3,4)", "#1 + #2 #3 + #4"},
        {"z M(1,2) z", "z #1 + #2 z"},
    };
    for (const Case& c : cases) {
        Read r = read_text(c.text);
        EXPECT_EQ(r.tokens, c.tokens) << c.text;
        EXPECT_EQ(r.messages, "") << c.text;
    }
}

TEST_F(MacroTest, BadArgumentLists)
{
    // The reported column is that of the token at which the fault is noticed. In ONE(a,) it is the
    // closing parenthesis at column 7. In M(1) it is the end of the text at column 5, since the
    // token after the call is read before the arguments are found to be too few. In M(1, (2) the
    // only closing parenthesis belongs to the inner pair, so the outer one is missed at column 9.
    struct Case {
        const char* text;
        const char* tokens;
        const char* messages;
    } cases[] = {
        {"ONE(a,)", "BAD_MACRO", "m.ini(1:7) Error: ONE has too many macro arguments\n"},
        {"Z(1)", "BAD_MACRO", "m.ini(1:3) Error: Z has too many macro arguments\n"},
        {"M(1)", "BAD_MACRO", "m.ini(1:5) Error: M has too few macro arguments\n"},
        {"M x", "BAD_MACRO", "m.ini(1:3) Error: M has too few macro arguments\n"},
        {"M(1, 2", "BAD_MACRO",
         "m.ini(1:7) Error: Expected ), found end of file/input\n"},
        {"M(1, (2)", "BAD_MACRO",
         "m.ini(1:9) Error: Expected ), found end of file/input\n"},
    };
    for (const Case& c : cases) {
        Read r = read_text(c.text);
        EXPECT_EQ(r.tokens, c.tokens) << c.text;
        EXPECT_EQ(r.messages, c.messages) << c.text;
        // A failed call must leave no trace in the shared tables: no macro busy and no argument
        // tokens still held by a parameter. The Parser inside read_text is already destroyed here,
        // so its cleanup counts as well.
        for (int b = 0; b < name_bucket_count; ++b)
            for (Macro* m = macro_table[b].first(); m; m = static_cast<Macro*>(m->next)) {
                EXPECT_EQ(m->busy, 0u) << c.text << ": " << m->name;
                for (Parameter* p = m->parameters.first(); p; p = static_cast<Parameter*>(p->next))
                    EXPECT_TRUE(p->arguments.is_empty()) << c.text;
            }
    }
}

TEST_F(MacroTest, UsableAgainAfterAFailedArgumentListInTheSameText)
{
    // The token after the failed call is taken with it, as it was read to
    // see whether the call went on.
    std::istringstream in("M(1) lost M(3, 4)");
    std::ostringstream err;
    Parser p("m.ini", in, err);
    p.advance();
    EXPECT_EQ(p.current.kind, SYM_BAD_MACRO);
    std::string rest;
    // Reading goes on with the same Parser after the bad token, so M must accept a new argument
    // list without a fresh start.
    for (p.advance(); p.current.kind != SYM_EOF; p.advance())
        rest += dump_token(p.current) + " ";
    EXPECT_EQ(rest, "#3 + #4 ");
}

TEST_F(MacroTest, AbandonedExpansionDoesNotLeaveTheMacroBusy)
{
    Macro* m = find_macro("M");
    {
        std::istringstream in("M(1, 2) after");
        std::ostringstream err;
        Parser p("", in, err);
        p.advance();
        EXPECT_EQ(p.current.kind, SYM_INTEGER);
        // The current token is the 1 from the first argument, so the expansion is under way and
        // still holds M. Leaving the block destroys the Parser with the rest of the expansion
        // unread, and that alone must release the macro.
        EXPECT_EQ(m->busy, 1u);
    }
    EXPECT_EQ(m->busy, 0u);
    EXPECT_EQ(read_text("M(5, 6)").tokens, "#5 + #6");
}

TEST_F(MacroTest, BusyMacroOfAnotherParserIsLeftAlone)
{
    Macro* z = find_macro("Z");
    std::istringstream outer_in("Z");
    std::ostringstream err;
    Parser outer("", outer_in, err);
    outer.advance();
    ASSERT_EQ(z->busy, 1u);
    {
        // A nested text sees the name as it is while the outer expansion runs.
        std::istringstream in("Z");
        Parser inner("", in, err);
        inner.advance();
        EXPECT_STREQ(inner.current.text, "Z");
    }
    // The inner Parser has come and gone without expanding Z, so its destruction must not lower a
    // count that the outer one raised.
    EXPECT_EQ(z->busy, 1u);
    // Z's body is the single token 7, already current. The expansion ends only when the next token
    // is asked for, which is why busy falls to zero here and not earlier.
    outer.advance();
    EXPECT_EQ(outer.current.kind, SYM_EOF);
    EXPECT_EQ(z->busy, 0u);
}

TEST_F(MacroTest, NamesReadUnexpandedStayIdentifiers)
{
    std::istringstream in("defm Z M(1,2)");
    std::ostringstream err;
    Parser p("m.ini", in, err);
    p.advance();
    EXPECT_EQ(p.current.kind, KW_DEFM);
    // An ordinary advance would turn Z into 7 and lose the name being defined. Expansion is
    // skipped for this one token only, as the M(1,2) that follows expands again.
    p.advance_unexpanded();
    EXPECT_STREQ(p.current.text, "Z");
    EXPECT_EQ(p.current.kind, SYM_IDENT);
    p.advance();
    EXPECT_EQ(dump_token(p.current), "#1");
}

TEST_F(MacroTest, ArgumentsAreCollectedAfterExpansion)
{
    // An argument holding a macro whose expansion contains a comma at depth
    // 0 splits there, as the expanded tokens are what gets collected.
    define_macro("PAIR", {}, "1, 2");
    // One written argument fills both parameters. Were PAIR collected as a name, b would have no
    // argument and the call would fail with too few.
    EXPECT_EQ(read_text("M(PAIR)").tokens, "#1 + #2");
}

} // namespace

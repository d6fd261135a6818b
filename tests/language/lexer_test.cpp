/*
 * Runs the lexer over short texts and compares a dump of the tokens and the error output with what
 * is expected. Table cases go through expect_lexes and lex_text, which builds a new lexer for each
 * text and stops at the first end token. Tests of pushed-back tokens, defined names and nested
 * sources build their own lexer, since they must act on it between tokens, and drain reads on past
 * the end of an inner source. Messages carry line and column, so the exact place of each error is
 * checked as well.
 */
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/number.h"
#include "foundation/number_text.h"
#include "language/lexer.h"
#include "lex_support.h"

namespace {

struct LexCase {
    // A std::string rather than a C string, so a text can contain a zero byte.
    std::string text;
    std::string tokens;
    std::string messages;
};

void expect_lexes(const LexCase& c)
{
    LexResult r = lex_text(c.text);
    EXPECT_EQ(r.tokens, c.tokens) << "text: " << c.text;
    // An empty expectation counts too: a case that lists no message fails if the lexer reports
    // anything.
    EXPECT_EQ(r.messages, c.messages) << "text: " << c.text;
}

TEST(LexerTest, PunctuatorsAreMatchedLongestFirst)
{
    // Longest first goes only as far as the tokens that exist: ">>=" splits into ">>" and "=", and
    // "-->" into "-" and "->". The brackets of "[[" must touch, or they are two tokens.
    const LexCase cases[] = {
        {"a>>>b", "a >>> b", ""},
        {"a>>=b", "a >> = b", ""},
        {"x->y", "x -> y", ""},
        {"a>>b>c", "a >> b > c", ""},
        {"[[x]] [ [", "[[ x ]] [ [", ""},
        {"&& || ^^ & | ^ ! != == = <= >= << < >", "&& || ^^ & | ^ ! != == = <= >= << < >", ""},
        {"{}.,+-*/%~:;()?`", "{ } . , + - * / % ~ : ; ( ) ? `", ""},
        {"a-->b", "a - -> b", ""},
    };
    for (const LexCase& c : cases)
        expect_lexes(c);
}

TEST(LexerTest, IntegersInFourBases)
{
    // A number ends silently at the first digit its base does not allow, and the rest starts a new
    // token. The leading 0 makes "08" octal, giving 0 and then 8, while "0x" without digits is
    // simply 0.
    const LexCase cases[] = {
        {"0b101", "#5", ""},
        {"0B11", "#3", ""},
        {"0O17", "#15", ""},
        {"0o17", "#15", ""},
        {"0x1F", "#31", ""},
        {"0Xff", "#255", ""},
        {"017", "#15", ""},
        {"0", "#0", ""},
        {"08", "#0 #8", ""},
        {"09", "#0 #9", ""},
        {"0x", "#0", ""},
        {"0b2", "#0 #2", ""},
        {"12ab", "#12 ab", ""},
        {"1234567890", "#1234567890", ""},
        // 2 to the 64th power wraps to 0 in either width.
        {"18446744073709551616", "#0", ""},
    };
    for (const LexCase& c : cases)
        expect_lexes(c);
    expect_lexes({"4294967296", number_bits == 64 ? "#4294967296" : "#0", ""});
}

TEST(LexerTest, OverlongDigitRunsAreTruncatedButStillGiveTheToken)
{
    std::string digits(251, '7');
    LexResult r = lex_text(digits + " x");
    std::string first250(250, '7');
    // The value of 250 sevens wraps to the width of Number, so the expected token is computed from
    // the kept digits instead of being written out.
    Sym expected = Sym::integer(parse_decimal_digits(first250.c_str()));
    EXPECT_EQ(r.tokens, dump_token(expected) + " x");
    EXPECT_EQ(r.messages, "t.ini(1:251) Lexical element truncated\n");

    std::string hex(252, 'a');
    r = lex_text("@" + hex);
    // The column is that of the last digit in the run, not of the first one dropped: the @ and 252
    // digits end at column 253.
    EXPECT_EQ(r.messages, "t.ini(1:253) Lexical element truncated\n");
    EXPECT_EQ(r.tokens, "@" + std::string(250, 'a'));
}

TEST(LexerTest, HexStrings)
{
    // Digits come in pairs, one pair per byte, so three digits give a bad token; an @ alone is a
    // valid empty string.
    const LexCase cases[] = {
        {"@", "@", ""},
        {"@ x", "@ x", ""},
        {"@0a0B", "@0a0b", ""},
        {"@00FFg", "@00ff g", ""},
        {"@abc", "BAD", "t.ini(1:4) Hex string has an odd number of digits\n"},
    };
    for (const LexCase& c : cases)
        expect_lexes(c);
}

TEST(LexerTest, IdentifiersAndKeywords)
{
    std::string ident250 = "a" + std::string(249, '_');
    // One character past the limit of 250 makes the whole word a single bad token, unlike a digit
    // run, which is shortened and kept.
    std::string ident251 = ident250 + "z";
    const LexCase cases[] = {
        {"abc _x1 A9_", "abc _x1 A9_", ""},
        {"def n64 sym_base Def DEF", "def n64 sym_base Def DEF", ""},
        {ident250, ident250.c_str(), ""},
        {ident251, "BAD", "t.ini(1:251) Identifier/reserved-word is too long\n"},
    };
    for (const LexCase& c : cases)
        expect_lexes(c);
    // Keywords come back as their own kinds, identifiers as SYM_IDENT.
    std::istringstream in("include xor x");
    std::ostringstream err;
    Lexer lexer(in, err, "t.ini");
    // A keyword and an identifier look the same in a dump, so the kinds have to be compared
    // directly.
    EXPECT_EQ(lexer.next_token().kind, KW_INCLUDE);
    EXPECT_EQ(lexer.next_token().kind, KW_XOR);
    EXPECT_EQ(lexer.next_token().kind, SYM_IDENT);
}

TEST(LexerTest, StringAndCharacterLiterals)
{
    std::string long_literal = "\"" + std::string(250, 'q') + "\"";
    // The literal fails at its 251st character, in column 252. Its closing quote is then still
    // unread and forms an empty literal with the extra quote added in the case below.
    std::string too_long = "\"" + std::string(251, 'q') + "\"";
    // A backslash before a line end joins the lines and drops the blanks that follow, but a bare
    // line end stays in the text. An octal escape opened by 0 or 1 needs three digits, whereas
    // "\4" is just the character 4.
    const LexCase cases[] = {
        {"\"abc\" 'x'", "\"abc\" 'x'", ""},
        {"\"\\x41\\101\\4\"", "\"AA4\"", ""},
        {"\"\\b\\f\\n\\r\\t\"", "\"\b\f\n\r\t\"", ""},
        {"\"\\\\\\\"\\'\"", "\"\\\"'\"", ""},
        {"'\\''", "'''", ""},
        {"\"it's\"", "\"it's\"", ""},
        {"\"a\\\n    \tb\"", "\"ab\"", ""},
        {"\"a\\\n   \"", "\"a\"", ""},
        {"\"two\nlines\"", "\"two\nlines\"", ""},
        // After a failed literal the lexer goes on behind the bad escape, so a
        // closing quote opens a literal of its own.
        {"\"\\x4\"\" x", "BAD \"\" x", "t.ini(1:4) Only got 1 of 2 required hex digits\n"},
        {"\"\\xg\"", "BAD g BAD",
         "t.ini(1:3) Only got 0 of 2 required hex digits\nt.ini(1:6) EOF in character/string literal\n"},
        {"\"\\x00\"\" 1", "BAD \"\" #1", "t.ini(1:5) \\x00 not allowed\n"},
        {"\"\\1\"\"", "BAD \"\"", "t.ini(1:3) Only got 1 of 3 required octal digits\n"},
        {"\"\\12\"\"", "BAD \"\"", "t.ini(1:4) Only got 2 of 3 required octal digits\n"},
        {"\"\\000\"\" 2", "BAD \"\" #2", "t.ini(1:5) \\000 not allowed\n"},
        {"\"\\377\"", "\"\xff\"", ""},
        {"\"open", "BAD", "t.ini(1:6) EOF in character/string literal\n"},
        {long_literal, long_literal, ""},
        {too_long + "\"", "BAD \"\"", "t.ini(1:252) Character/string literal is too long\n"},
    };
    for (const LexCase& c : cases)
        expect_lexes(c);
}

TEST(LexerTest, CommentsAreSkipped)
{
    const LexCase cases[] = {
        {"/* x */b", "b", ""},
        {"a/**/b", "a b", ""},
        {"/*/ still open */ b", "b", ""},
        {"/* a ** b **/ c", "c", ""},
        {"// to the end\nb", "b", ""},
        {"a // x", "a", ""},
        {"a /* never closed", "a", ""},
        {"a /* */ */", "a * /", ""},
    };
    for (const LexCase& c : cases)
        expect_lexes(c);
}

TEST(LexerTest, InvalidCharactersAreReportedWithTheirColumn)
{
    const LexCase cases[] = {
        {"  #", "BAD", "t.ini(1:3) Invalid symbol\n"},
        {"a $b", "a BAD b", "t.ini(1:3) Invalid symbol\n"},
        {"x\n\x80", "x BAD", "t.ini(2:1) Invalid symbol\n"},
        {"\x01", "BAD", "t.ini(1:1) Invalid symbol\n"},
    };
    for (const LexCase& c : cases)
        expect_lexes(c);
}

TEST(LexerTest, NulEndsItsLine)
{
    // The length is passed explicitly because the text would otherwise end at the zero byte. The
    // rest of that line, cd, is skipped and reading resumes at ef.
    expect_lexes({std::string("ab\0cd\nef", 8), "ab ef", ""});
}

TEST(LexerTest, UnnamedSourceMessagesGatherOnOneLine)
{
    LexResult r = lex_text("# #", "");
    // Without a name there is no position to give, so each message is followed by two blanks
    // instead of a line end. A null name acts like an empty one.
    EXPECT_EQ(r.messages, "Invalid symbol  Invalid symbol  ");
    r = lex_text("#", nullptr);
    EXPECT_EQ(r.messages, "Invalid symbol  ");
}

TEST(LexerTest, EndOfInputRepeats)
{
    std::istringstream in("a");
    std::ostringstream err;
    Lexer lexer(in, err, "t.ini");
    EXPECT_EQ(lexer.next_token().kind, SYM_IDENT);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lexer.next_token().kind, SYM_EOF);
}

TEST(LexerTest, PushedBackTokensComeBackInReverseOrder)
{
    std::istringstream in("c");
    std::ostringstream err;
    Lexer lexer(in, err, "t.ini");
    lexer.push_back(Sym::identifier("A"));
    lexer.push_back(Sym::identifier("B"));
    // Pushed-back tokens form a stack that is emptied before the source is read, so c comes last.
    EXPECT_STREQ(lexer.next_token().text, "B");
    EXPECT_STREQ(lexer.next_token().text, "A");
    EXPECT_STREQ(lexer.next_token().text, "c");
}

// Tokens up to and including the given number of end tokens.
std::string drain(Lexer& lexer, int ends)
{
    std::string out;
    // The cap on tokens keeps a lexer that never reports enough ends from hanging the test.
    for (int i = 0; i < 1000 && ends > 0; ++i) {
        Sym t = lexer.next_token();
        if (!out.empty())
            out += ' ';
        out += dump_token(t);
        if (t.kind == SYM_EOF)
            --ends;
    }
    return out;
}

TEST(LexerTest, IncludedSourceEndsWithItsOwnEndToken)
{
    std::istringstream outer("a\nb");
    std::ostringstream err;
    Lexer lexer(outer, err, "outer.ini");
    EXPECT_STREQ(lexer.next_token().text, "a");
    ASSERT_TRUE(lexer.push_source(std::make_unique<std::istringstream>("x\n#"), "inner.ini"));
    // Of the three ends, the first is the inner source's and the other two are the outer one's,
    // which repeats. The inner source counts its own lines, hence 2:1 in the message.
    EXPECT_EQ(drain(lexer, 3), "x BAD end of file/input b end of file/input end of file/input");
    EXPECT_EQ(err.str(), "inner.ini(2:1) Invalid symbol\n");
}

TEST(LexerTest, IncludedSourceEndingInsideACommentEndsOnce)
{
    std::istringstream outer("a b");
    std::ostringstream err;
    Lexer lexer(outer, err, "outer.ini");
    EXPECT_STREQ(lexer.next_token().text, "a");
    std::istringstream inner("x /* open");
    ASSERT_TRUE(lexer.push_source(inner, "inner.ini"));
    // The open comment stops with the inner source; otherwise it would swallow the b that the
    // outer one still holds.
    EXPECT_EQ(drain(lexer, 2), "x end of file/input b end of file/input");
    EXPECT_EQ(err.str(), "");
}

TEST(LexerTest, TwentyNestedSourcesAndNoMore)
{
    std::istringstream outer("outer");
    std::ostringstream err;
    Lexer lexer(outer, err, "outer.ini");
    for (int i = 1; i <= Lexer::max_include_depth; ++i) {
        std::string name = "f" + std::to_string(i) + ".ini";
        ASSERT_TRUE(lexer.push_source(std::make_unique<std::istringstream>("t" + std::to_string(i)),
                                      name.c_str()))
            << i;
    }
    EXPECT_EQ(lexer.include_depth(), 20);
    EXPECT_EQ(err.str(), "");
    // The refused source leaves the lexer as it was. The message names f20.ini at 0:0 because that
    // source is current and nothing has been read from it yet.
    EXPECT_FALSE(lexer.push_source(std::make_unique<std::istringstream>("t21"), "f21.ini"));
    EXPECT_EQ(err.str(), "f20.ini(0:0) Too many levels of source file inclusion\n");
    // The twentieth stays current and every suspended source resumes in turn.
    std::string expected;
    // Sources resume from the innermost outwards, each with one end token, so with the outer text
    // drain has to see 21 ends.
    for (int i = 20; i >= 1; --i)
        expected += "t" + std::to_string(i) + " end of file/input ";
    expected += "outer end of file/input";
    EXPECT_EQ(drain(lexer, 21), expected);
}

TEST(LexerTest, DefinedNamesReachTheDirectivesOfEverySource)
{
    std::istringstream outer("$ifdef X\nyes\n$endif\n");
    std::ostringstream err;
    Lexer lexer(outer, err, "outer.ini");
    // The name must be defined before the first token is asked for, since the condition is decided
    // as the text is read.
    lexer.define("X");
    EXPECT_TRUE(lexer.is_defined("X"));
    EXPECT_STREQ(lexer.next_token().text, "yes");
}

} // namespace

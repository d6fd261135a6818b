/*
 * Checks the token type Sym, the tables that tie texts to kinds, and the TokenSet of kinds. Most
 * expectations compare printed text, which printed(), kind_name() and set_text() collect in a
 * string stream. A Sym holds a kind and a payload, and the kind decides which part of the payload
 * is copied, compared and printed; the assignment and equality tests rest on that rule. Sets print
 * in the order of the kind numbers, so the expected set texts also fix how the kinds are numbered.
 */
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/number.h"
#include "language/sym.h"
#include "language/token_set.h"

namespace {

std::string printed(const Sym& t)
{
    std::ostringstream s;
    t.print(s);
    return s.str();
}

std::string kind_name(int kind)
{
    std::ostringstream s;
    sym_kind_name(s, kind);
    return s.str();
}

TEST(SymTest, KindNamesPreferSpecialThenPunctuatorThenKeyword)
{
    // Kinds without a name of their own, such as 0, 122 and 127, give "?" instead of failing. The
    // plain numbers 15 and 109 pin two kinds to fixed values, so renumbering the tables breaks
    // this test.
    struct Case {
        int kind;
        const char* name;
    } cases[] = {
        {SYM_EOF, "end of file/input"},      {SYM_BAD, "bad lexical element"},
        {SYM_COMMENT, "comment"},            {SYM_LINE_COMMENT, "comment to end of line"},
        {SYM_IDENT, "identifier"},           {SYM_INTEGER, "integer constant"},
        {SYM_STRING, "string constant"},     {SYM_CHAR, "character constant"},
        {SYM_HEX, "hex string"},             {SYM_BAD_MACRO, "bad macro expansion"},
        {SYM_ENABLE_MACRO, "?"},             {0, "?"},
        {15, "{"},                           {109, "time"},
        {KW_N8, "n8"},                       {KW_XOR, "xor"},
        {SYM_ARROW, "->"},                   {SYM_SHIFT_RIGHT_LOGICAL, ">>>"},
        {SYM_BACKQUOTE, "`"},                {SYM_OR_OR, "||"},
        {122, "?"},                          {127, "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kind_name(c.kind), c.name) << "kind " << c.kind;
}

TEST(SymTest, TablesHoldEveryTextOnceWithTheFixedKinds)
{
    // Both tables go into the same two sets. A text or kind used twice, even once in each table,
    // would leave a set smaller than the sum of the two counts.
    std::set<std::string> texts;
    std::set<int> kinds;
    for (const SymTableRow& r : keyword_table) {
        texts.insert(r.text);
        kinds.insert(r.kind);
        EXPECT_EQ(keyword_kind(r.text), r.kind) << r.text;
    }
    for (const SymTableRow& r : punctuator_table) {
        texts.insert(r.text);
        kinds.insert(r.kind);
        EXPECT_EQ(punctuator_kind(r.text), r.kind) << r.text;
    }
    EXPECT_EQ(texts.size(), std::size_t(keyword_count + punctuator_count));
    EXPECT_EQ(kinds.size(), std::size_t(keyword_count + punctuator_count));
    // Number types compute their type code from the kind.
    const char* numbers[] = {"n8", "n16", "n24", "n32", "n40", "n48", "n56", "n64"};
    // The codes run from 0 for n8 to 7 for n64, so the kinds of the number keywords have to stay
    // in this order.
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ(number_type_of_kind(keyword_kind(numbers[code])), code);
    // The lookup respects case, and an unknown text gives SYM_NONE.
    EXPECT_EQ(keyword_kind("Def"), SYM_NONE);
    EXPECT_EQ(punctuator_kind("=>"), SYM_NONE);
}

TEST(SymTest, AssignCopiesOnlyThePayloadOfTheSourceKind)
{
    Sym t = Sym::identifier("abc");
    t = Sym::integer(42);
    EXPECT_EQ(t.kind, SYM_INTEGER);
    // The integer brought just its value along, so the text of the old identifier is still there.
    // Code has to look at kind before it uses text or value.
    EXPECT_STREQ(t.text, "abc");
    EXPECT_EQ(printed(t), "42");

    // A kind without payload leaves the old payload in place too.
    Sym u = Sym::integer(7);
    u = Sym(SYM_PLUS);
    // The 7 is left over from before the assignment; printing goes by the kind and shows "+".
    EXPECT_EQ(u.value, Number(7));
    EXPECT_EQ(printed(u), "+");
}

TEST(SymTest, HexStringsCopyExactlyTheirBytes)
{
    // The first byte is zero, so a copy that stopped at a terminator would lose all three. The
    // length alone says how much there is.
    const unsigned char bytes[] = {0x00, 0xab, 0x10};
    Sym h = Sym::hex(bytes, 3);
    Sym target = Sym::string("zzzzzz");
    target = h;
    EXPECT_EQ(target.length, 3u);
    // The copy wrote three bytes over "zzzzzz" and no terminator, so text of a hex string must not
    // be read as a C string.
    EXPECT_EQ(target.text[3], 'z');
    EXPECT_EQ(printed(target), "@00ab10");
    // clone() returns a new token that belongs to the caller.
    std::unique_ptr<Sym> c(h.clone());
    EXPECT_TRUE(*c == h);
    EXPECT_EQ(printed(Sym::hex(bytes, 0)), "@");
}

TEST(SymTest, PrintsTokensAsDiagnosticsShowThem)
{
    // The quote inside the string is printed as it is, without a backslash. SYM_ENABLE_MACRO has
    // no kind name, but the token prints with its text.
    struct Case {
        Sym token;
        const char* text;
    } cases[] = {
        {Sym::identifier("len"), "len"},
        {Sym::string("a\"b"), "\"a\"b\""},
        {Sym::character("AB"), "'AB'"},
        {Sym::enable_macro("M"), "enable macro M"},
        {Sym(SYM_EOF), "end of file/input"},
        {Sym(KW_DEF), "def"},
        {Sym(SYM_LBRACKET2), "[["},
        {Sym::integer(0), "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printed(c.token), c.text);
    // Values print as unsigned, so all ones is the largest number and not -1.
    EXPECT_EQ(printed(Sym::integer(number_all_ones)),
              number_bits == 64 ? "18446744073709551615" : "4294967295");
}

TEST(SymTest, EqualityComparesPayloadOnlyForPayloadKinds)
{
    const unsigned char ab[] = {1, 2};
    const unsigned char ac[] = {1, 3};
    EXPECT_TRUE(Sym::identifier("a") == Sym::identifier("a"));
    EXPECT_FALSE(Sym::identifier("a") == Sym::identifier("b"));
    EXPECT_FALSE(Sym::identifier("a") == Sym::string("a"));
    EXPECT_TRUE(Sym::integer(5) != Sym::integer(6));
    EXPECT_FALSE(Sym::hex(ab, 2) == Sym::hex(ac, 2));
    // The first bytes agree, and the lengths alone make these two differ.
    EXPECT_FALSE(Sym::hex(ab, 1) == Sym::hex(ab, 2));
    // plus1 still carries the value 1 after the assignment, yet it equals a fresh plus, because a
    // kind without payload is compared by kind alone.
    Sym plus1 = Sym::integer(1);
    plus1 = Sym(SYM_PLUS);
    EXPECT_TRUE(plus1 == Sym(SYM_PLUS));
    EXPECT_EQ(Sym().kind, SYM_EOF);
}

TEST(SymTest, TextIsCutToItsLimit)
{
    // 300 characters are more than the limit. The excess is dropped without an error, and the text
    // stays terminated, since it is read back as a C string.
    std::string long_name(300, 'x');
    Sym t = Sym::identifier(long_name.c_str());
    EXPECT_EQ(std::string(t.text), std::string(Sym::max_text_length, 'x'));
}

std::string set_text(const TokenSet& s)
{
    std::ostringstream out;
    s.print(out);
    return out.str();
}

TEST(TokenSetTest, OperationsAndPrinting)
{
    TokenSet s;
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(set_text(s), "{}");
    // add() returns the set, so calls can be chained. Minus goes in first but prints second, as
    // the order of adding is not kept.
    s.add(SYM_MINUS).add(SYM_PLUS);
    EXPECT_EQ(set_text(s), "{+,-}");
    EXPECT_TRUE(s.contains(SYM_PLUS));
    EXPECT_FALSE(s.contains(SYM_STAR));
    EXPECT_FALSE(s.contains(0));
    EXPECT_FALSE(s.contains(127));

    // The operators build a new set and leave s as it was, which the next lines need: s is {+,-}
    // and t is {-,*}.
    TokenSet t = s + SYM_STAR - SYM_PLUS;
    EXPECT_EQ(set_text(t), "{-,*}");
    EXPECT_EQ(set_text(s | t), "{+,-,*}");
    EXPECT_EQ(set_text(s & t), "{-}");
    EXPECT_EQ(set_text(s.difference(t)), "{+}");
    TokenSet u = s;
    // The named forms and &= change u itself: {+,-} without s is empty, then uniting with t gives
    // {-,*}, and keeping what s also has leaves {-}.
    u.subtract(s);
    EXPECT_TRUE(u.empty());
    u.unite(t);
    u &= s;
    EXPECT_EQ(set_text(u), "{-}");

    // Kind 0 and 127 are the first and last bits.
    TokenSet edges;
    edges += 0;
    edges += 127;
    EXPECT_TRUE(edges.contains(0));
    EXPECT_TRUE(edges.contains(127));
    // The neighbours of both ends stay clear, so the two bits do not spill over or wrap round.
    EXPECT_FALSE(edges.contains(1));
    EXPECT_FALSE(edges.contains(126));
    // The set holds two kinds without a name, but one "?" is printed.
    EXPECT_EQ(set_text(edges), "{?}");
    edges.clear();
    EXPECT_TRUE(edges.empty());
}

TEST(TokenSetTest, GlobalSetsHoldTheirGroups)
{
    // A kind added to or taken from one of these global sets changes its text here. The two
    // contains() checks below name kinds that must stay outside.
    EXPECT_EQ(set_text(shift_operators), "{<<,>>,>>>}");
    EXPECT_EQ(set_text(multiplicative_operators), "{*,/,%}");
    EXPECT_EQ(set_text(additive_operators), "{+,-}");
    EXPECT_EQ(set_text(relational_operators), "{<,>,>=,<=}");
    EXPECT_EQ(set_text(equality_operators), "{==,!=}");
    EXPECT_EQ(set_text(memory_type_tokens), "{signed,unsigned,be,le,bits}");
    EXPECT_EQ(set_text(count_starters),
              "{integer constant,character constant,addr,map,sizeof,offsetof,valof,.,+,-,"
              "~,!,(,`,[,[[,strlen}");
    EXPECT_FALSE(count_starters.contains(SYM_IDENT));
    EXPECT_EQ(set_text(field_attribute_tokens),
              "{asc,ebc,bin,oct,dec,hex,signed,unsigned,be,le,sym,code,nocode,lj,nolj,glue,"
              "noglue,ptr,rel,abs,add,mul,nomul,mult,null,nonull,seg,noseg,map,open,zterm,"
              "nozterm,align,suppress,valid,tag,width,bits,time}");
    EXPECT_FALSE(field_attribute_tokens.contains(KW_AT));
}

} // namespace

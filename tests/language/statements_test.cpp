/*
 * Parses ini texts and checks the maps, variables, defs and macros they leave behind, together
 * with the messages. read_ini_text returns a success flag and the message text, while the
 * definitions land in a global store that find_map, find_var, find_defn and find_macro search.
 * Successive reads add to the same store, so the fixture empties it before and after a test, and
 * loops over cases empty it again for each case. The include tests also write scratch files and
 * change ZJINCLUDE, which they put back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/language/ini_text.h"
#include "tests/support/run_program.h"

namespace {

class StatementsTest : public ::testing::Test {
protected:
    // The store outlives a test object, so it is emptied here as well as in TearDown; names left
    // by other code would otherwise be reported as multiply defined.
    void SetUp() override { reset_definition_store(); }
    void TearDown() override { reset_definition_store(); }
};

// Copies the maplets out as name and value pairs, in list order. An undefined map gives the same
// empty result as a map without maplets.
std::vector<std::pair<std::string, std::uint64_t>> maplets_of(const char* map_name)
{
    std::vector<std::pair<std::string, std::uint64_t>> r;
    Map* m = find_map(map_name);
    if (m == nullptr)
        return r;
    ListIterOf<Maplet> it(m->maplets);
    for (Maplet* p = it.first(); p != nullptr; p = it.next())
        r.emplace_back(p->name.text(), p->value);
    return r;
}

TEST_F(StatementsTest, EmptyFileLeavesTheStoreEmpty)
{
    IniTextResult r = read_ini_text("");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.messages, "");
    EXPECT_TRUE(map_list.is_empty());
    EXPECT_TRUE(var_list.is_empty());
    // Defs are spread over several lists, so one empty bucket would not prove that there are none.
    for (auto& bucket : defn_table)
        EXPECT_TRUE(bucket.is_empty());
}

TEST_F(StatementsTest, MapletValuesFollowThePreviousOne)
{
    // In a value '.' stands for one more than the previous maplet's value: after "a" 5 it gives 6
    // for "b" and then 7 for "c". The count starts again with the braces, so "d", added to the
    // same map later, gets 0 and not 8.
    IniTextResult r = read_ini_text(
        "map m { \"a\" 5 \"b\" . \"c\" suppress . }\n"
        "map m add { \"d\" . }\n");
    ASSERT_TRUE(r.ok) << r.messages;
    using P = std::pair<std::string, std::uint64_t>;
    EXPECT_EQ(maplets_of("m"), (std::vector<P>{{"a", 5}, {"b", 6}, {"c", 7}, {"d", 0}}));
    Map* m = find_map("m");
    // nth() counts from 0, so this is "b"; the suppress before the value of "c" marks that maplet
    // alone.
    EXPECT_EQ(m->maplets.nth(1)->suppressed, 0u);
    EXPECT_EQ(m->maplets.nth(2)->suppressed, 1u);
}

TEST_F(StatementsTest, MapletMaskSeesItsOwnValueAsDot)
{
    // "b" has the value 6, and the '.' after its colon is that 6, not the 0x31 that would follow
    // "a". "c" gives no mask and gets one with all bits set, so that its whole value is compared.
    ASSERT_TRUE(read_ini_text("map m { \"a\" 0x30 : 0xF0 \"b\" 6 : . \"c\" 1 }").ok);
    Map* m = find_map("m");
    EXPECT_EQ(m->maplets.nth(0)->mask, 0xF0u);
    EXPECT_EQ(m->maplets.nth(1)->mask, 6u);
    EXPECT_EQ(m->maplets.nth(2)->mask, number_all_ones);
}

TEST_F(StatementsTest, SetUnsetAndAlign)
{
    // Unsetting y, which was never set, is no error. The unset of x is what allows the second set;
    // without it x would be multiply defined.
    IniTextResult r = read_ini_text("set x 1 + 2 unset y unset x set x 7 align n32 3 align def 5");
    ASSERT_TRUE(r.ok) << r.messages;
    ASSERT_NE(find_var("x"), nullptr);
    EXPECT_EQ(find_var("x")->value, 7u);
    EXPECT_EQ(find_var("y"), nullptr);
}

TEST_F(StatementsTest, DefFieldNamesArePaddedToTheLongest)
{
    // The longest name has four characters, so "a" gets three blanks and "bb" two, which makes the
    // names line up.
    ASSERT_TRUE(read_ini_text(R"~(def d { n8 "a" n8 "bb" n8 "cccc" })~").ok);
    Defn* d = find_defn("d");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->fields.nth(0)->name.text(), "a   ");
    EXPECT_STREQ(d->fields.nth(1)->name.text(), "bb  ");
    EXPECT_STREQ(d->fields.nth(2)->name.text(), "cccc");
}

TEST_F(StatementsTest, DefaultAttributesAtFileLevelLastUntilChanged)
{
    // The be before def d holds for "a", while the le inside the braces changes "b" alone. The le
    // before def e ends it for what follows. The last two words stand before no def, so they show
    // up directly in default_attrs.
    ASSERT_TRUE(read_ini_text(R"~(be def d { n16 "a" n16 le "b" } le def e { n16 "c" } signed dec)~").ok);
    EXPECT_TRUE(field_named("d", "a")->attributes & ATTR_BE);
    EXPECT_FALSE(field_named("d", "b")->attributes & ATTR_BE);
    EXPECT_FALSE(field_named("e", "c")->attributes & ATTR_BE);
    EXPECT_EQ(default_attrs, ATTR_DEC | ATTR_SIGNED);
}

TEST_F(StatementsTest, MacroBodiesKeepNestedDefmAndStoreExpansions)
{
    // The inner endm closes defm x and not outer, so nesting has to be counted while a body is
    // collected. The macro two is expanded at that moment: the body ends in the integer 2 and not
    // in the name, and a later change of two would not reach it.
    IniTextResult r = read_ini_text(
        "defm two 2 endm\n"
        "defm outer defm x 1 endm two endm\n"
        "defm p(a, b) a + b endm\n");
    ASSERT_TRUE(r.ok) << r.messages;
    Macro* outer = find_macro("outer");
    ASSERT_NE(outer, nullptr);
    std::vector<int> kinds;
    const std::vector<Sym> body = outer->body.to_vector();
    for (const Sym& s : body)
        kinds.push_back(s.kind);
    EXPECT_EQ(kinds, (std::vector<int>{KW_DEFM, SYM_IDENT, SYM_INTEGER, KW_ENDM, SYM_INTEGER}));
    EXPECT_EQ(body.back().value, 2u);
    Macro* p = find_macro("p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->parameters.count(), 2);
    // The parameters stay as names, which leaves the three tokens a, + and b.
    EXPECT_EQ(p->body.count(), 3);
}

TEST_F(StatementsTest, MacroNamesMayBeAssembled)
{
    // The name is put together from m, n and the text of 2 * 3, which gives mn6. The 5 after it is
    // already the body.
    IniTextResult r = read_ini_text(
        "defm m concat n concat expr2id(2 * 3) 5 endm\n"
        "set q mn6\n");
    ASSERT_TRUE(r.ok) << r.messages;
    EXPECT_EQ(find_var("q")->value, 5u);
    // The store is not reset between the two reads, so mn6 still exists here. The error is placed
    // at column 10, on the 7, because the parser has already moved past the name.
    r = read_ini_text("defm mn6 7 endm");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages, "t.ini(1:10) Error: mn6 multiply defined\n");
}

TEST_F(StatementsTest, MacrosDefineFieldsAndCounts)
{
    // word("a") turns into n16 "a", which takes two bytes and so puts "b" at offset 2. four turns
    // into the count in front of n8.
    IniTextResult r = read_ini_text(
        "defm word(n) n16 n endm\n"
        "defm four 4 endm\n"
        R"~(def d { word("a") four n8 "b" })~");
    ASSERT_TRUE(r.ok) << r.messages;
    EXPECT_EQ(field_named("d", "a")->type, FT_N16);
    EXPECT_EQ(field_named("d", "b")->count, 4u);
    EXPECT_EQ(field_named("d", "b")->offset, 2u);
}

TEST_F(StatementsTest, FailedDefLeavesNoDefAndEndsTheReading)
{
    // No field can begin with e, so the def fails before d is entered in the store. Reading stops
    // there, and g, though correct, is not defined either.
    IniTextResult r = read_ini_text(R"~(def d { n8 "a" e "b" } def g { n8 "c" })~");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(find_defn("d"), nullptr);
    EXPECT_EQ(find_defn("g"), nullptr);
}

// One text, whether reading it succeeds, and the exact messages; a warning leaves ok true.
struct DiagnosticCase {
    const char* text;
    bool ok;
    const char* messages;
};

TEST_F(StatementsTest, ReportsEachFaultOfAStatement)
{
    // The position is the end of the token that is current when the fault is noticed. A name
    // defined twice shows up one token late: in "set x 1 set x 2" the report points at column 15,
    // the 2. A file that cannot be opened is reported at its own name, before the def after it is
    // read.
    const DiagnosticCase cases[] = {
        {"n8", false, "t.ini(1:2) Error: Expected map, def, include, set, unset, align, attribute or defm, found n8\n"},
        {";", false, "t.ini(1:1) Error: Expected map, def, include, set, unset, align, attribute or defm, found ;\n"},
        {"include 5", false, "t.ini(1:9) Error: Expected a filename, found 5\n"},
        {"include \"/nonexistent/x.ini\" def", false, "t.ini(1:28) Error: Can't open nested file /nonexistent/x.ini\n"},
        {"tryinclude \"/nonexistent/x.ini\" set a 1", true, "t.ini(1:31) Warning: Couldn't open /nonexistent/x.ini, proceeding\n"},
        {R"~(def d { n8 "a" } def d { n8 "b" })~", false, "t.ini(1:24) Error: d multiply defined\n"},
        {"map m { } map m { }", false, "t.ini(1:17) Error: m multiply defined\n"},
        {"map m add { }", false, "t.ini(1:9) Error: m undefined\n"},
        {"set x 1 set x 2", false, "t.ini(1:15) Error: x multiply defined\n"},
        {"align n32 0 set y 1", false, "t.ini(1:15) Error: strange alignment\n"},
        {"align buf 4", false, "t.ini(1:9) Error: Expected n8, n16, ..., def, { or }, found buf\n"},
        {"defm a 1 endm defm a 2 endm", false, "t.ini(1:22) Error: a multiply defined\n"},
        {"defm a(x 1 endm", false, "t.ini(1:10) Error: Expected ), found 1\n"},
        {"defm a 1", false, "t.ini(1:9) Error: Expected endm, found end of file/input\n"},
        {"map m { \"a\" }", false, "t.ini(1:13) Error: bad number or numeric expression\n"},
        {"set x 1 set y x + 1 map m { \"a\" y }", true, ""},
    };
    for (const auto& c : cases) {
        // Several rows use the same names: the last one sets x, as an earlier row does, and would
        // fail if that x were still there.
        reset_definition_store();
        IniTextResult r = read_ini_text(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.messages, c.messages) << c.text;
    }
}

TEST_F(StatementsTest, NarrowBuildRefusesWideAlignments)
{
    IniTextResult r = read_ini_text("align n64 8");
    // A narrow build refuses at the type itself, column 9, before it looks at the alignment 8.
    if (wide_numbers) {
        EXPECT_TRUE(r.ok) << r.messages;
    } else {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.messages, "t.ini(1:9) Error: this version of ZJ does not support > 32 bit numbers\n");
    }
}

class IncludeTest : public StatementsTest {
protected:
    void SetUp() override
    {
        StatementsTest::SetUp();
        dir = make_scratch_dir();
        const char* z = std::getenv("ZJINCLUDE");
        had_zjinclude = z != nullptr;
        // A copy is needed, since the text getenv points to may change once a test calls setenv.
        if (z)
            saved_zjinclude = z;
    }
    void TearDown() override
    {
        // Unset and empty are different states of the variable, so the flag decides which of the
        // two is restored.
        if (had_zjinclude)
            setenv("ZJINCLUDE", saved_zjinclude.c_str(), 1);
        else
            unsetenv("ZJINCLUDE");
        StatementsTest::TearDown();
    }
    std::string dir;
    bool had_zjinclude = false;
    std::string saved_zjinclude;
};

TEST_F(IncludeTest, IncludedFileIsACompleteSequenceOfStatements)
{
    write_file(dir + "/inner.ini", "set a 1\ndef d { n8 \"x\" }\n");
    // The statement after the include uses a from the inner file and b from the outer one, 1 + 2,
    // which shows that both write to the same store and that reading goes on after the nested file
    // ends.
    std::string text = "set b 2 include \"" + dir + "/inner.ini\" set c a + b";
    IniTextResult r = read_ini_text(text);
    ASSERT_TRUE(r.ok) << r.messages;
    EXPECT_EQ(find_var("c")->value, 3u);
    EXPECT_NE(find_defn("d"), nullptr);
}

TEST_F(IncludeTest, SearchesZjincludeAndNamesTheFileByTheFoundPath)
{
    write_file(dir + "/found.ini", "set a 1\nbad\n");
    for (const char* head : {"::/nonexistent:", ";;/nonexistent;", "/nonexistent;"}) {
        reset_definition_store();
        setenv("ZJINCLUDE", (head + dir).c_str(), 1);
        IniTextResult r = read_ini_text("include \"found.ini\"");
        EXPECT_FALSE(r.ok) << head;
        EXPECT_EQ(r.messages, dir + "/found.ini(2:3) Error: Expected map, def, include, set, unset, align, "
                                    "attribute or defm, found bad\n") << head;
    }
}

TEST_F(IncludeTest, SearchesTheIncludeDirectoriesFirst)
{
    write_file(dir + "/i.ini", "set a 1\n");
    std::istringstream in("include \"i.ini\"");
    std::ostringstream err;
    // The parser is built by hand because the directories have to be added before the include
    // statement is read. The first one does not exist, so the file is found in the second.
    Parser parser("t.ini", in, err);
    parser.add_include_dir("/nonexistent");
    parser.add_include_dir(dir.c_str());
    parser.advance();
    EXPECT_TRUE(parser.parse_statements()) << err.str();
    EXPECT_NE(find_var("a"), nullptr);
}

TEST_F(IncludeTest, ADirectoryIsNoFileToInclude)
{
    IniTextResult r = read_ini_text("include \"" + dir + "\"");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.messages.find("Error: Can't open nested file " + dir + "\n"), std::string::npos) << r.messages;
    setenv("ZJINCLUDE", dir.c_str(), 1);
    // tryinclude makes the same failure a warning, so the reading still succeeds.
    r = read_ini_text("tryinclude \"\"");
    EXPECT_TRUE(r.ok);
    EXPECT_NE(r.messages.find("Warning: Couldn't open , proceeding"), std::string::npos) << r.messages;
}

TEST_F(IncludeTest, StopsAtTwentyNestedIncludes)
{
    // The file includes itself, so without a limit the nesting would not end.
    write_file(dir + "/self.ini", "include \"" + dir + "/self.ini\"\n");
    IniTextResult r = read_ini_text("include \"" + dir + "/self.ini\"");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.messages.find("Too many levels of source file inclusion"), std::string::npos) << r.messages;
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "language/field_format.h"
#include "language/typed_access.h"
#include "sources/mem_section.h"
#include "sources/symbol_table.h"
#include "tests/language/ini_text.h"
#include "tests/support/scoped_env.h"

namespace {

// Target memory for the tests: bytes at a base address, nothing elsewhere.
class BytesSection : public MemSection {
public:
    BytesSection(Number base_, std::vector<unsigned char> bytes_) : base(base_), bytes(std::move(bytes_)) {}
    const char* error() const override { return nullptr; }
    const char* name() const override { return "bytes"; }
    void refresh() override {}
    int read_byte(unsigned char* out, Number address) override
    {
        // For an address below base the subtraction wraps to a huge offset, so this one comparison
        // refuses both sides of the range. With base 0x100 and eight bytes, 0xFF fails and 0x107
        // is the last address that reads.
        if (address - base >= bytes.size())
            return 0;
        *out = bytes[address - base];
        return 1;
    }
    // Writes are refused, so printing through this section cannot alter the bytes that later cases
    // in the same test expect.
    int write_byte(unsigned char, Number) override { return 0; }
    int has_unsaved_changes() const override { return 0; }
    int save() override { return 1; }
    int set_options(const char*, const char**) override { return 1; }

    Number base;
    std::vector<unsigned char> bytes;
};

class FormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_definition_store();
        mem_section_list->clear();
        // The switches are saved but not set, so a test that does not assign them runs with the
        // values the program already had.
        saved_bar = maplet_separator_bar;
        saved_show = show_pointer_values;
        saved_lj = lj_long_form;
    }
    // This runs even when an ASSERT ends a test early, so a switch changed halfway through does
    // not leak into the next test.
    void TearDown() override
    {
        mem_section_list->clear();
        reset_definition_store();
        maplet_separator_bar = saved_bar;
        show_pointer_values = saved_show;
        lj_long_form = saved_lj;
    }
    void memory(Number base, std::vector<unsigned char> bytes)
    {
        // Sections add up within a test. The pointer test relies on this when a field read at
        // 0x100 leads back to address 0 in the section added first.
        mem_section_list->append(new BytesSection(base, std::move(bytes)));
    }
    // The one field of "def d { DECLARATION }".
    Field* declare(const std::string& prefix, const std::string& declaration)
    {
        reset_definition_store();
        // The cases name their one field f.
        std::string decl = declaration;
        // The bare name is put in quotes, so "n8 hex f" is read as n8 hex "f". The blank is part
        // of the comparison, which keeps a longer last word that merely ends in f unchanged.
        if (decl.size() >= 2 && decl.compare(decl.size() - 2, 2, " f") == 0)
            decl.replace(decl.size() - 1, 1, "\"f\"");
        // The prefix stands before the def, so maps and records that the declaration names are
        // already defined when it is read.
        IniTextResult r = read_ini_text(prefix + " def d { " + decl + " }");
        EXPECT_TRUE(r.ok) << declaration << "\n" << r.messages;
        // EXPECT_TRUE does not end the test, so after a failed read d may be missing and the
        // result null.
        Defn* d = find_defn("d");
        return d ? d->fields.first() : nullptr;
    }
    std::uint32_t saved_bar = 0, saved_show = 0, saved_lj = 0;
};

// The value is handed in rather than fetched, so plain number cases need no memory. Fields with
// glue or lj still read target memory at the address the value gives.
std::string number_text(const Field* f, Number value)
{
    std::ostringstream out;
    f->print_number(out, value);
    return out.str();
}

// Here the field fetches its own value at address, and depth says how many levels of arrays,
// records and pointers are opened.
std::string value_text(const Field* f, Number address, int depth)
{
    std::ostringstream out;
    f->print_value(out, address, depth);
    return out.str();
}

struct NumberCase {
    const char* declaration;
    Number value;  // as fetched: cut to the bit range, sign-extended when signed
    const char* expected;
};

TEST_F(FormatTest, NumbersInEveryRadix)
{
    // All bits set is -1 at either width of Number, which is what a signed field holding -1 yields
    // once it is sign-extended.
    const Number minus_one = number_all_ones;
    // Hex, binary and octal are padded to the field's size: bits 7:4 give one hex digit, n16 gives
    // six octal ones. Signed hex carries a sign even when positive. A decimal too wide keeps its
    // low digits behind a '<', so 123456 in width 4 is "<456" and -42 in width 2 is "<2"; with ptr
    // the number is left whole. Character displays take one character per byte of the field, top
    // byte first, so an expr field shows none.
    const NumberCase cases[] = {
        {"n32 bits 7:4 hex f", 0xA, "0xa"},
        {"n32 bits 7:4 bin f", 0xA, "0b1010"},
        {"n8 signed hex f", minus_one, "-0x01"},
        {"n8 signed dec f", minus_one, "-1"},
        {"n8 signed bin f", minus_one, "-0b00000001"},
        {"n8 signed hex f", 5, "+0x05"},
        {"n8 hex f", 0xFF, "0xff"},
        {"n16 oct f", 0777, "0o000777"},
        {"n24 hex f", 0x12, "0x000012"},
        {"n16 dec f", 65535, "65535"},
        {"n32 dec width 4 f", 123456, "<456"},
        {"n32 dec width 4 f", 7, "   7"},
        {"n32 signed dec width 2 f", minus_one - 41, "<2"},
        {"n32 dec width 2 ptr T f", 123456, "123456"},
        {"n32 asc f", 0x41424344, "'ABCD'"},
        {"n16 asc f", 0x4100, "'A.'"},
        {"n8 ebc f", 0xC1, "'A'"},
        {"n16 ebc f", 0x8140, "'a '"},
        {"expr \"0\" asc f", 0x41, "''"},
        {"n32 sym f", 0x2000, "0x00002000"},
    };
    for (const auto& c : cases) {
        Field* f = declare("", c.declaration);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(number_text(f, c.value), c.expected) << c.declaration;
    }
}

TEST_F(FormatTest, TopBitSetShowsItsWholeMagnitude)
{
    if (wide_numbers) {
        Field* f = declare("", "n64 signed hex f");
        // Negating 2 to the 63rd in 64 bits gives the same bits back, so the magnitude comes out
        // right only when it is printed as unsigned.
        EXPECT_EQ(number_text(f, Number(std::uint64_t(1) << 63)), "-0x8000000000000000");
        f = declare("", "n64 signed dec f");
        EXPECT_EQ(number_text(f, Number(std::uint64_t(1) << 63)), "-9223372036854775808");
        f = declare("", "n64 dec f");
        EXPECT_EQ(number_text(f, Number(std::uint64_t(1) << 63)), "9223372036854775808");
    } else {
        Field* f = declare("", "n32 signed hex f");
        EXPECT_EQ(number_text(f, Number(1) << 31), "-0x80000000");
        f = declare("", "n32 signed dec f");
        EXPECT_EQ(number_text(f, Number(1) << 31), "-2147483648");
    }
}

TEST_F(FormatTest, TimeIsLocalTimeOrHexPaddedTo24)
{
    {
        const ScopedEnv tz("TZ", "UTC");
        tzset();
        Field* f = declare("", "n32 time f");
        EXPECT_EQ(number_text(f, 0), "Thu Jan  1 00:00:00 1970");
        EXPECT_EQ(number_text(f, 0x7FFFFFFF), "Tue Jan 19 03:14:07 2038");
        EXPECT_EQ(number_text(f, 1000000000), "Sun Sep  9 01:46:40 2001");
        if (wide_numbers) {
            f = declare("", "n64 time f");
            std::string t = number_text(f, Number(std::uint64_t(1) << 32));
            EXPECT_EQ(t, "0x0000000100000000      ");
        }
    }
    tzset();
}

TEST_F(FormatTest, MapValuesNameEveryMatchingMaplet)
{
    // The number after the colon is a mask: a maplet matches when the masked value equals its own.
    // Bits that no shown maplet covers follow in hex, so 7 is A, B and a remaining 0x4, and the
    // suppressed Q leaves 8 as a number.
    Field* f = declare("map m { \"A\" 1 : 1 \"B\" 2 : 2 \"Q\" suppress 8 : 8 }", "n8 map m f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(number_text(f, 3), "A|B");
    EXPECT_EQ(number_text(f, 7), "A|B|0x4");
    EXPECT_EQ(number_text(f, 0), "0");
    EXPECT_EQ(number_text(f, 8), "0x8");
    EXPECT_EQ(number_text(f, 4), "0x4");
    maplet_separator_bar = 0;
    EXPECT_EQ(number_text(f, 3), "AB");
    EXPECT_EQ(number_text(f, 7), "AB0x4");
    maplet_separator_bar = 1;

    // Without a mask the whole value must be equal. For 0x21, "one" therefore fails, "low" matches
    // on the lower four bits, and 0x20 remains.
    f = declare("map t { \"zero\" 0 \"one\" 1 \"low\" 1 : 0xF }", "n8 map t f");
    EXPECT_EQ(number_text(f, 0), "zero");
    EXPECT_EQ(number_text(f, 1), "one|low");
    EXPECT_EQ(number_text(f, 0x21), "low|0x20");
}

struct TypeCase {
    const char* prefix;
    const char* declaration;
    const char* expected;
};

TEST_F(FormatTest, TypeAndCountAsDeclared)
{
    // The display is printed even when it was left to the default hex, while the name, open and
    // suppress are dropped. Quotes inside an expr text are escaped again, and a null expectation
    // marks a case that needs wide numbers.
    const TypeCase cases[] = {
        {"", "n8 f", "n8 hex"},
        {"", "3 n16 be f", "3 n16 be hex"},
        {"", "0 n64 f", wide_numbers ? "0 n64 hex" : nullptr},
        {"", "expr \"a \\\"b\\\"\" f", "expr \"a \\\"b\\\"\" hex"},
        {"", "2 buf 10 asc f", "2 buf 10 asc"},
        {R"~(def e { n8 "x" } )~", "4 e open suppress f", "4 e"},
        {"map m { \"x\" 1 } ", "n16 bits 15:15 map m f", "n16 bits 15:15 map m"},
        {"", "n32 sym code glue tag f", "n32 sym code glue tag"},
    };
    for (const auto& c : cases) {
        if (c.expected == nullptr)
            continue;
        Field* f = declare(c.prefix, c.declaration);
        ASSERT_NE(f, nullptr);
        std::ostringstream out;
        f->print_type_and_count(out);
        EXPECT_EQ(out.str(), c.expected) << c.declaration;
    }
}

TEST_F(FormatTest, BuffersStopAtZeroAndAtUnreadableBytes)
{
    memory(0x100, {'A', 'B', 0, 'C', 0xC1, 0xC2, 0x7F, 0x01});
    struct {
        const char* declaration;
        Number address;
        const char* expected;
    } cases[] = {
        {"buf 4 asc zterm f", 0x100, "\"AB\" z"},
        {"buf 4 asc f", 0x100, "\"AB.C\""},
        {"buf 2 ebc f", 0x104, "\"AB\""},
        {"buf 4 hex zterm f", 0x100, "@4142 z"},
        {"buf 4 f", 0x104, "@c1c27f01"},
        {"buf 4 f", 0x106, "@7f01???"},
        {"buf 4 asc f", 0x106, "\"\x7f\x01???"},
        {"buf 0 asc f", 0x100, "\"\""},
        {"buf 0 f", 0x100, "@"},
    };
    for (const auto& c : cases) {
        Field* f = declare("", c.declaration);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(value_text(f, c.address, 1), c.expected) << c.declaration;
    }
}

TEST_F(FormatTest, LongBuffersAreCut)
{
    memory(0, std::vector<unsigned char>(600, 'a'));
    Field* f = declare("", "buf 300 f");
    std::string hex;
    // Each byte takes two hex digits, so 249 bytes make 498 characters, the same limit at which
    // the asc text below is cut. Nothing marks the cut in either case.
    for (int i = 0; i < 249; ++i)
        hex += "61";
    EXPECT_EQ(value_text(f, 0, 1), "@" + hex);
    f = declare("", "buf 600 asc f");
    EXPECT_EQ(value_text(f, 0, 1), "\"" + std::string(498, 'a') + "\"");
}

TEST_F(FormatTest, WidthPadsOrCutsEachElement)
{
    memory(0, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
    Field* f = declare("", "buf 6 asc width 5 f");
    // Quotes count towards the width: the eight characters of "abcdef" with its quotes become four
    // and a '>'. Texts and hex numbers are padded on the right, each array element by itself.
    EXPECT_EQ(value_text(f, 0, 1), "\"abc>");
    f = declare("", "buf 2 asc width 6 f");
    EXPECT_EQ(value_text(f, 0, 1), "\"ab\"  ");
    f = declare("", "2 n8 width 5 f");
    EXPECT_EQ(value_text(f, 0, 2), "[0x61 ,0x62 ]");
}

TEST_F(FormatTest, ArraysAndRecordsByDepth)
{
    memory(0, {1, 2, 3, 4, 5, 6, 7, 8});
    // Suppressed s and invalid v are not shown but still take their bytes, so w starts at address
    // 7. It reads 8 there and then passes the end of memory twice. The field v is invalid because
    // a is 1, not 9.
    ASSERT_TRUE(read_ini_text(
        R"~(def e { n8 "x" n8 "y" })~"
        R"~(def d { n8 "a" 2 e "b" 0 n8 "c" n8 suppress "s" n8 valid "a == 9" "v" 3 n8 dec "w" })~").ok);
    Defn* d = find_defn("d");
    std::ostringstream out;
    d->print_instance(out, 0, 0);
    EXPECT_EQ(out.str(), "d");
    // Each array and each record uses up one level. At depth 1 the field b is only named by type
    // and count, at 2 its elements appear as e, and at 3 their fields are opened.
    struct {
        int depth;
        const char* expected;
    } cases[] = {
        {1, "{0x01,2 e,0 n8 hex,3 n8 dec}"},
        {2, "{0x01,[e,e],[],[8,???,???]}"},
        {3, "{0x01,[{0x02,0x03},{0x04,0x05}],[],[8,???,???]}"},
    };
    for (const auto& c : cases) {
        std::ostringstream o;
        d->print_instance(o, 0, c.depth);
        EXPECT_EQ(o.str(), c.expected) << c.depth;
    }
    Field* empty = field_named("d", "c");
    EXPECT_EQ(value_text(empty, 0, 1), "[]");
    EXPECT_EQ(value_text(empty, 0, 0), "0 n8 hex");
}

TEST_F(FormatTest, ArraysShowAtMost250Elements)
{
    memory(0, std::vector<unsigned char>(400, 0));
    Field* f = declare("", "300 n8 dec f");
    std::string t = value_text(f, 0, 1);
    std::string expected = "[0";
    // The count starts at 1 because the first element has no comma before it; the list is closed
    // as usual after 250 of the 300.
    for (int i = 1; i < 250; ++i)
        expected += ",0";
    EXPECT_EQ(t, expected + "]");
}

TEST_F(FormatTest, RecordsShowTheirFirst250Fields)
{
    memory(0, std::vector<unsigned char>(300, 7));
    std::string text = "def d {";
    for (int i = 0; i < 260; ++i)
        text += "\n n8 dec \"f" + std::to_string(i) + "\"";
    ASSERT_TRUE(read_ini_text(text + " }").ok);
    std::ostringstream out;
    find_defn("d")->print_instance(out, 0, 1);
    std::string expected = "{7";
    for (int i = 1; i < 250; ++i)
        expected += ",7";
    EXPECT_EQ(out.str(), expected + "}");
}

TEST_F(FormatTest, PointersLeadToTheirTargets)
{
    memory(0, {0x04, 0x00, 0x00, 0x00, 0x11, 0x22, 0x00, 0x00});
    ASSERT_TRUE(read_ini_text(
        R"~(def t { n8 "p" n8 "q" })~"
        R"~(def d { n32 ptr t "f" n32 ptr t "g" n32 null ptr t "h" n32 ptr nothing "i" })~").ok);
    Field* f = field_named("d", "f");
    EXPECT_EQ(value_text(f, 0, 0), "0x00000004->t");
    EXPECT_EQ(value_text(f, 0, 1), "0x00000004->{0x11,0x22}");
    Field* g = field_named("d", "g");
    // The address is that of the field itself, not of its record, so g read at 4 takes the bytes
    // 0x11 and 0x22 as the pointer 0x2211. Nothing is mapped there, and each target field fails
    // separately.
    EXPECT_EQ(value_text(g, 4, 1), "0x00002211->{???,???}");
    // A zero pointer is not followed unless null says so.
    Field* h = field_named("d", "h");
    // Only two of the four bytes at 6 can be read, so the pointer has no value and no arrow
    // follows.
    EXPECT_EQ(value_text(h, 6, 1), "???");
    memory(0x100, {0, 0, 0, 0});
    EXPECT_EQ(value_text(f, 0x100, 1), "0x00000000->t");
    EXPECT_EQ(value_text(h, 0x100, 1), "0x00000000->{0x04,0x00}");
    Field* i = field_named("d", "i");
    EXPECT_EQ(value_text(i, 0, 1), "0x00000004->nothing?");
    show_pointer_values = 0;
    EXPECT_EQ(value_text(f, 0, 1), "->{0x11,0x22}");
}

class SymbolicFormatTest : public FormatTest {
protected:
    static void SetUpTestSuite()
    {
        // The table outlives the suite, so when the tests are repeated in one process this check
        // keeps the names from being added twice.
        if (symbol_table.size() == 0) {
            symbol_table.add("alpha", 0x1000);
            symbol_table.add("beta", 0x2000);
            symbol_table.set_max_offset(0x100);
        }
    }
};

TEST_F(SymbolicFormatTest, AddressesAsSymbolPlusOffset)
{
    // The largest offset is inclusive: 0x2100 is still beta plus 0x100, while 0x2101 falls back to
    // hex, as does an address below the first symbol.
    struct {
        Number address;
        const char* expected;
    } cases[] = {
        {0x1000, "alpha"},
        {0x1010, "alpha+0x00000010"},
        {0x2100, "beta+0x00000100"},
        {0x2101, "0x00002101"},
        {0x0FFF, "0x00000fff"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        print_symbolic_address(out, c.address);
        EXPECT_EQ(out.str(), c.expected);
    }
}

TEST_F(SymbolicFormatTest, BranchChainsThroughALongJumpStub)
{
    // At 0x3000 a branch to 0x3010; there the stub loads the pc with the
    // word after it, the address of beta.
    memory(0x3000, {0x02, 0x00, 0x00, 0xEA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                    0x04, 0xF0, 0x1F, 0xE5, 0x00, 0x20, 0x00, 0x00});
    Field* f = declare("", "n32 signed sym code lj f");
    EXPECT_EQ(number_text(f, 0x3000), "beta");
    // The short form gives just the final target; the long form shows every address passed through
    // on the way, starting with the value itself.
    lj_long_form = 1;
    EXPECT_EQ(number_text(f, 0x3000), "0x00003000=>0x00003010=>beta");
    EXPECT_EQ(number_text(f, 0x3010), "0x00003010=>beta");
    lj_long_form = 0;
    // No stub behind the branch: the value itself.
    EXPECT_EQ(number_text(f, 0x3004), "0x00003004");

    std::ostringstream b, c;
    bool found_branch, found_final;
    memory(0x4000, {0xFE, 0xFF, 0xFF, 0xEA});
    // This branch reaches no stub, so the chain text holds its address but no final target is
    // found.
    print_branch_chain(b, &found_branch, c, &found_final, 0x4000, 0);
    EXPECT_TRUE(found_branch);
    EXPECT_FALSE(found_final);
    EXPECT_EQ(b.str(), "0x00004000");
}

TEST_F(SymbolicFormatTest, GlueReadsTheNumberAtTheValue)
{
    memory(0x5000, {0x00, 0x10, 0x00, 0x00});
    Field* f = declare("", "n32 sym code glue f");
    EXPECT_EQ(number_text(f, 0x5000), "alpha");
    EXPECT_EQ(number_text(f, 0x6000), "???");
    f = declare("", "expr \"0x1004\" sym code glue f");
    // Address 0x1004 is not readable here, yet the result is a symbol: for an expr field the value
    // itself is looked up and glue reads nothing.
    EXPECT_EQ(number_text(f, 0x1004), "alpha+0x00000004");
}

TEST(FormatTables, EbcdicTableIsOneToOne)
{
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i) {
        // With 256 inputs and no repeated result, each byte value turns up exactly once. The
        // single characters below are still needed, as a table in the wrong order would pass this
        // loop too.
        EXPECT_FALSE(seen[ebcdic_to_ascii[i]]) << i;
        seen[ebcdic_to_ascii[i]] = true;
    }
    EXPECT_EQ(ebcdic_to_ascii[0xC1], 'A');
    EXPECT_EQ(ebcdic_to_ascii[0x81], 'a');
    EXPECT_EQ(ebcdic_to_ascii[0xF0], '0');
    EXPECT_EQ(ebcdic_to_ascii[0x40], ' ');
    EXPECT_EQ(ebcdic_to_ascii[0x5B], '$');
}

TEST(FormatTables, EscapeQuotesEscapesOnlyQuotes)
{
    EXPECT_STREQ(escape_quotes("a\"b\\c\"").text(), "a\\\"b\\c\\\"");
    EXPECT_STREQ(escape_quotes("").text(), "");
}

}  // namespace

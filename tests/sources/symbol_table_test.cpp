#include "sources/symbol_table.h"

#include "tests/support/run_program.h"
#include "tests/support/xorshift.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

class SymbolFiles : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this runs again before each body.
    std::string dir = make_scratch_dir();
    // The same name gives the same path again, so a test that needs two files side by side must
    // pass different names.
    std::string file(const std::string& contents, const std::string& name = "syms")
    {
        const std::string path = dir + "/" + name;
        write_file(path, contents);
        return path;
    }
    // Loads contents in the format into a fresh table.
    bool load(SymbolTable& t, const std::string& format, const std::string& contents, Number bias = 0)
    {
        // The temporary path string lives until the end of this full expression, so its c_str()
        // stays valid for the whole call.
        return t.load(file(contents).c_str(), format.c_str(), bias);
    }
    // Gives "-" both when nothing is found and when the nearest symbol lies below the address, so
    // only an exact hit yields a name. The offset is read only after the lookup has succeeded.
    static std::string name_at(const SymbolTable& t, Number address)
    {
        char name[SYMBOL_NAME_MAX + 1];
        Number offset;
        return t.lookup_address(name, address, &offset) && offset == 0 ? std::string(name) : std::string("-");
    }
    // A missing name is recorded as a failure but the test goes on. ASSERT can't be used here,
    // since it returns without a value and this function has to return one.
    static Number address_of(const SymbolTable& t, const char* name)
    {
        Number a = 0;
        EXPECT_TRUE(t.lookup_name(name, &a)) << name;
        return a;
    }
};

// Asks at both ends of the address range and for the empty name, the places where a search over no
// records could go wrong.
TEST_F(SymbolFiles, EmptyTableFindsNothing)
{
    SymbolTable t;
    char name[SYMBOL_NAME_MAX + 1];
    Number a = 0, off = 0;
    EXPECT_FALSE(t.lookup_address(name, 0, &off));
    EXPECT_FALSE(t.lookup_address(name, number_all_ones, &off));
    EXPECT_FALSE(t.lookup_name("x", &a));
    EXPECT_FALSE(t.lookup_name("", &a));
}

TEST_F(SymbolFiles, NearestSymbolBelowAndTheLargestOffset)
{
    SymbolTable t;
    ASSERT_TRUE(load(t, "arm", "a 100\nb 200\n"));
    // The name and offset are compared only for cases with found set; in the others they are
    // fillers.
    struct Case {
        Number address;
        bool found;
        const char* name;
        Number offset;
    };
    // 0x1ff is the last address before b, so it still belongs to a: 0x1ff - 0x100 = 0xff. 0xff
    // lies below the lowest symbol and has no answer.
    const Case cases[] = {
        {0x100, true, "a", 0}, {0x1ff, true, "a", 0xff}, {0xff, false, "", 0}, {0x300, true, "b", 0x100},
    };
    for (const auto& c : cases) {
        char name[SYMBOL_NAME_MAX + 1] = "";
        Number off = 12345;
        EXPECT_EQ(t.lookup_address(name, c.address, &off), c.found) << c.address;
        if (c.found) {
            EXPECT_STREQ(name, c.name);
            EXPECT_EQ(off, c.offset);
        }
    }
    char name[SYMBOL_NAME_MAX + 1];
    Number off;
    // The limit is inclusive. 0x300 is 0x100 past b and fails, while 0x2ff is exactly 0xff past it
    // and is still found.
    t.set_max_offset(0xff);
    EXPECT_FALSE(t.lookup_address(name, 0x300, &off));
    EXPECT_STREQ(name, "b");  // written all the same
    EXPECT_TRUE(t.lookup_address(name, 0x2ff, &off));
    // With a limit of 0 only the exact address of a symbol is found.
    t.set_max_offset(0);
    EXPECT_FALSE(t.lookup_address(name, 0x101, &off));
    EXPECT_TRUE(t.lookup_address(name, 0x200, &off));
}

TEST_F(SymbolFiles, SeveralFilesAccumulate)
{
    SymbolTable t;
    // The two formats put the columns in opposite order: "arm" has the name first, "ksyms" the
    // address first.
    ASSERT_TRUE(t.load(file("one 10\nshared 20\n", "a").c_str(), "arm", 0));
    ASSERT_TRUE(t.load(file("30 two\n40 shared\n", "b").c_str(), "ksyms", 0));
    EXPECT_EQ(address_of(t, "one"), Number(0x10));
    EXPECT_EQ(address_of(t, "two"), Number(0x30));
    const Number s = address_of(t, "shared");
    // Equal names have no fixed order between them, so either of the two addresses is a right
    // answer.
    EXPECT_TRUE(s == 0x20 || s == 0x40);
    EXPECT_EQ(name_at(t, 0x10), "one");
    EXPECT_EQ(name_at(t, 0x30), "two");
    // A repeated name doesn't replace the earlier one: two records from each file make four.
    EXPECT_EQ(t.size(), 4);
    // Loading the second file must leave both orders sorted over all records, not just within each
    // file. Neighbours may compare equal, as the two "shared" records can by name, hence LE and
    // not LT.
    for (int i = 1; i < t.size(); ++i) {
        EXPECT_LE(compare_symbol_names(t.record_by_name(i - 1), t.record_by_name(i)), 0);
        EXPECT_LE(compare_symbol_addresses(t.record_by_address(i - 1), t.record_by_address(i)), 0);
    }
}

TEST_F(SymbolFiles, NamesSortAsUnsignedBytes)
{
    SymbolTable t;
    ASSERT_TRUE(load(t, "arm", "\xe9t\xe9 1\nabc 2\nab 3\nabcdefghij 4\nabcdefghi 5\nB 6\n"));
    std::vector<std::string> names;
    for (int i = 0; i < t.size(); ++i)
        names.push_back(t.record_by_name(i)->name());
    EXPECT_EQ(names, (std::vector<std::string>{"B", "ab", "abc", "abcdefghi", "abcdefghij", "\xe9t\xe9"}));
    for (const auto& n : names) {
        Number a;
        EXPECT_TRUE(t.lookup_name(n.c_str(), &a)) << n;
    }
}

TEST_F(SymbolFiles, ArmAddressesAreBareHexAndTakeTheBias)
{
    SymbolTable t;
    // The line with only a name and the empty line give no record, so five lines leave three
    // symbols. Hex digits count in either case, as in ABCdef.
    ASSERT_TRUE(load(t, "arm", "start 8000\nother 0x8000 extra words\nalone\n\nupper ABCdef\n", 0x10000));
    EXPECT_EQ(address_of(t, "start"), Number(0x18000));
    EXPECT_EQ(address_of(t, "other"), Number(0x10000));  // the digits stop at the x
    EXPECT_EQ(address_of(t, "upper"), Number(0xabcdef + 0x10000));
    EXPECT_EQ(t.size(), 3);
}

TEST_F(SymbolFiles, BiasWrapsAroundTheAddressSpace)
{
    SymbolTable t;
    // Adding all ones is the same as subtracting one in unsigned arithmetic, so 0x10 becomes 0xf.
    ASSERT_TRUE(load(t, "ksyms", "10 low\n", number_all_ones));
    EXPECT_EQ(address_of(t, "low"), Number(0xf));
}

TEST_F(SymbolFiles, VersionedKernelSymbolsLoseOnlyExactSuffixes)
{
    struct Case {
        const char* format;
        const char* name;
        const char* stored;
    };
    const Case cases[] = {
        {"ksyms_R", "printk_R1a2b3c4d", "printk"},
        {"ksyms_R", "printk_R1a2b3c4d5e6f7a8b", "printk"},
        {"ksyms_R", "printk_R1A2B3C4D", "printk_R1A2B3C4D"},
        {"ksyms_R", "printk_R1a2b3c4", "printk_R1a2b3c4"},
        {"ksyms_Rsmp_", "foo_Rsmp_0123abcd", "foo"},
        {"ksyms_Rsmp_", "foo_Rsmp_0123ABCD", "foo_Rsmp_0123ABCD"},
        {"ksyms_R2gig_", "bar_R2gig_deadbeef", "bar"},
        {"ksyms_Rsmp2gig_", "baz_Rsmp2gig_0000000000000001", "baz"},
        {"ksyms_Rsmp2gig_", "baz_R2gig_00000001", "baz_R2gig_00000001"},
        {"ksyms", "qux_R1a2b3c4d", "qux_R1a2b3c4d"},
    };
    for (const auto& c : cases) {
        SymbolTable t;
        ASSERT_TRUE(load(t, c.format, std::string("c0001000 ") + c.name + "\n")) << c.format;
        ASSERT_EQ(t.size(), 1);
        EXPECT_STREQ(t.record_by_name(0)->name(), c.stored) << c.format << " " << c.name;
    }
}

TEST_F(SymbolFiles, AixNmKeepsOnlyItsSymbolTypes)
{
    SymbolTable t;
    ASSERT_TRUE(load(t, "aix_nm",
                     "Klass::operator new T 0x100 8\n"
                     "text T 0x200 4\n"
                     "undef U 0x300\n"
                     "small d 0x400 4\n"
                     "small_upper D 0x410 4\n"
                     "wide d 0x500 8\n"
                     "_$STATIC_x T 0x600 4\n"
                     "nosize B 0700\n"
                     "long TT 0x800 4\n"
                     "decimal t 2048 0\n"
                     "f(int, char) T 0x900 4\n"
                     "g<std::pair<int, int> > A 0xa00\n"
                     "vtable for std::ios T 0xb00 24\n"
                     "P::get() const T 0xc00\n"
                     "three words U 0xd00 4\n"
                     "alone\n"));
    std::map<std::string, Number> got;
    for (int i = 0; i < t.size(); ++i)
        got[t.record_by_name(i)->name()] = t.record_by_name(i)->address;
    const std::map<std::string, Number> want = {
        {"Klass::operator new", 0x100}, {"text", 0x200},   {"small_upper", 0x410},       {"wide", 0x500},
        {"nosize", 0700},               {"decimal", 2048}, {"f(int, char)", 0x900}, {"g<std::pair<int, int> >", 0xa00},
        {"vtable for std::ios", 0xb00},  {"P::get() const", 0xc00},
    };
    EXPECT_EQ(got, want);
}

TEST_F(SymbolFiles, AixNamesOfOperatorsWithAngleBrackets)
{
    char name[SYMBOL_NAME_MAX + 1];
    struct Case {
        const char* line;
        const char* name;
    };
    // The < and > of an operator name must not be taken for template brackets, or the search for
    // the closing one would run past the name. In "cooperator<int>" the word merely ends in
    // "operator", and its < does open an argument list.
    const Case cases[] = {
        {"std::ostream::operator<<(int) T 1 2", "std::ostream::operator<<(int)"},
        {"X::operator>>(std::istream& (*)(std::istream&)) W 1 2", "X::operator>>(std::istream& (*)(std::istream&))"},
        {"operator<(A const&, A const&) T 1 2", "operator<(A const&, A const&)"},
        {"P::operator->() T 1 2", "P::operator->()"},
        {"cooperator<int>::run() T 1 2", "cooperator<int>::run()"},
        {"X.operator delete T 1", "X.operator delete"},
        {"operator new T 1", "operator"},  // no scope: the blank ends the name
    };
    for (const auto& c : cases) {
        // The name goes into the buffer and the result points at the blank that ended it, where
        // the type column follows.
        const char* rest = extract_aix_name(c.line, name);
        EXPECT_STREQ(name, c.name) << c.line;
        EXPECT_EQ(*rest, ' ') << c.line;
    }
}

TEST_F(SymbolFiles, MapSymbolsFollowTheirHeadingOnly)
{
    SymbolTable t;
    // Lines count only after a heading, which may end in a carriage return; the empty line below
    // it doesn't close the section. An address is segment and offset, with the segment in the
    // upper half: 0002:abcd gives 0x20000 + 0xabcd = 0x2abcd, and the bias of 0x100 is added to
    // that.
    ASSERT_TRUE(load(t, "map",
                     " 0001:0000 before\n"
                     "  Address         Publics by Value\r\n"
                     "\n"
                     " 0001:0010       foo\n"
                     " 0002:abcd  bar\n"
                     " garbage\n"
                     "  Address         Publics by Value\n"
                     " 0003:0000 baz\n",
                     0x100));
    EXPECT_EQ(t.size(), 3);
    EXPECT_EQ(address_of(t, "foo"), Number(0x10010 + 0x100));
    EXPECT_EQ(address_of(t, "bar"), Number(0x2abcd + 0x100));
    EXPECT_EQ(address_of(t, "baz"), Number(0x30000 + 0x100));
    Number a;
    EXPECT_FALSE(t.lookup_name("before", &a));
}

TEST_F(SymbolFiles, NetWareListings)
{
    SymbolTable wc;
    // The format picks the lines by their prefix, so the same kind of listing gives code or data
    // symbols. One or two blanks may stand before the name, and "CODE:zz" has no address and gives
    // no record.
    ASSERT_TRUE(load(wc, "nw_wc_code", "CODE:00001000 main\nDATA:00002000 table\nCODE:00001234  helper\nCODE:zz\n"));
    EXPECT_EQ(wc.size(), 2);
    EXPECT_EQ(address_of(wc, "main"), Number(0x1000));
    EXPECT_EQ(address_of(wc, "helper"), Number(0x1234));
    SymbolTable wd;
    ASSERT_TRUE(load(wd, "nw_wc_data", "CODE:00001000 main\nDATA:00002000 table\n"));
    EXPECT_EQ(wd.size(), 1);
    EXPECT_EQ(address_of(wd, "table"), Number(0x2000));

    // In this format a heading opens a block and an empty line closes it. So "outside" and
    // "after_block" are skipped, while the second heading opens a block again for "second".
    const std::string listing =
        "  CODE 00000010 outside\n"
        "Publics By Address\n"
        "  CODE 00000100 first\n"
        "  DATA 00000200 datum\n"
        "\n"
        "  CODE 00000300 after_block\n"
        "Publics By Address\r\n"
        "  CODE 00000400 second\n";
    SymbolTable nc;
    ASSERT_TRUE(load(nc, "nw_nw_code", listing));
    EXPECT_EQ(nc.size(), 2);
    EXPECT_EQ(address_of(nc, "first"), Number(0x100));
    EXPECT_EQ(address_of(nc, "second"), Number(0x400));
    SymbolTable nd;
    ASSERT_TRUE(load(nd, "nw_nw_data", listing));
    EXPECT_EQ(nd.size(), 1);
    EXPECT_EQ(address_of(nd, "datum"), Number(0x200));
}

TEST_F(SymbolFiles, LongLinesGiveOneSymbolWithItsNameCut)
{
    // The tail of a long line looks like a symbol line of its own.
    const std::string long_name(130, 'n');
    // The part before "2000" is 5 + 130 + 120 = 255 characters long. A reader that takes long
    // lines in pieces must throw the rest away, or tail_symbol would become a third record.
    const std::string line = "1000 " + long_name + std::string(120, ' ') + "2000 tail_symbol\n";
    SymbolTable t;
    ASSERT_TRUE(load(t, "ksyms", line + "3000 last"));  // and no line end at the end
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(address_of(t, long_name.substr(0, SYMBOL_NAME_MAX).c_str()), Number(0x1000));
    EXPECT_EQ(address_of(t, "last"), Number(0x3000));
}

TEST_F(SymbolFiles, CarriageReturnsAreDropped)
{
    SymbolTable t;
    // A carriage return left in place would become part of the name, and the lookup of "dos" would
    // fail.
    ASSERT_TRUE(load(t, "ksyms", "1000 dos\r\n2000 unix\n"));
    EXPECT_EQ(address_of(t, "dos"), Number(0x1000));
}

TEST_F(SymbolFiles, FailuresLeaveWhatWasLoaded)
{
    SymbolTable t;
    ASSERT_TRUE(load(t, "arm", "kept 10\n"));
    EXPECT_FALSE(t.load((dir + "/missing").c_str(), "arm", 0));
    // Format names are matched with their case, and the empty one is not a default.
    EXPECT_FALSE(load(t, "ARM", "other 20\n"));
    EXPECT_FALSE(load(t, "", "other 20\n"));
    // A directory opens but can't be read: a failure, not an empty file.
    EXPECT_FALSE(t.load(dir.c_str(), "arm", 0));
    EXPECT_EQ(t.size(), 1);
    EXPECT_EQ(address_of(t, "kept"), Number(0x10));
}

TEST(SymbolLookups, AgreeWithAPlainScanOnRandomTables)
{
    // The seed is fixed, so each run builds the same tables and a failure can be repeated.
    Xorshift random(88172645463325252ULL);
    auto next = [&random] { return random.next(); };
    const std::string path = make_scratch_dir() + "/syms";
    for (int round = 0; round < 20; ++round) {
        SymbolTable t;
        std::vector<std::pair<Number, std::string>> symbols;
        std::ostringstream listing;
        // n may be 0, so loading an empty file can come up here too and must succeed.
        const int n = int(next() % 300);
        for (int i = 0; i < n; ++i) {
            // Few distinct addresses, so that many are shared.
            const Number a = Number(next() % 64) * 16;
            // With up to 299 draws from 500 names, repeated names are likely, as are whole
            // repeated pairs.
            const std::string name = "s" + std::to_string(next() % 500);
            listing << name << ' ' << std::hex << a << '\n';
            symbols.emplace_back(a, name);
        }
        write_file(path, listing.str());
        ASSERT_TRUE(t.load(path.c_str(), "arm", 0));
        // Odd rounds have no effective limit. Even rounds take one from 0 to 39, which is often
        // less than the gap between two addresses.
        const Number limit = round % 2 ? number_all_ones : Number(next() % 40);
        t.set_max_offset(limit);
        // The highest possible address is 63 * 16 = 1008, so the queries run on past the last
        // symbol. A step of 3 shares no factor with 16 and so meets each distance from a multiple
        // of 16.
        for (Number q = 0; q < 64 * 16 + 50; q += 3) {
            // The plain answer: the highest address at or below q.
            bool any = false;
            Number best = 0;
            for (const auto& [a, name] : symbols)
                if (a <= q && (!any || a > best))
                    any = true, best = a;
            char name[SYMBOL_NAME_MAX + 1] = "";
            Number offset = 0;
            const bool found = t.lookup_address(name, q, &offset);
            EXPECT_EQ(found, any && q - best <= limit) << q;
            // This tests any, not found: the name and offset must be right even when the limit
            // turned the answer down.
            if (any) {
                EXPECT_EQ(offset, q - best);
                // Several symbols may share the best address. Any one of their names will do, but
                // it must belong to that address.
                EXPECT_TRUE(std::count(symbols.begin(), symbols.end(), std::make_pair(best, std::string(name))))
                    << name;
            }
        }
        // A repeated name may come back with any of its addresses, so the pair is looked for in
        // the whole list.
        for (const auto& [a, name] : symbols) {
            Number got;
            ASSERT_TRUE(t.lookup_name(name.c_str(), &got));
            EXPECT_TRUE(std::count(symbols.begin(), symbols.end(), std::make_pair(got, name)));
        }
        Number none;
        // Neither name can have been made, since the numbers end at 499. "s" is a prefix of every
        // name and "s5000" extends possible ones such as "s50", so a comparison that stops early
        // would show.
        EXPECT_FALSE(t.lookup_name("s", &none));
        EXPECT_FALSE(t.lookup_name("s5000", &none));
    }
}

TEST(SymbolHelpers, LowerHexAndSuffixes)
{
    EXPECT_TRUE(is_lower_hex_text("0123456789abcdef"));
    // The empty text passes because it holds no wrong character, so the helper doesn't prove that
    // there are digits at all.
    EXPECT_TRUE(is_lower_hex_text(""));
    EXPECT_FALSE(is_lower_hex_text("abcG"));
    EXPECT_FALSE(is_lower_hex_text("ABC"));
    char name[] = "_R12345678";  // the suffix may begin the name
    strip_version_suffix(name, "_R", 8);
    EXPECT_STREQ(name, "");
}

// Real symbol dumps of this machine.

// The symbols only one of the two holds, a few of each.
using SymbolList = std::vector<std::pair<std::string, Number>>;

// Compares as sets with repeats: the tables keep no order among equal names.
bool same_symbols(SymbolList& got, SymbolList& want)
{
    // Sorts the caller's lists in place. differences() needs that order, and the failure message
    // that calls it is built only after this has run.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    return got == want;
}

// Both lists must be sorted already, as set_difference requires. Repeats count: a pair held twice
// in got and once in want is reported as one unexpected symbol.
std::string differences(const SymbolList& got, const SymbolList& want)
{
    std::vector<std::pair<std::string, Number>> extra, missing;
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
    std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
    std::ostringstream out;
    out << extra.size() << " unexpected, " << missing.size() << " missing";
    for (std::size_t i = 0; i < extra.size() && i < 5; ++i)
        out << "\n  unexpected " << extra[i].first << " " << extra[i].second;
    for (std::size_t i = 0; i < missing.size() && i < 5; ++i)
        out << "\n  missing " << missing[i].first << " " << missing[i].second;
    return out.str();
}

// Gives an empty string when the command can't be started or prints nothing. The exit status isn't
// looked at, so callers judge by the text alone.
std::string command_output(const std::string& command)
{
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// What an nm -P line names: its last two or three words are the type, the
// value and maybe the size, so the name is everything before them.
struct NmLine {
    // All four stay text as split. The size is "0" when the line had none.
    std::string name, type, value, size;
};

bool split_nm_line(std::string line, NmLine* out)
{
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    std::vector<std::string::size_type> blanks;
    // Collects up to three blanks from the right, so blanks[0] is the last one in the line. The
    // loop tests i before lowering it, which lets it visit index 0 without an unsigned wrap.
    for (auto i = line.size(); i-- > 0;)
        if (line[i] == ' ' && blanks.size() < 3)
            blanks.push_back(i);
    auto word = [&](std::size_t from, std::size_t to) { return line.substr(from + 1, to - from - 1); };
    // Two blanks exactly 2 apart enclose a one-letter type. In "foo T 16 8" the blanks are at 8, 5
    // and 3, and 5 - 3 = 2, so the name is "foo", the type T, the value 16 and the size 8.
    if (blanks.size() >= 3 && blanks[1] - blanks[2] == 2) {
        *out = {line.substr(0, blanks[2]), word(blanks[2], blanks[1]), word(blanks[1], blanks[0]),
                line.substr(blanks[0] + 1)};
        return true;
    }
    // The same test one word further right, for lines without a size: "foo T 16" has its blanks at
    // 5 and 3.
    if (blanks.size() >= 2 && blanks[0] - blanks[1] == 2) {
        *out = {line.substr(0, blanks[1]), word(blanks[1], blanks[0]), line.substr(blanks[0] + 1), "0"};
        return true;
    }
    return false;
}

void check_nm_listing(const std::string& listing, const std::string& path)
{
    SymbolList want;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        NmLine l;
        if (!split_nm_line(line, &l) || l.name.size() >= std::size_t(SYMBOL_NAME_MAX))
            continue;
        if (l.type.size() != 1 || std::string("aAbBdDtT").find(l.type) == std::string::npos)
            continue;
        if ((l.type == "d" && std::stoull(l.size) == 4) || l.name.rfind("_$STATIC", 0) == 0)
            continue;
        want.emplace_back(l.name, Number(std::stoull(l.value)));
    }
    ASSERT_GT(want.size(), 100u);
    SymbolTable t;
    ASSERT_TRUE(t.load(path.c_str(), "aix_nm", 0));
    SymbolList got;
    for (int i = 0; i < t.size(); ++i)
        if (std::string(t.record_by_name(i)->name()).size() < std::size_t(SYMBOL_NAME_MAX))
            got.emplace_back(t.record_by_name(i)->name(), t.record_by_name(i)->address);
    // Names of 120 characters may have been cut; the rest must agree exactly.
    EXPECT_TRUE(same_symbols(got, want)) << differences(got, want);
}

TEST_F(SymbolFiles, RealNmListingsOfSystemLibraries)
{
    // The options ask for dynamic symbols in the portable format with decimal values, which is
    // what the splitter and std::stoull below expect.
    const std::string libc = command_output("nm -D -P -t d --defined-only /lib/x86_64-linux-gnu/libc.so.6 2>/dev/null");
    const std::string cxx =
        command_output("nm -D -P -t d -C --defined-only /usr/lib/x86_64-linux-gnu/libstdc++.so.6 2>/dev/null");
    if (libc.empty() || cxx.empty())
        GTEST_SKIP() << "nm or the libraries are missing";
    check_nm_listing(libc, file(libc, "libc.nm"));
    // Makes sure the demangled listing really holds operator names, the ones whose blanks and
    // brackets are hard to split.
    ASSERT_NE(cxx.find("operator"), std::string::npos);
    check_nm_listing(cxx, file(cxx, "libstdcxx.nm"));
}

TEST_F(SymbolFiles, RealKernelSymbols)
{
    // Address and name columns of the running kernel's symbols: a hundred
    // thousand and more, many sharing an address.
    std::ifstream kallsyms("/proc/kallsyms");
    std::ostringstream listing;
    SymbolList want;
    std::map<Number, std::set<std::string>> at;
    std::string address, type, name, rest;
    std::string line;
    while (std::getline(kallsyms, line)) {
        std::istringstream words(line);
        if (!(words >> address >> type >> name))
            continue;
        listing << address << ' ' << name << '\n';
        const Number a = Number(std::stoull(address, nullptr, 16));
        want.emplace_back(name.substr(0, SYMBOL_NAME_MAX), a);
        at[a].insert(name.substr(0, SYMBOL_NAME_MAX));
    }
    if (want.size() < 1000)
        GTEST_SKIP() << "no kernel symbols to read";
    SymbolTable t;
    ASSERT_TRUE(t.load(file(listing.str()).c_str(), "ksyms", 0));
    ASSERT_EQ(std::size_t(t.size()), want.size());
    SymbolList got;
    for (int i = 0; i < t.size(); ++i)
        got.emplace_back(t.record_by_name(i)->name(), t.record_by_name(i)->address);
    EXPECT_TRUE(same_symbols(got, want)) << differences(got, want);
    // Every address finds one of its own names, and the byte after the last
    // one finds a name of the last address.
    char found[SYMBOL_NAME_MAX + 1];
    Number offset;
    for (const auto& [a, names] : at) {
        ASSERT_TRUE(t.lookup_address(found, a, &offset));
        EXPECT_EQ(offset, Number(0));
        EXPECT_TRUE(names.count(found)) << found;
    }
    const auto& last = *at.rbegin();
    if (last.first != number_all_ones) {
        ASSERT_TRUE(t.lookup_address(found, last.first + 1, &offset));
        EXPECT_EQ(offset, Number(1));
        EXPECT_TRUE(last.second.count(found));
    }
}

}  // namespace

namespace {

TEST(SymbolRecordStore, NamesOfEveryLengthEndInZerosToAWholeWordAndStayPut)
{
    SymbolRecords store;
    std::vector<std::pair<const SymbolRecord*, std::string>> made;
    // Enough records to fill several blocks.
    for (int round = 0; round < 4000; ++round)
        for (std::size_t length = 0; length <= std::size_t(SYMBOL_NAME_MAX) + 3; length += 7) {
            std::string name(length, char('a' + round % 26));
            const SymbolRecord* r = store.add(name.c_str(), name.size(), Number(round));
            ASSERT_NE(r, nullptr);
            name.resize(std::min(name.size(), std::size_t(SYMBOL_NAME_MAX)));
            made.emplace_back(r, name);
        }
    for (const auto& [r, name] : made) {
        ASSERT_EQ(std::string(r->name()), name);
        const std::size_t room = SymbolRecord::bytes_for(name.size()) - sizeof(SymbolRecord);
        ASSERT_EQ(room % SymbolRecord::name_word, 0u);
        ASSERT_GT(room, name.size());
        for (std::size_t i = name.size(); i < room; ++i)
            ASSERT_EQ(r->name()[i], '\0') << name.size() << " " << i;
    }
}

TEST(SymbolLookups, AddedNamesAreCutToWhatALookupCopies)
{
    SymbolTable t;
    // Three characters over the limit, so add() must cut the name itself; no file reader has
    // shortened it before.
    const std::string long_name(SYMBOL_NAME_MAX + 3, 'n');
    ASSERT_TRUE(t.add(long_name.c_str(), 0x500));
    // Room for exactly the longest name, as every caller gives.
    char name[SYMBOL_NAME_MAX + 1];
    Number offset = 1;
    ASSERT_TRUE(t.lookup_address(name, 0x500, &offset));
    EXPECT_EQ(std::string(name), long_name.substr(0, SYMBOL_NAME_MAX));
    Number a = 0;
    // The cut name is also the key for lookups by name.
    EXPECT_TRUE(t.lookup_name(long_name.substr(0, SYMBOL_NAME_MAX).c_str(), &a));
    EXPECT_EQ(a, Number(0x500));
}

}  // namespace

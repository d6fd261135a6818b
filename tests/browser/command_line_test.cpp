#include "browser/command_line.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "browser/program.h"
#include "language/definition_store.h"
#include "sources/mem_section.h"
#include "sources/symbol_table.h"
#include "tests/support/run_program.h"

namespace {

// An argument vector that lives as long as the CommandLine pointing into it.
struct Args {
    std::vector<std::string> words;
    std::vector<char*> argv;
    explicit Args(std::vector<std::string> w) : words(std::move(w))
    {
        // The program name goes in before any pointer is taken, because inserting moves the
        // strings and would leave earlier pointers stale.
        words.insert(words.begin(), "zj");
        for (auto& s : words)
            argv.push_back(s.data());
        argv.push_back(nullptr);
    }
    int argc() const { return int(words.size()) - 1; }
};

// cl points into the strings of args, so what it holds is good only as long as the Scan lives; a
// temporary Scan lasts to the end of its full expression.
struct Scan {
    Args args;
    CommandLine cl;
    int first_section;
    explicit Scan(std::vector<std::string> w) : args(std::move(w))
    {
        // The count includes the program name but not the null at the end, so first_section equals
        // it when no section was given.
        first_section = scan_options(cl, int(args.words.size()), args.argv.data());
    }
};

// Turns a table with one name per session into a set with bit s for session s. Null entries are
// skipped, as no std::string may be made from them.
std::uint16_t sessions_named(const CommandLine& cl, const char* const (&names)[session_count], const char* name)
{
    std::uint16_t set = 0;
    for (int s = 0; s < session_count; ++s) {
        if (names[s] && std::string(names[s]) == name)
            set |= std::uint16_t(1u << s);
    }
    (void)cl;
    return set;
}

// Builds the expected sets: bits({8, 9, 0, 1}) is 0x303.
constexpr std::uint16_t bits(std::initializer_list<int> sessions)
{
    std::uint16_t set = 0;
    for (int s : sessions)
        set |= std::uint16_t(1u << s);
    return set;
}

// A range whose last number is below its first runs on from 9 to 0, so 3-2 comes round to all ten
// sessions.
TEST(SessionRange, CountsUpwardsModuloTen)
{
    struct Case {
        unsigned first, last;
        std::uint16_t set;
    } cases[] = {
        {8, 1, bits({8, 9, 0, 1})},
        {5, 5, bits({5})},
        {0, 9, all_sessions},
        {9, 0, bits({9, 0})},
        {3, 2, all_sessions},
    };
    for (auto& c : cases)
        EXPECT_EQ(session_range(c.first, c.last), c.set) << c.first << "-" << c.last;
}

// The latest -s before an option decides. Without one, -d goes to all sessions, and a second -s
// replaces the first instead of adding to it.
TEST(CommandLine, SessionSelectionDecidesWhatDefnAddressAndFieldSet)
{
    struct Case {
        std::vector<std::string> args;
        std::uint16_t named;
    } cases[] = {
        {{"-s", "8-1", "-d", "list"}, bits({8, 9, 0, 1})},
        {{"-s5", "-d", "list"}, bits({5})},
        {{"-d", "list", "-s", "2"}, all_sessions},
        {{"-s", "1", "-d", "x", "-s", "2-3", "-d", "list"}, bits({2, 3})},
    };
    for (auto& c : cases) {
        Scan scan(c.args);
        EXPECT_EQ(sessions_named(scan.cl, scan.cl.defn_names, "list"), c.named);
        EXPECT_EQ(sessions_named(scan.cl, scan.cl.defn_names, "main") & c.named, 0);
    }
    Scan scan({"-s", "8-1", "-a", "0x10", "-f", "next", "-s", "4", "-a", "7"});
    EXPECT_EQ(sessions_named(scan.cl, scan.cl.address_texts, "0x10"), bits({8, 9, 0, 1}));
    EXPECT_EQ(sessions_named(scan.cl, scan.cl.address_texts, "7"), bits({4}));
    // The sessions that no -a reached keep the default address text 0.
    EXPECT_EQ(sessions_named(scan.cl, scan.cl.address_texts, "0"), bits({2, 3, 5, 6, 7}));
    EXPECT_EQ(sessions_named(scan.cl, scan.cl.field_names, "next"), bits({8, 9, 0, 1}));
    EXPECT_EQ(scan.cl.field_names[4], nullptr);
}

// -p takes the selection in force at that moment, and a later -s changes nothing. With no -s
// before it, it means session 0 alone, unlike -d, which then means all.
TEST(CommandLine, PrintSetIsTheSelectionWhenPWasGiven)
{
    struct Case {
        std::vector<std::string> args;
        int print;
        std::uint16_t set;
    } cases[] = {
        {{"-p"}, 1, bits({0})},
        {{"-s", "2-3", "-p"}, 1, bits({2, 3})},
        {{"-p", "-s", "2-3"}, 1, bits({0})},
        {{"-s", "2-3", "-p", "-s", "7"}, 1, bits({2, 3})},
        {{"-s", "2-3"}, 0, bits({0})},
        {{"-px"}, 1, bits({0})},
    };
    for (auto& c : cases) {
        Scan scan(c.args);
        EXPECT_EQ(scan.cl.print, c.print);
        EXPECT_EQ(scan.cl.print_set, c.set);
    }
}

TEST(CommandLine, OptionValueIsTheRestOrTheNextArgument)
{
    Scan joined({"-ifoo.ini", "a.bin"});
    Scan apart({"-i", "foo.ini", "a.bin"});
    EXPECT_STREQ(joined.cl.ini_path, "foo.ini");
    EXPECT_STREQ(apart.cl.ini_path, "foo.ini");
    // Joined, the option takes one place in argv and a.bin stands at index 2; apart, it takes two
    // and a.bin moves to 3.
    EXPECT_EQ(joined.first_section, 2);
    EXPECT_EQ(apart.first_section, 3);
    // A value may itself begin with '-'.
    Scan dash({"-d", "-odd", "-r"});
    EXPECT_STREQ(dash.cl.defn_names[0], "-odd");
    EXPECT_EQ(dash.cl.restricted, 1);
}

// An argument that starts with -- ends the options and is skipped, while a section name ends them
// and is itself the first section.
TEST(CommandLine, OptionsEndAtDoubleDashOrTheFirstSection)
{
    struct Case {
        std::vector<std::string> args;
        int first_section;
        int print;
    } cases[] = {
        {{"--", "-x@0"}, 2, 0},
        {{"-p", "--", "-p"}, 3, 1},
        {{"--anything", "-p"}, 2, 0},
        {{"a.bin", "-p"}, 1, 0},
        {{"-r"}, 2, 0},
    };
    for (auto& c : cases) {
        Scan scan(c.args);
        EXPECT_EQ(scan.first_section, c.first_section) << c.args[0];
        EXPECT_EQ(scan.cl.print, c.print) << c.args[0];
    }
}

TEST(CommandLine, ViewLetters)
{
    // Case matters: O shows the offset column, while o picks an index radix.
    Scan scan({"-vAO+"});
    EXPECT_EQ(scan.cl.show_address_column, 1);
    EXPECT_EQ(scan.cl.show_offset_column, 1);
    EXPECT_EQ(scan.cl.show_length_column, 0);
    EXPECT_EQ(scan.cl.detail(), 1);

    Scan more({"-v", "LIYJ", "-vo", "-v+", "-v++-"});
    EXPECT_EQ(more.cl.show_length_column, 1);
    EXPECT_EQ(more.cl.show_index_column, 0);
    EXPECT_EQ(more.cl.symbolic_addresses, 1);
    EXPECT_EQ(more.cl.lj_long_form, 1u);
    EXPECT_EQ(more.cl.index_radix, 8);
    // The signs add up over the -v options: +1, then +2 and -1, give 2.
    EXPECT_EQ(more.cl.detail(), 2);

    // The increment only ends up clamped: a - before the +s still counts.
    EXPECT_EQ(Scan({"-v-"}).cl.detail(), 0);
    // -2 and +3 give 1; clamping to 0 on the way would have lost the two minuses.
    EXPECT_EQ(Scan({"-v--", "-v+++"}).cl.detail(), 1);

    struct Radix {
        const char* letter;
        int radix;
    } radixes[] = {{"a", 1}, {"e", 2}, {"b", 4}, {"o", 8}, {"d", 16}, {"h", 32}};
    // -vd comes first, so each letter has to replace an earlier choice. The stored numbers are
    // codes that double down the table from 1 to 32.
    for (auto& r : radixes)
        EXPECT_EQ(Scan({"-vd", std::string("-v") + r.letter}).cl.index_radix, r.radix) << r.letter;
}

TEST(CommandLine, AddressSpaceSize)
{
    struct Case {
        const char* size;
        Number bits, mask;
    } cases[] = {
        {"8", 8, 0xFF},
        {"12", 12, 0xFFF},
        {"32", 32, 0xFFFFFFFFu},
        {"0x10", 16, 0xFFFF},
    };
    // -A sets the globals while it is scanned. The mask has that many low bits set, so 12 gives
    // 0xFFF.
    for (auto& c : cases) {
        Scan scan({"-A", c.size});
        EXPECT_EQ(address_bits, c.bits) << c.size;
        EXPECT_EQ(address_mask, c.mask) << c.size;
    }
    if (number_bits == 64) {
        Scan wide({"-A64"});
        EXPECT_EQ(address_bits, Number(64));
        EXPECT_EQ(address_mask, number_all_ones);
    }
    set_address_bits(32);
}

TEST(CommandLine, SymbolFilesLoadInTheFormatBeforeThem)
{
    std::string dir = make_scratch_dir();
    write_file(dir + "/a.sym", "alpha 100\nbeta 2F0\n");
    write_file(dir + "/b.map", "head\n  Address         Publics by Value\n 0001:0010 gamma\n");
    write_file(dir + "/c.sym", "delta 10\n");
    reset_definition_store();
    // -S acts at once, so a later bias may use its variable.
    Scan scan({"-y", dir + "/a.sym", "-Y", "map", "-y", dir + "/b.map@0x1000", "-Y", "arm", "-S", "base=0x300",
               "-y", dir + "/c.sym@base+1"});
    // Dropping the variable here does no harm to delta: its bias was worked out when the file was
    // loaded.
    reset_definition_store();
    // gamma is 0001:0010, which maps to 0x10010, plus the bias 0x1000. delta is 0x10 plus base+1,
    // which is 0x301.
    struct Case {
        const char* name;
        Number address;
    } cases[] = {{"gamma", 0x10010 + 0x1000}, {"beta", 0x2F0}, {"delta", 0x311}};
    for (auto& c : cases) {
        Number a = 0;
        EXPECT_TRUE(symbol_table.lookup_name(c.name, &a)) << c.name;
        EXPECT_EQ(a, c.address) << c.name;
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(CommandLine, ValuesThatActAtOnce)
{
    reset_definition_store();
    // The part behind the = is evaluated, so sum=1+2 stores 3.
    Scan scan({"-S", "limit=0x20", "-Sdepth=7", "-S", "sum=1+2", "-c", "2", "-w", "100", "-h40", "-g", "-r", "-Y", "map",
               "-D", "A", "-DB", "-I", "inc", "-C", "dis"});
    Var* limit = find_var("limit");
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->value, Number(0x20));
    ASSERT_NE(find_var("depth"), nullptr);
    EXPECT_EQ(find_var("depth")->value, Number(7));
    ASSERT_NE(find_var("sum"), nullptr);
    EXPECT_EQ(find_var("sum")->value, Number(3));
    EXPECT_EQ(scan.cl.colour_scheme, 2);
    EXPECT_EQ(scan.cl.width, 100);
    EXPECT_EQ(scan.cl.height, 40);
    EXPECT_EQ(seg_off_mapping, 1);
    // -g sets a global and not a member of cl, so it is cleared by hand.
    seg_off_mapping = 0;
    EXPECT_EQ(scan.cl.restricted, 1);
    EXPECT_STREQ(scan.cl.symbol_format, "map");
    ASSERT_EQ(scan.cl.preprocessor_symbol_count, 2);
    EXPECT_STREQ(scan.cl.preprocessor_symbols[1], "B");
    ASSERT_EQ(scan.cl.include_dir_count, 1);
    EXPECT_STREQ(scan.cl.include_dirs[0], "inc");
    EXPECT_STREQ(scan.cl.dis_ext_name, "dis");
    reset_definition_store();
}

TEST(CommandLine, TwentyDefinesAndIncludesFit)
{
    std::vector<std::string> words;
    // Fills both tables to the last place. One loop serves both, so the test needs the two limits
    // to be equal.
    for (int i = 0; i < max_preprocessor_symbols; ++i) {
        words.push_back("-DS" + std::to_string(i));
        words.push_back("-Idir" + std::to_string(i));
    }
    Scan scan(words);
    EXPECT_EQ(scan.cl.preprocessor_symbol_count, max_preprocessor_symbols);
    EXPECT_EQ(scan.cl.include_dir_count, max_include_dirs);
    EXPECT_STREQ(scan.cl.include_dirs[max_include_dirs - 1], "dir19");
}

TEST(OptionExpression, ReadsNumbersInAnyBase)
{
    struct Good {
        const char* text;
        Number value;
    } good[] = {{"0", 0}, {"12", 12}, {"0x1F", 31}, {"0X1f", 31}, {"017", 15}, {"0o17", 15}, {"0b101", 5}};
    for (auto& g : good) {
        // Starting from 99 shows that a result of 0 was really written.
        Number n = 99;
        EXPECT_EQ(evaluate_option_expression(g.text, &n), 1) << g.text;
        EXPECT_EQ(n, g.value) << g.text;
    }
    // 09 fails because the leading 0 makes it octal, where 9 is no digit; the others are
    // incomplete.
    for (const char* bad : {"", "1+", "(1", "09"}) {
        Number n = 0;
        EXPECT_EQ(evaluate_option_expression(bad, &n), 0) << '"' << bad << '"';
    }
}

TEST(OutOfMemory, EndsWithItsFatalLine)
{
    EXPECT_EXIT(out_of_memory_handler(), ::testing::ExitedWithCode(1), "^zj: out of memory\n$");
}

// Parse threads may run out together: one fatal line, one exit, never a hang.
TEST(OutOfMemory, ThreadsRunningOutTogetherEndTheProgramOnce)
{
    auto run_out_on_four_threads = [] {
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back(out_of_memory_handler);
        for (auto& t : threads)
            t.join();
    };
    EXPECT_EXIT(run_out_on_four_threads(), ::testing::ExitedWithCode(1), "^zj: out of memory\n$");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// (The address and thread sanitizers report a huge allocation themselves
// instead of failing it.)
TEST(OutOfMemory, AFailedAllocationEndsTheProgram)
{
    auto allocate_too_much = [] {
        std::set_new_handler(out_of_memory_handler);
        volatile std::size_t n = std::size_t(1) << 62;
        static char* volatile kept;
        kept = new char[n];
        (void)kept;
    };
    EXPECT_EXIT(allocate_too_much(), ::testing::ExitedWithCode(1), "^zj: out of memory\n$");
}
#endif

}  // namespace

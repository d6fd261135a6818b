/*
 * Feeds expression texts that read target memory or symbols to the evaluator and checks the value
 * or the message that comes back. The fixture puts one 32-byte section at 0x100 before each test,
 * and the expected results are worked out from those bytes. Most tests are tables whose rows hold
 * the text, the result with 64-bit numbers, the result with 32-bit numbers and, for a text that
 * must fail, a piece of the message. The others change state around the evaluator first: the
 * default attributes, the section list, a pressed break or the symbol table.
 */
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eval_support.h"
#include "language/evaluator.h"
#include "memory_fixture.h"
#include "sources/symbol_table.h"
#include "tests/support/memory_console.h"

namespace {

// 0x100: 12 34 56 78 AB 01 02 83
// 0x108: "hello" 00 "ab"
// 0x110: "c" 00 00 ... 00 5A (the last byte, 0x11F, is not zero)
class EvaluatorMemoryTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        memory_console::reset();
        std::vector<unsigned char> bytes = {0x12, 0x34, 0x56, 0x78, 0xAB, 0x01, 0x02, 0x83,
                                            'h',  'e',  'l',  'l',  'o',  0,    'a',  'b',
                                            'c'};
        // The list above holds 17 bytes; padding to 32 makes 0x11F the last readable address, so
        // reads from 0x120 on fail.
        bytes.resize(32, 0);
        // With a non-zero last byte, a string starting at 0x11F has no terminator inside the
        // section, which is how strlen(0x11F) is made to run into unreadable memory.
        bytes[31] = 0x5A;
        section = memory.add(0x100, bytes);
    }

    MemoryFixture memory;
    // Set again by SetUp for each test. Once a test clears mem_section_list, this no longer names
    // the section being read, so such a test must use the pointer its own add returns.
    TestSection* section = nullptr;
};

TEST_F(EvaluatorMemoryTest, MemoryReferences)
{
    // Signed reads extend the top bit of the chosen bits: 0xAB is -0x55, written ones - 0x54, and
    // its bits 7:4 are 1010, which is -6 or ones - 5. The value after the address is a fallback
    // used when the read fails, so the readable 0x100 gives 0x12 and not 7. An n16 at 0x11F fails
    // because its second byte would be at 0x120. In the last row the inner reference reads the
    // zero at 0x10D, so the outer one reads 0x100.
    const EvalCase cases[] = {
        {"[n16 be 0x100]", 0x1234, 0x1234},
        {"[n16 le 0x100]", 0x3412, 0x3412},
        {"[n16 0x100]", 0x3412, 0x3412},
        {"[n32 be 0x100]", 0x12345678, 0x12345678},
        {"[n8 0x104]", 0xAB, 0xAB},
        {"[n8 signed 0x104]", ones64 - 0x54, ones32 - 0x54},
        {"[n8 bits 7:4 0x104]", 0xA, 0xA},
        {"[n8 signed bits 7:4 0x104]", ones64 - 5, ones32 - 5},
        {"[n8 bits 3:0, 0x104]", 0xB, 0xB},
        {"[n24 0x105]", 0x830201, 0x830201},
        {"[n24 signed 0x105]", 0xFFFFFFFFFF830201ull, 0xFF830201ull},
        {"[n16 be le 0x100]", 0x3412, 0x3412},
        {"[n8 0x9000 ; 7]", 7, 7},
        {"[n8 0x9000, 3 + 4]", 7, 7},
        {"[n8 0x100 7]", 0x12, 0x12},
        {"[n16 0x11F ; 1]", 1, 1},
        {"[n8 0x9000]", 0, 0, "Error: unable to fetch from address in [ ] expression  "},
        {"[n16 0x11F]", 0, 0, "unable to fetch from address in [ ] expression"},
        {"[n64 be 0x100]", 0x12345678AB010283ull, 0,
         wide_numbers ? nullptr : "this version of ZJ does not support > 32 bit numbers"},
        {"[n8 bits 8:0 0x100]", 0, 0, "bad ms bit value"},
        {"[n8 bits 2:5 0x100]", 0, 0, "bad ms:ls bit range"},
        {"[buf 0x100]", 0, 0, "expected n8, n16, ... in memory reference"},
        {"[0x100]", 0, 0, "expected n8, n16, ... in memory reference"},
        {"[n8 0x100 7", 0, 0, "Expected ], found end of file/input"},
        {"[n8 0x100", 0, 0, "bad number or numeric expression"},
        {"[n8 [n8 0x10D] + 0x100]", 0x12, 0x12},
    };
    for (const EvalCase& c : cases)
        expect_case(c);
}

// A top-level default attribute makes references big-endian unless they
// say otherwise.
TEST_F(EvaluatorMemoryTest, ReferencesStartFromDefaultAttributes)
{
    // The bit is added to the defaults, not assigned, so the other default attributes keep their
    // values.
    default_attrs |= ATTR_BE;
    expect_case({"[n16 0x100]", 0x1234, 0x1234});
    expect_case({"[n16 le 0x100]", 0x3412, 0x3412});
}

TEST_F(EvaluatorMemoryTest, PatternSearch)
{
    // A row of the table keeps the pointer from c_str(), so this string has to be a named variable
    // that outlives the loop.
    std::string long_pattern = "[[ \"" + std::string(101, 'x') + "\" 0x100 0x120 ]]";
    // The operands are pattern, start, end, step and fallback value. With no step given, the
    // direction follows from start and end, so "l" is found at 0x10A going up and 0x10B going
    // down. The end limits where a match begins, not where it finishes: "abc" at 0x10E is found
    // with end 0x10F though it reaches 0x110. Step 7 tries 0x100, 0x107 and 0x10E and hits "ab",
    // while step 3 goes from 0x10C to 0x10F and misses it. A negative step is written 0 - 1
    // because a bare minus would continue the end expression as a subtraction.
    const EvalCase cases[] = {
        {"[[ \"ll\" 0x100 0x120 ]]", 0x10A, 0x10A},
        {"[[ \"ll\", 0x11F, 0x100 ]]", 0x10A, 0x10A},
        {"[[ \"l\"; 0x11F; 0x100 ]]", 0x10B, 0x10B},
        {"[[ \"ab\" 0x100 0x10F ]]", 0x10E, 0x10E},
        {"[[ \"ab\" concat @63 0x100 0x10F ]]", 0x10E, 0x10E},
        {"[[ @ 5 9 ]]", 5, 5},
        {"[[ @12 0x100 0x120 2 ]]", 0x100, 0x100},
        {"[[ @6162 0x100 0x100 ]]", 0, 0, "Error: couldn't find pattern in [[ ]] expression  "},
        {"[[ @6162 0x100 0x100 1 99 ]]", 99, 99},
        // A match that would begin at the end address is outside the range.
        {"[[ \"ab\" 0x100 0x10E ]]", 0, 0, "couldn't find pattern in [[ ]] expression"},
        {"[[ \"ab\" 0x10F 0x10E ]]", 0, 0, "couldn't find pattern in [[ ]] expression"},
        // A step of 0 scans nothing; a step that jumps over the end stops
        // there instead of running on into unreadable memory.
        {"[[ \"ab\" 0x100 0x110 0 ]]", 0, 0, "couldn't find pattern in [[ ]] expression"},
        {"[[ \"ab\" 0x100 0x110 0 42 ]]", 42, 42},
        {"[[ \"ab\" 0x100 0x110 3 ]]", 0, 0, "couldn't find pattern in [[ ]] expression"},
        {"[[ \"ab\" 0x100 0x110 3 5 ]]", 5, 5},
        {"[[ \"ab\" 0x100 0x110 7 ]]", 0x10E, 0x10E},
        {"[[ \"ab\" 0x110 0x100 0 - 3 ]]", 0, 0, "couldn't find pattern in [[ ]] expression"},
        // A step whose direction points away from the end scans nothing.
        {"[[ \"ab\" 0x100 0x120 0 - 1 ]]", 0, 0, "couldn't find pattern in [[ ]] expression"},
        {"[[ \"zz\" 0x100 0x200 ]]", 0, 0, "Error: couldn't read memory in [[ ]] expression  "},
        {"[[ \"zz\" 0x100 0x200 1 7 ]]", 7, 7},
        {"[[ \"zz\" 0x9000 0x100 ]]", 0, 0, "couldn't read memory in [[ ]] expression"},
        // Unreadable bytes before a match end the scan there.
        {"[[ \"ll\" 0x12F 0x100 0 - 1 7 ]]", 7, 7},
        {"[[ \"ll\" 0x12F 0x100 0 - 1 ]]", 0, 0, "couldn't read memory in [[ ]] expression"},
        {long_pattern.c_str(), 0, 0, "buffer too long"},
        {"[[ 5 0 1 ]]", 0, 0, "Expected string or hexstring, found 5"},
        {"[[ \"ab\" 0x100 0x110 1 2", 0, 0, "Expected ]], found end of file/input"},
    };
    for (const EvalCase& c : cases)
        expect_case(c);
}

// From 200 down to 100 the search compares at 200, 199, ..., 101.
TEST_F(EvaluatorMemoryTest, BackwardSearchComparesDownToEndExcluded)
{
    // The search needs readable bytes from 101 to 200, so the usual section is replaced by 256
    // zero bytes at address 0. The pattern 01 occurs nowhere in them, which forces the scan
    // through its whole range.
    mem_section_list->clear();
    TestSection* s = memory.add(0, std::vector<unsigned char>(256, 0));
    expect_case({"[[ @01 200 100 ]]", 0, 0, "couldn't find pattern"});
    // A one-byte pattern takes one read per address, and 200 down to 101 is 100 addresses. This
    // has to be an ASSERT, since front and back of an empty vector are undefined.
    ASSERT_EQ(s->read_order.size(), 100u);
    EXPECT_EQ(s->read_order.front(), 200u);
    EXPECT_EQ(s->read_order.back(), 101u);
}

TEST_F(EvaluatorMemoryTest, Strlen)
{
    // From 0x10E the string is "abc", running over 0x110 to the zero at 0x111, so the length is 3
    // and the sum 4. The missing parenthesis is reported with the token as a decimal number: 0x108
    // is 264.
    const EvalCase cases[] = {
        {"strlen(0x108)", 5, 5},
        {"strlen(0x10D)", 0, 0},
        {"strlen(0x10E) + 1", 4, 4},
        {"strlen(0x11F)", 0, 0, "Error: couldn't read memory in strlen expression  "},
        {"strlen(0x9000)", 0, 0, "couldn't read memory in strlen expression"},
        {"strlen 0x108", 0, 0, "Expected (, found 264"},
        {"strlen(0x108", 0, 0, "Expected ), found end of file/input"},
    };
    for (const EvalCase& c : cases)
        expect_case(c);
}

TEST_F(EvaluatorMemoryTest, SumAndXor)
{
    // The operands are type, address, count, step and fallback value. Without a step the address
    // advances by the element's size, so three n16 come from 0x100, 0x102 and 0x104; step 4 takes
    // the bytes 0x12 and 0xAB. Step 0 reads the same byte again, so an xor of two gives 0. A count
    // of 0 reads nothing and succeeds even at 0x9000. Three bytes from 0x11E need 0x120, hence the
    // fallback 9.
    const EvalCase cases[] = {
        {"sum(n8, 0x100, 0)", 0, 0},
        {"sum(n8, 0x9000, 0)", 0, 0},
        {"sum(n16, 0x100, 3)", 0x3412 + 0x7856 + 0x01AB, 0x3412 + 0x7856 + 0x01AB},
        {"sum(n16 be, 0x100, 2)", 0x1234 + 0x5678, 0x1234 + 0x5678},
        {"sum(n8, 0x100, 2, 4)", 0x12 + 0xAB, 0x12 + 0xAB},
        {"xor(n8, 0x100, 2, 0)", 0, 0},
        {"xor(n8, 0x100, 3)", 0x12 ^ 0x34 ^ 0x56, 0x12 ^ 0x34 ^ 0x56},
        {"sum(n8 signed, 0x104, 1)", ones64 - 0x54, ones32 - 0x54},
        {"sum(n8 bits 3:0, 0x100, 2)", 2 + 4, 2 + 4},
        {"sum(n8, 0x11E, 3, 1, 9)", 9, 9},
        {"sum(n8, 0x11E, 3)", 0, 0, "Error: unable to fetch from memory in sum/xor function  "},
        {"sum(n8; 0x100, 1)", 0, 0, "Expected ,, found ;"},
        {"sum(n8, 0x100; 1)", 0, 0, "Expected ,, found ;"},
        {"sum(buf, 0x100, 1)", 0, 0, "expected n8, n16, ... in memory reference"},
        {"xor(n8, 0x100, 1", 0, 0, "Expected ), found end of file/input"},
    };
    for (const EvalCase& c : cases)
        expect_case(c);
}

// Ctrl-Break ends a long scan with a message instead of letting it run.
TEST_F(EvaluatorMemoryTest, BreakEndsScans)
{
    // These texts stay within readable memory, so a read error can't end them before the break is
    // noticed. The sum has a count of all ones with step 0, far too many rounds to wait for.
    const char* scans[] = {
        "strlen(0x108)",
        "[[ \"zz\" 0x100 0x11F ]]",
        "sum(n8, 0x100, 0 - 1, 0)",
        "xor(n8, 0x100, 4)",
    };
    for (const char* text : scans) {
        memory_console::press_break();
        Outcome r = evaluate(text);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_NE(r.messages.find("interrupted"), std::string::npos) << text << ": " << r.messages;
    }
    // The same text gives its value again, which shows that a handled break does not carry over
    // into the next evaluation.
    expect_case({"strlen(0x108)", 5, 5});
}

// The symbol table is the process's one table: other tests expect it empty
// or holding these same two symbols, so it is emptied again afterwards.
TEST_F(EvaluatorMemoryTest, SymbolBaseAndOffset)
{
    // Its flag is taken when restore is constructed, before the symbols are added, and the
    // destructor runs however the test body is left. A table that already held symbols is neither
    // added to nor emptied.
    struct EmptyAgain {
        bool was_empty = symbol_table.size() == 0;
        ~EmptyAgain()
        {
            if (was_empty) {
                // Destroying the object and constructing a new one in the same storage empties the
                // table while existing references to the global keep their address.
                symbol_table.~SymbolTable();
                new (&symbol_table) SymbolTable;
            }
        }
    } restore;
    if (restore.was_empty) {
        symbol_table.add("alpha", 0x1000);
        symbol_table.add("beta", 0x2000);
        // Addresses up to 0x100 past a symbol resolve to it: 0x2100 belongs to beta and 0x2101 to
        // nothing. 0xFFF fails because it lies below the first symbol.
        symbol_table.set_max_offset(0x100);
    }
    const EvalCase cases[] = {
        {"sym_base(0x1004)", 0x1000, 0x1000},
        {"sym_offset(0x1004)", 4, 4},
        {"sym_offset(0x2000)", 0, 0},
        {"sym_base(0x2100) - alpha", 0x1000, 0x1000},
        {"addr \"beta\"", 0x2000, 0x2000},
        {"sym_base(0xFFF)", 0, 0, "Error: can't convert address to symbol+offset  "},
        {"sym_offset(0x2101)", 0, 0, "can't convert address to symbol+offset"},
        {"sym_offset(0x1004", 0, 0, "Expected ), found end of file/input"},
    };
    for (const EvalCase& c : cases)
        expect_case(c);
    // A name that is a symbol and a maplet is the symbol.
    auto* m = new Map("m");
    // The maplet's value 3 differs from the symbol's 0x1000, so the result tells which of the two
    // lookups won.
    m->maplets.append(new Maplet("alpha", 3));
    add_map(m);
    expect_case({"alpha", 0x1000, 0x1000});
}

}  // namespace

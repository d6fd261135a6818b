/*
 * Loads small test disassembler plug-ins through DisExt and checks both directions of the traffic:
 * decode, reference and option calls going in, and the read and symbol callbacks through which a
 * plug-in reaches memory and names. The fixture maps a few instructions at 0x1000 and names two
 * addresses, so decoding works on the global section list and symbol table. These globals, the
 * address width and the mapping are reset before and after each test. Plug-ins report their calls
 * in a log named by an environment variable, set before any is loaded. Many expectations depend on
 * number_bits, since the builds use different entries.
 */
#include "sources/dis_ext.h"
#include "sources/mem_section.h"
#include "sources/symbol_table.h"

#include "tests/support/run_program.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Code of the test disassemblers' instruction set (plugins/dis_fake.h) at
// 0x1000, under the symbols start (0x1000) and table (0x1040).
const std::string code = std::string("\x00\x01\x3d\x02\x01\x03\x04\x01\xf0\x7e\xff\x01\x7f\x02", 14);
const Number code_base = 0x1000;

class Disassemblers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("PATH", (std::string(ZJ_BIN_DIR) + ":" + std::getenv("PATH")).c_str(), 1);
        setenv("LIBPATH", ZJ_BIN_DIR, 1);
        Number a;
        // The symbol table is global and reset() does not empty it, so it is loaded just when
        // table is still unknown; a repeated run of the suite in one process then finds the names
        // already there.
        if (!symbol_table.lookup_name("table", &a)) {
            const std::string dir = make_scratch_dir();
            write_file(dir + "/syms", "start 1000\ntable 1040\n");
            ASSERT_TRUE(symbol_table.load((dir + "/syms").c_str(), "arm", 0));
        }
    }
    void SetUp() override
    {
        ASSERT_EQ(access((std::string(ZJ_BIN_DIR) + "/zjdis_test.dll").c_str(), R_OK), 0)
            << "the test plug-ins are not built";
        dir = make_scratch_dir();
        log_path = dir + "/log";
        setenv("ZJTEST_PLUGIN_LOG", log_path.c_str(), 1);
        reset();
        // This has to follow reset(), which empties the section list.
        add(code, code_base);
    }
    void TearDown() override
    {
        reset();
        unsetenv("ZJTEST_PLUGIN_LOG");
    }
    static void reset()
    {
        mem_section_list->clear();
        set_address_bits(32);
        seg_off_mapping = 0;
        symbol_table.set_max_offset(number_all_ones);
    }
    void add(const std::string& bytes, Number base)
    {
        // The counter gives each section of a test its own file, so a second add() does not
        // overwrite the bytes behind the first. A failed assertion here leaves only add(), not the
        // calling test.
        const std::string path = dir + "/s" + std::to_string(++sections);
        write_file(path, bytes);
        char error[MEM_SECTION_ERROR_SIZE] = "";
        const std::string argument = path + "@0x" + format_hex(base);
        ASSERT_EQ(add_memory_section(mem_section_list, argument.c_str(), error), 1) << error;
    }
    static std::string format_hex(Number n)
    {
        char text[24];
        // Number is 32 or 64 bits wide depending on the build, so it is widened to match %llx.
        // Sixteen digits and the terminator fit the buffer.
        std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(n));
        return text;
    }
    std::string log() const { return access(log_path.c_str(), R_OK) == 0 ? read_file(log_path) : ""; }
    // The decoded text, "?" when not decoded.
    static std::string decode(DisExt& d, Number address, Number* length = nullptr)
    {
        char text[504] = "";
        // A marker value no instruction here has as its length: finding it intact after a failure
        // shows that the plug-in path stored nothing. The caller's length is then left alone as
        // well.
        Number n = 12345;
        if (!d.disassemble(&n, address, text)) {
            EXPECT_EQ(n, 12345u) << "a failed decode stores no length";
            return "?";
        }
        if (length)
            *length = n;
        return text;
    }

    std::string dir, log_path;
    int sections = 0;
};

TEST_F(Disassemblers, DecodesInstructionsAndTheirReferences)
{
    // Names are used up to 0x20 past a symbol. 0x1006 is 6 past start and gets a name, while
    // 0x108c is 0x4c past table and is printed as a number.
    symbol_table.set_max_offset(0x20);
    DisExt d("dis_test");
    ASSERT_EQ(d.error, nullptr);
    struct Case {
        Number offset;
        const char* text;  // "?" when not decoded
        Number length;
        SNumber code_target;  // -1: no reference
        SNumber data_target;
    };
    // The jump targets count from the end of the two-byte instruction with a signed operand:
    // 0x1001 + 2 + 0x3d = 0x1040, and 0x1007 + 2 - 0x10 = 0xff9. The row for halt shows that a
    // length of 0 is still a successful decode.
    const Case cases[] = {
        {0x0, "nop", 1, -1, -1},
        {0x1, "jmp table", 2, 0x1040, -1},
        {0x3, "ld start+0x6", 2, -1, 0x1006},
        {0x5, "ret", 1, -1, -1},
        {0x6, "halt", 0, -1, -1},
        {0x7, "jmp 0xff9", 2, 0xff9, -1},     // no symbol below
        {0x9, "db 0x7e", 1, -1, -1},
        {0xa, "?", 0, -1, -1},                // not an instruction
        {0xb, "jmp 0x108c", 2, 0x108c, -1},   // beyond the largest offset from table
        {0xd, "?", 0, -1, -1},                // its operand is past the end of memory
        {0x20, "?", 0, -1, -1},               // no memory
    };
    for (const auto& c : cases) {
        const Number a = code_base + c.offset;
        Number length = 99;
        EXPECT_EQ(decode(d, a, &length), c.text) << c.offset;
        if (std::string(c.text) != "?") {
            EXPECT_EQ(length, c.length) << c.offset;
        }
        // The 7 must survive when there is no reference, so callers can rely on the target being
        // stored only together with a result of 1.
        Number target = 7;
        EXPECT_EQ(d.ref_code(&target, a), c.code_target >= 0) << c.offset;
        EXPECT_EQ(target, c.code_target >= 0 ? Number(c.code_target) : 7) << c.offset;
        target = 7;
        EXPECT_EQ(d.ref_data(&target, a), c.data_target >= 0) << c.offset;
        EXPECT_EQ(target, c.data_target >= 0 ? Number(c.data_target) : 7) << c.offset;
    }
    // The wider entries and callbacks are preferred where the build has them.
    const std::string l = log();
    // The newline in the searched text matters: without it, "init" would also match the "init64"
    // line and the check for its absence would fail.
    if (number_bits == 64) {
        EXPECT_EQ(l.find("dis_test: init\n"), std::string::npos) << l;
        EXPECT_NE(l.find("dis_test: init64\ndis_test: disassemble64 0x1000\n"), std::string::npos) << l;
    } else {
        EXPECT_NE(l.find("dis_test: init\ndis_test: disassemble 0x1000\n"), std::string::npos) << l;
    }
}

TEST_F(Disassemblers, OptionsGoToThePlugIn)
{
    DisExt d("dis_test");
    ASSERT_EQ(d.error, nullptr);
    const char* message = nullptr;
    ASSERT_EQ(d.set_options("upper", &message), 1);
    // The option changes the mnemonic but not the symbol's name, which comes from the symbol
    // table.
    EXPECT_EQ(decode(d, code_base + 1), "JMP table");
    EXPECT_EQ(d.set_options("bogus", &message), 0);
    EXPECT_STREQ(message, "dis_test knows only upper and lower");
    ASSERT_EQ(d.set_options("lower", &message), 1);
    EXPECT_EQ(decode(d, code_base), "nop");
}

TEST_F(Disassemblers, APlugInWithOnlyTheSmallestSet)
{
    // Other bytes sixteen past 2^32, where the build can hold such addresses.
    add(std::string("\x03", 1), 0x10);
    // The two one-byte sections share the low half 0x10 and hold different instructions, so the
    // decoded text tells which address was really read. The address width must be raised too, or
    // the upper half would be masked off.
    if (number_bits == 64) {
        add(std::string("\x00", 1), Number(0x100000010ULL));
        set_address_bits(64);
    }
    DisExt d("dis_only32");
    ASSERT_EQ(d.error, nullptr);
    EXPECT_EQ(decode(d, code_base + 1), "jmp table");
    EXPECT_EQ(decode(d, 0x10), "ret");
    Number target = 0;
    // Both instructions do have references, as the first test shows; the result is 0 because this
    // plug-in has no entries to ask.
    EXPECT_EQ(d.ref_code(&target, code_base + 1), 0);
    EXPECT_EQ(d.ref_data(&target, code_base + 3), 0);
    const char* message = nullptr;
    EXPECT_EQ(d.set_options("upper", &message), 0);
    EXPECT_STREQ(message, "disassembler does not support options");
    if (number_bits == 64) {
        // The 32-bit entries see only the low half of the address.
        EXPECT_EQ(decode(d, Number(0x100000010ULL)), "ret");
        // The same address through a plug-in with wide entries reaches the other section, which
        // shows that the truncation above belongs to the 32-bit entries and not to the section
        // list.
        DisExt wide("dis_test");
        EXPECT_EQ(decode(wide, Number(0x100000010ULL)), "nop");
    }
}

TEST_F(Disassemblers, APlugInWithOnlyTheWideEntries)
{
    {
        // The inner scope destroys the extension before the log is read, as its term line is
        // written on destruction. In a 32-bit build nothing was initialised, so no such line may
        // appear.
        DisExt d("dis_wide");
        if (number_bits == 32) {
            EXPECT_STREQ(d.error, "can't find ZJ disassembler extension entrypoints");
        } else {
            ASSERT_EQ(d.error, nullptr);
            EXPECT_EQ(decode(d, code_base + 3), "ld start+0x6");
            Number target = 0;
            EXPECT_EQ(d.ref_code(&target, code_base + 1), 1);
            EXPECT_EQ(target, 0x1040u);
            EXPECT_EQ(d.ref_data(&target, code_base + 3), 0);  // no data reference entries
        }
    }
    EXPECT_EQ(log().find("dis_wide: term") != std::string::npos, number_bits == 64) << log();
}

TEST_F(Disassemblers, LoadFailures)
{
    struct Case {
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {"", "missing disassembler extension name"},
        {"nosuch", "can't load DLL"},
        {"badentry", "can't load DLL"},  // its library entry routine refuses
        {"only32", "can't find ZJ disassembler extension entrypoints"},  // a memory extension
        {"dis_noinit", "can't find ZJ disassembler extension entrypoints"},
        {"dis_refuse", "test disassembler refuses to start"},
    };
    for (const auto& c : cases) {
        // Constructed and destroyed once per row, so the log read after the loop also holds the
        // terminations.
        DisExt d(c.name);
        EXPECT_STREQ(d.error, c.error) << c.name;
    }
    const std::string l = log();
    // Terminated only when initialised, also when the start was refused.
    EXPECT_EQ(l.find("dis_noinit:"), std::string::npos) << l;
    EXPECT_NE(l.find("dis_refuse: init\ndis_refuse: term\n"), std::string::npos) << l;
}

TEST_F(Disassemblers, ReadCallbacksGoThroughTheAddressMask)
{
    add("xy", 0x2345);
    // With 16 bits, 0x12345 is cut to 0x2345, where the x lies. 0x12347 becomes 0x2347, just past
    // the two bytes, and fails.
    set_address_bits(16);
    unsigned char b = 0;
    ASSERT_EQ(dis_read_callback(0x12345, &b), 1);
    EXPECT_EQ(b, 'x');
    EXPECT_EQ(dis_read_callback(0x12347, &b), 0);
    ASSERT_EQ(dis_read64_callback(0x12346, 0, &b), 1);
    EXPECT_EQ(b, 'y');
    // A high half is part of the address where the build holds it, and no
    // address at all where it does not.
    b = 0;
    EXPECT_EQ(dis_read64_callback(0x2346, 1, &b), number_bits == 64 ? 1 : 0);
    EXPECT_EQ(b, number_bits == 64 ? 'y' : 0);
    // Segment:offset addresses are mapped too: 0200:0345 is 0x2345.
    set_address_bits(32);
    // The segment counts in units of 16: 0x0200 * 16 + 0x0345 = 0x2345.
    seg_off_mapping = 1;
    ASSERT_EQ(dis_read_callback(0x02000345, &b), 1);
    EXPECT_EQ(b, 'x');
}

TEST_F(Disassemblers, SymbolCallbacks)
{
    char name[ZJDIS_SYMBOL_NAME_SIZE] = "";
    std::uint32_t offset = 1;
    EXPECT_EQ(dis_symbol_callback(0x1045, name, &offset), 1);
    EXPECT_STREQ(name, "table");
    EXPECT_EQ(offset, 5u);
    EXPECT_EQ(dis_symbol_callback(0xfff, name, &offset), 0);
    // 0x1045 lies 5 past table, one more than allowed, so the lookup that worked above now finds
    // nothing. The limit is lifted again for the wide callback.
    symbol_table.set_max_offset(4);
    EXPECT_EQ(dis_symbol_callback(0x1045, name, &offset), 0);
    symbol_table.set_max_offset(number_all_ones);
    std::uint64_t wide_offset = 0;
    EXPECT_EQ(dis_symbol64_callback(0x1046, 0, name, &wide_offset), 1);
    EXPECT_EQ(wide_offset, 6u);
    if (number_bits == 64) {
        // The second argument is the upper half: 0x100001040 - 0x1040 = 0x100000000, an offset
        // that needs the 64-bit result. A 32-bit build refuses the address instead of dropping
        // that half.
        ASSERT_EQ(dis_symbol64_callback(0x1040, 1, name, &wide_offset), 1);
        EXPECT_STREQ(name, "table");
        EXPECT_EQ(wide_offset, 0x100000000ULL);
    } else {
        EXPECT_EQ(dis_symbol64_callback(0x1040, 1, name, &wide_offset), 0);
    }
}

}  // namespace

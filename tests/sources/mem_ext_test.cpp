/*
 * Tests memory sections that are provided by plug-ins: an argument such as buf!hello@0x100 names
 * the extension, the text passed to it and the base address. Adding a section finds or loads the
 * extension and has it create the section; reads, writes, options and saves on the global section
 * list then reach the plug-in, which may call back into that list. Section list, address width,
 * mapping and callback depth are global and reset around each fixture test. The plug-ins' log
 * shows which entries ran and in what order, and number_bits picks the expectations for each
 * build.
 */
#include "sources/extension_dll.h"
#include "sources/mem_ext.h"
#include "sources/mem_section.h"

#include "tests/support/run_program.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The test plug-ins are built beside the programs; both hosts' loaders
// search their own variable there.
class MemExtensions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("PATH", (std::string(ZJ_BIN_DIR) + ":" + std::getenv("PATH")).c_str(), 1);
        setenv("LIBPATH", ZJ_BIN_DIR, 1);
    }
    void SetUp() override
    {
        ASSERT_EQ(access((std::string(ZJ_BIN_DIR) + "/zjbuf.dll").c_str(), R_OK), 0)
            << "the test plug-ins are not built";
        log_path = make_scratch_dir() + "/log";
        setenv("ZJTEST_PLUGIN_LOG", log_path.c_str(), 1);
        reset();
    }
    void TearDown() override
    {
        reset();
        unsetenv("ZJTEST_PLUGIN_LOG");
    }
    // Empties the section list but does not touch mem_ext_list. The depth is included because a
    // test sets it by hand, and one that stops early would otherwise leave later callbacks
    // refused.
    static void reset()
    {
        mem_section_list->clear();
        set_address_bits(32);
        seg_off_mapping = 0;
        memacc_depth = 0;
    }
    std::string log() const { return access(log_path.c_str(), R_OK) == 0 ? read_file(log_path) : ""; }

    static MemSection* add(const std::string& argument)
    {
        char error[MEM_SECTION_ERROR_SIZE] = "";
        EXPECT_EQ(add_memory_section(mem_section_list, argument.c_str(), error), 1) << argument << ": " << error;
        // New sections are appended, so the last one is the one just added. The check above does
        // not stop the test, as this function returns a value.
        return mem_section_list->last();
    }
    static std::string add_error(const std::string& argument)
    {
        char error[MEM_SECTION_ERROR_SIZE] = "";
        EXPECT_EQ(add_memory_section(mem_section_list, argument.c_str(), error), 0) << argument;
        return error;
    }
    static int at(Number address)
    {
        unsigned char b = 0;
        // -1 lies outside the byte range, so an address without memory cannot be mistaken for a
        // stored 0.
        return mem_read_byte(mem_section_list, &b, address) ? b : -1;
    }
    static int loaded(const char* name)
    {
        // Counts every match instead of stopping at the first, so that an extension loaded twice
        // would show.
        int n = 0;
        for (ListElement* e = mem_ext_list->head; e; e = e->next)
            n += std::string(static_cast<MemExt*>(e)->name) == name;
        return n;
    }

    std::string log_path;
};

TEST_F(MemExtensions, SectionsNamingOnePlugInShareIt)
{
    add("buf!hello@0x100");
    add("buf!world@0x200");
    EXPECT_EQ(loaded("buf"), 1);
    EXPECT_EQ(at(0x100), 'h');
    // world occupies 0x200 to 0x204, so the d is its last byte and 0x205 is the first address that
    // no section answers.
    EXPECT_EQ(at(0x204), 'd');
    EXPECT_EQ(at(0x205), -1);
    EXPECT_STREQ(mem_section_list->first()->name(), "buf!hello");
    // The wider create entry is preferred where the build has it.
    const std::string create = number_bits == 64 ? "buf: create64" : "buf: create32";
    EXPECT_NE(log().find(create + " hello at 0x100"), std::string::npos) << log();
}

TEST_F(MemExtensions, WritesFlushAndOptions)
{
    MemSection* s = add("buf!abc@0x10");
    EXPECT_EQ(s->has_unsaved_changes(), 0);
    ASSERT_EQ(mem_write_byte(mem_section_list, 'X', 0x11), 1);
    EXPECT_EQ(at(0x11), 'X');
    // abc ends at 0x12, so the write to 0x13 is refused. The mark checked next comes from the
    // successful write to 0x11.
    EXPECT_EQ(mem_write_byte(mem_section_list, 'X', 0x13), 0);
    EXPECT_EQ(s->has_unsaved_changes(), 1);
    const char* message = nullptr;
    ASSERT_EQ(s->set_options("failflush", &message), 1);
    EXPECT_EQ(s->save(), 0);
    EXPECT_EQ(s->has_unsaved_changes(), 1);
    ASSERT_EQ(s->set_options("okflush", &message), 1);
    EXPECT_EQ(s->save(), 1);
    EXPECT_EQ(s->has_unsaved_changes(), 0);
    EXPECT_EQ(s->save(), 1);  // nothing to flush
    // The two lines directly follow each other: the failed flush kept the mark, so the second save
    // sent the same bytes again.
    EXPECT_NE(log().find("buf: flush aXc failed\nbuf: flush aXc\n"), std::string::npos) << log();
    EXPECT_EQ(s->set_options("bogus", &message), 0);
    EXPECT_STREQ(message, "unknown buffer option");
    refresh_sections(mem_section_list);
    EXPECT_NE(log().find("buf: refresh aXc"), std::string::npos);
}

TEST_F(MemExtensions, APlugInMayRefuseToCreateASection)
{
    EXPECT_EQ(add_error("buf!refuse"), "buffer refused to be created");
    EXPECT_EQ(loaded("buf"), 1);  // the extension stays loaded
    // No section came into being, so the plug-in must not be asked to delete one.
    EXPECT_EQ(log().find("buf: delete"), std::string::npos);
}

TEST_F(MemExtensions, TheSmallest32BitPlugIn)
{
    MemSection* s = add("only32!x");
    set_address_bits(number_bits);
    // This plug-in answers with the low byte of the address, so the value shows which address
    // reached it.
    EXPECT_EQ(at(0x12345678), 0x78);
    if (number_bits == 64) {
        // The low half alone would be address 0. The read is refused instead of being cut down to
        // that, unlike decoding through a 32-bit disassembler entry.
        EXPECT_EQ(at(Number(0x100000000ULL)), -1);
    }
    EXPECT_EQ(mem_write_byte(mem_section_list, 1, 0x10), 0);
    EXPECT_EQ(s->has_unsaved_changes(), 0);
    const char* message = nullptr;
    EXPECT_EQ(s->set_options("x", &message), 0);
    EXPECT_STREQ(message, "extension providing memory section does not support options");
    // Nothing is marked as changed, so saving succeeds although the plug-in accepts no writes.
    EXPECT_EQ(s->save(), 1);
}

TEST_F(MemExtensions, APlugInWithOnlyTheWideEntries)
{
    if (number_bits == 32) {
        EXPECT_EQ(add_error("wide!x"), "can't find ZJ memory extension entrypoints");
        return;
    }
    MemSection* s = add("wide!x@0x100000000");
    set_address_bits(64);
    // The expected value is the sum of the address bytes, 1 + 2 + ... + 8 = 36, so a lost upper
    // half would give a smaller number.
    EXPECT_EQ(at(Number(0x0102030405060708ULL)), 36);
    ASSERT_EQ(mem_write_byte(mem_section_list, 7, Number(0x100000000ULL)), 1);
    // Without a flush entry writes count as saved.
    EXPECT_EQ(s->has_unsaved_changes(), 0);
    EXPECT_EQ(s->save(), 1);
    EXPECT_NE(log().find("wide: create x at 0x100000000"), std::string::npos) << log();
}

TEST_F(MemExtensions, LoadFailures)
{
    struct Case {
        const char* argument;
        const char* message;
    };
    const Case cases[] = {
        {"nosuch!x", "can't load DLL"},
        {"badentry!x", "can't load DLL"},
        {"nodelete!x", "can't find ZJ memory extension entrypoints"},
        {"refuse!x", "test plug-in refuses to start"},
        {"../bin/zjbuf!x", "can't load DLL"},  // not a bare name: no file "zj../bin/zjbuf.dll"
    };
    for (const auto& c : cases)
        EXPECT_EQ(add_error(c.argument), c.message) << c.argument;
    // A failed load must leave no entry behind, or a later section would find the broken extension
    // in the list and use it.
    EXPECT_EQ(loaded("nodelete") + loaded("refuse") + loaded("badentry"), 0);
    const std::string l = log();
    // Terminated only when initialised.
    EXPECT_EQ(l.find("nodelete:"), std::string::npos) << l;
    EXPECT_NE(l.find("refuse: init\nrefuse: term\n"), std::string::npos) << l;
    // A plug-in that refused to start is not handed the memory callbacks.
    EXPECT_EQ(l.find("refuse: memacc"), std::string::npos) << l;
    EXPECT_NE(l.find(number_bits == 64 ? "badentry: entry 0\n" : "badentry: initterm 0\n"), std::string::npos) << l;
    EXPECT_EQ(l.find("badentry: entry 1"), std::string::npos) << l;
    EXPECT_EQ(l.find("badentry: initterm 1"), std::string::npos) << l;
}

TEST_F(MemExtensions, AQuietRefusalLoadsWithoutCallbacks)
{
    setenv("ZJTEST_REFUSE_QUIETLY", "1", 1);
    char error[MEM_SECTION_ERROR_SIZE] = "";
    MemExt* ext = find_or_load_mem_ext("refuse", error);
    // Removed before the assertions, so a failure cannot leave it set for later tests. The second
    // lookup must return the same object, which shows that the extension was kept.
    unsetenv("ZJTEST_REFUSE_QUIETLY");
    ASSERT_NE(ext, nullptr) << error;
    EXPECT_EQ(find_or_load_mem_ext("refuse", error), ext);
    EXPECT_NE(log().find("refuse: init"), std::string::npos);
    EXPECT_EQ(log().find("refuse: memacc"), std::string::npos);
}

TEST_F(MemExtensions, CallbacksStopAtTheirDepthLimit)
{
    const std::string dir = make_scratch_dir();
    write_file(dir + "/f", "abc");
    add(dir + "/f@0x1000");
    unsigned char b = 0;
    // Set by hand to act as if callbacks were already nested to the limit; one level less must
    // still work, and the callback has to restore the depth on return.
    memacc_depth = MEMACC_MAX_DEPTH;
    EXPECT_EQ(ext_read_callback(0x1000, &b), 0);
    EXPECT_EQ(ext_write_callback(0x1000, 'z'), 0);
    EXPECT_EQ(ext_read64_callback(0x1000, 0, &b), 0);
    memacc_depth = MEMACC_MAX_DEPTH - 1;
    EXPECT_EQ(ext_read_callback(0x1000, &b), 1);
    EXPECT_EQ(b, 'a');
    EXPECT_EQ(memacc_depth, MEMACC_MAX_DEPTH - 1);
    memacc_depth = 0;
    // Callbacks go past the mask and the mapping straight to the sections.
    set_address_bits(8);
    seg_off_mapping = 1;
    // With 8 address bits, 0x1001 is cut to 0x01, where nothing is mapped. The callbacks below use
    // 0x1001 as it stands and reach the file.
    EXPECT_EQ(at(0x1001), -1);
    // Only the low byte of the value is stored: 0x17a becomes 0x7a, the letter z.
    ASSERT_EQ(ext_write_callback(0x1001, 0x17a), 1);
    ASSERT_EQ(ext_read_callback(0x1001, &b), 1);
    EXPECT_EQ(b, 'z');
    EXPECT_EQ(ext_read64_callback(0x1002, 0, &b), 1);
    EXPECT_EQ(b, 'c');
    if (number_bits == 64) {
        EXPECT_EQ(ext_read64_callback(0x1002, 1, &b), 0);  // the high half counts
    }
}

TEST_F(MemExtensions, NestedCallbacksEndAtTheLimitAndFallThrough)
{
    // A mirror sixteen bytes ahead, in front of the file it mirrors: each of
    // its reads calls back and reaches itself again until the limit, and
    // the file answers on the way back.
    const std::string dir = make_scratch_dir();
    write_file(dir + "/f", "0123456789abcdefXYZ");
    add("mirror!16");
    add(dir + "/f");
    // The mirror answers address 0 with what it reads at 16, the X. The nested read at 16 asks the
    // mirror first too, and the file supplies the byte once the mirror has nothing.
    EXPECT_EQ(at(0), 'X');
    EXPECT_EQ(at(2), 'Z');
    EXPECT_EQ(at(3), '3');  // the mirror has nothing at 19, so the file answers itself
    EXPECT_EQ(memacc_depth, 0);
    // The write passes through the mirror as well and lands at 17. With the file rotated to the
    // front, address 1 shows its untouched 1 and address 17 the w.
    ASSERT_EQ(mem_write_byte(mem_section_list, 'w', 1), 1);
    EXPECT_EQ(at(1), 'w');
    rotate_sections_forward(mem_section_list);
    EXPECT_EQ(at(1), '1');
    EXPECT_EQ(at(17), 'w');
}

TEST(ExtensionDllNames, EachHostNamesEntriesItsOwnWay)
{
    // This test runs without the fixture, so it has to set the search paths itself.
    setenv("PATH", (std::string(ZJ_BIN_DIR) + ":" + std::getenv("PATH")).c_str(), 1);
    setenv("LIBPATH", ZJ_BIN_DIR, 1);
    ExtensionDll dll("only32");
    ASSERT_EQ(dll.error(), nullptr);
    void* lower = dll.lookup("zjmem_read", "12");
    ASSERT_NE(lower, nullptr);
    if (number_bits == 64) {
        // DOS: "_" and upper case, whatever case was asked for.
        EXPECT_EQ(dll.lookup("ZJMEM_read"), lower);
        EXPECT_EQ(dll.lookup("_zjmem_read"), nullptr);
    } else {
        // OS/2: exactly the name asked for.
        EXPECT_EQ(dll.lookup("ZJMEM_READ"), nullptr);
        EXPECT_EQ(dll.lookup("_ZJMEM_READ"), lower);  // the plug-in also exports its DOS name
    }
    EXPECT_EQ(dll.lookup("zjmem_write"), nullptr);
    ExtensionDll missing("nosuch");
    EXPECT_STREQ(missing.error(), "can't load DLL");
    // Looking up an entry in a library that failed to load gives null, so it can be handled like a
    // missing entry.
    EXPECT_EQ(missing.lookup("zjmem_read"), nullptr);
    // An overlong name has to end as an ordinary load failure with the same message.
    ExtensionDll too_long(std::string(300, 'x').c_str());
    EXPECT_STREQ(too_long.error(), "can't load DLL");
}

}  // namespace

#include "sources/mem_section.h"
#include "sources/mem_section_file.h"

#include "tests/support/run_program.h"

#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test starts with no sections and the default address space.
class MemSections : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        mem_section_list->clear();
        set_address_bits(32);
        seg_off_mapping = 0;
    }

    std::string dir = make_scratch_dir();
    std::string file(const std::string& name, const std::string& contents)
    {
        const std::string path = dir + "/" + name;
        write_file(path, contents);
        return path;
    }
    void add(const std::string& argument)
    {
        char error[MEM_SECTION_ERROR_SIZE] = "";
        ASSERT_EQ(add_memory_section(mem_section_list, argument.c_str(), error), 1) << argument << ": " << error;
    }
    // The message; any reason given with it follows after " / ".
    static std::string add_error(const std::string& argument)
    {
        char error[MEM_SECTION_ERROR_SIZE] = "";
        char reason[MEM_SECTION_ERROR_SIZE] = "unset";
        EXPECT_EQ(add_memory_section(mem_section_list, argument.c_str(), error, reason), 0) << argument;
        return reason[0] ? std::string(error) + " / " + reason : std::string(error);
    }
    // The byte at address, or -1 when no section has it.
    static int at(Number address)
    {
        unsigned char b = 0;
        return mem_read_byte(mem_section_list, &b, address) ? b : -1;
    }
};

TEST_F(MemSections, AFileSectionHoldsExactlyItsBytesFromItsBase)
{
    add(file("f", "0123456789abcdef") + "@0x1000");
    EXPECT_EQ(at(0x0fff), -1);
    EXPECT_EQ(at(0x1000), '0');
    EXPECT_EQ(at(0x100f), 'f');
    EXPECT_EQ(at(0x1010), -1);
    EXPECT_EQ(at(0), -1);
    // Calling file() again rewrites the same path with the same contents; the name must be that
    // path without the "@0x1000".
    EXPECT_STREQ(mem_section_list->first()->name(), file("f", "0123456789abcdef").c_str());
}

TEST_F(MemSections, AddressTextsInEveryBase)
{
    struct Case {
        const char* suffix;
        Number base;
    };
    // A leading 0 means octal, so "@010" is 8. Blanks after the @ are skipped, a missing number
    // counts as 0, and text after a blank is ignored, unlike the "@12ab" refused below.
    const Case cases[] = {{"", 0}, {"@0x8000", 0x8000}, {"@0X10", 0x10}, {"@010", 8}, {"@0b11", 3},
                          {"@0o17", 15}, {"@4096", 4096}, {"@0", 0}, {"@", 0},
                          {"@ 5", 5}, {"@\t 0x10", 0x10}, {"@  ", 0}, {"@7 rest", 7}};
    for (const auto& c : cases) {
        // Without this the section from the first case would stay first in the list, and the base
        // checks would look at it instead of the new one.
        reset();
        add(file("one", "x") + c.suffix);
        EXPECT_EQ(at(c.base), 'x') << c.suffix;
        auto* f = static_cast<MemSectionFile*>(mem_section_list->first());
        EXPECT_EQ(f->base_address(), c.base) << c.suffix;
    }
}

TEST_F(MemSections, ArgumentsThatAreRefused)
{
    const std::string f = file("one", "x");
    struct Case {
        std::string argument;
        const char* message;
    };
    // The bad addresses each break one rule: no digits after 0x, a 9 in octal, a 2 in binary,
    // letters after a decimal, and 2 to the 64th, which needs 65 bits.
    const Case cases[] = {
        {"!buf", "missing memory extension name"},
        {f + "@zz", "bad section address"},
        {f + "@0x", "bad section address"},
        {f + "@09", "bad section address"},
        {f + "@12ab", "bad section address"},
        {f + "@0b102", "bad section address"},
        {f + "@0x10000000000000000", "bad section address"},
        {dir + "/missing", "can't open file"},
        {"@0x100", "can't open file"},
        {std::string(600, 'p'), "file name too long"},
        {std::string(200, 'e') + "!x", "memory extension name too long"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(add_error(c.argument), c.message) << c.argument;
    EXPECT_TRUE(mem_section_list->is_empty());
}

// A file that cannot be opened for want of descriptors says so; the file is
// fine, and opens once one is free.
TEST_F(MemSections, RunningOutOfDescriptorsIsTheReasonGiven)
{
    const std::string f = file("f", "x");
    const RunResult r = run_in_child([&](int report) {
        const int lowest = open("/dev/null", O_RDONLY);
        close(lowest);
        struct rlimit limit {};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = rlim_t(lowest);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 2;
        std::string text = add_error(f) + "|";
        limit.rlim_cur = rlim_t(lowest + 1);
        setrlimit(RLIMIT_NOFILE, &limit);
        char error[MEM_SECTION_ERROR_SIZE] = "";
        text += std::to_string(add_memory_section(mem_section_list, f.c_str(), error));
        (void)!write(report, text.data(), text.size());
        return 0;
    });
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "can't open file / Too many open files|1");
}

TEST_F(MemSections, AnEmptyFileHasNoAddresses)
{
    add(file("empty", ""));
    EXPECT_EQ(mem_section_list->count(), 1);
    EXPECT_EQ(at(0), -1);
}

TEST_F(MemSections, TheAddressMaskCutsAddresses)
{
    add(file("f", "ab") + "@0x1000");
    EXPECT_EQ(at(0x1000), 'a');
    // In a 32-bit Number the casts themselves would drop the upper half, and the checks would say
    // nothing about the mask.
    if (number_bits == 64) {
        // By default the upper half of every address is cut off.
        EXPECT_EQ(at(Number(0x100001001ULL)), 'b');
        EXPECT_EQ(at(Number(0x8000000000001000ULL)), 'a');
    }
    set_address_bits(8);
    // The mask applies to the address looked up, not to the base: 0x1000 becomes 0x00, which lies
    // below the section.
    EXPECT_EQ(at(0x1000), -1);  // only 0x00 counts
    reset();
    add(file("g", "cd") + "@0x34");
    set_address_bits(8);
    EXPECT_EQ(at(0x1234), 'c');
    // The full width is an edge case, since shifting a number by its own width is undefined in
    // C++.
    set_address_bits(number_bits);
    EXPECT_EQ(address_mask, number_all_ones);
    EXPECT_EQ(at(0x34), 'c');
    EXPECT_EQ(at(0x1234), -1);
}

TEST_F(MemSections, SegmentOffsetMapping)
{
    std::string mb(0x100000, '\0');
    mb[0x12350] = 'p';
    mb[0x0ffef] = 'w';
    mb[0x00010] = 'z';
    add(file("mb", mb));
    seg_off_mapping = 1;
    // Segment 0x1234 times 16 plus offset 0x0010 gives 0x12350.
    EXPECT_EQ(at(0x12340010), 'p');
    // 0xffff0 + 0xffff is 0x10ffef, which becomes 0x0ffef once 0x100000 is taken off.
    EXPECT_EQ(at(0xffffffff), 'w');  // wraps at 1 MiB
    EXPECT_EQ(at(0x00000010), 'z');
    if (number_bits == 64) {
        // With the default 32 bits the mask would already remove the upper half; widening it shows
        // that the mapping does so too.
        set_address_bits(64);
        EXPECT_EQ(at(Number(0xabcd000012340010ULL)), 'p');  // the upper half is dropped
    }
}

TEST_F(MemSections, PrecedenceRotationAndWrites)
{
    add(file("a", "AAAA") + "@0x10");
    add(file("b", "BBBBBBBB") + "@0x10");
    EXPECT_EQ(at(0x10), 'A');
    // The first section ends at 0x13, so the lookup falls through to the second.
    EXPECT_EQ(at(0x17), 'B');
    ASSERT_EQ(mem_write_byte(mem_section_list, 'x', 0x10), 1);
    EXPECT_EQ(at(0x10), 'x');
    EXPECT_EQ(mem_section_list->first()->has_unsaved_changes(), 1);
    EXPECT_EQ(mem_section_list->last()->has_unsaved_changes(), 0);  // only the first took it
    rotate_sections_forward(mem_section_list);
    EXPECT_EQ(at(0x10), 'B');
    rotate_sections_backward(mem_section_list);
    EXPECT_EQ(at(0x10), 'x');
    EXPECT_EQ(mem_write_byte(mem_section_list, 'y', 0x100), 0);
    EXPECT_EQ(at(0x100), -1);
    // The file on disk still holds "AAAA", so reading it again would lose the unsaved 'x'.
    refresh_sections(mem_section_list);
    EXPECT_EQ(at(0x10), 'x');  // a file is not read again
}

TEST_F(MemSections, RotatingOneSectionOrNoneChangesNothing)
{
    rotate_sections_forward(mem_section_list);
    rotate_sections_backward(mem_section_list);
    EXPECT_TRUE(mem_section_list->is_empty());
    add(file("a", "A"));
    rotate_sections_forward(mem_section_list);
    EXPECT_EQ(at(0), 'A');
}

TEST_F(MemSections, SavingWritesTheWholeFileAndClearsTheMark)
{
    const std::string path = file("s", "hello world");
    // Set explicitly so that the mode checked after the save doesn't depend on the umask.
    chmod(path.c_str(), 0640);
    add(path + "@0x100");
    MemSection* s = mem_section_list->first();
    ASSERT_EQ(mem_write_byte(mem_section_list, 'J', 0x100), 1);
    ASSERT_EQ(mem_write_byte(mem_section_list, 'd', 0x10a), 1);
    EXPECT_EQ(read_file(path), "hello world");  // only in memory so far
    ASSERT_EQ(s->save(), 1);
    EXPECT_EQ(read_file(path), "Jello worl" "d");
    EXPECT_EQ(s->has_unsaved_changes(), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(run_program({"/bin/ls", dir}).out, "s\n");  // no temporary left behind
}

TEST_F(MemSections, SavingWithoutChangesLeavesTheFileAlone)
{
    const std::string path = file("s", "keep");
    add(path);
    // Were the unchanged section written out anyway, "keep" would replace this text.
    write_file(path, "changed outside");
    EXPECT_EQ(mem_section_list->first()->save(), 1);
    EXPECT_EQ(read_file(path), "changed outside");
}

TEST_F(MemSections, SavingThroughALinkReplacesItsTarget)
{
    const std::string target = file("target", "abc");
    const std::string link = dir + "/link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    add(link);
    mem_write_byte(mem_section_list, 'X', 0);
    ASSERT_EQ(mem_section_list->first()->save(), 1);
    EXPECT_EQ(read_file(target), "Xbc");
    struct stat st;
    // stat would follow the link and report the target, so only lstat can show that the link
    // itself survived.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(MemSections, AFailedSaveKeepsTheFileLengthAndTheMarkSet)
{
    const std::string old_contents(4096, 'o');
    const std::string path = file("big", old_contents);
    add(path);
    MemSection* s = mem_section_list->first();
    mem_write_byte(mem_section_list, 'n', 0);
    mem_write_byte(mem_section_list, 'n', 4000);
    // A file size limit makes the write fail halfway, whoever runs the test.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process; when it is ignored, the write past the limit returns an
    // error instead.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard one
    // again.
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    // The result is kept and checked later, so that the limit and the handler are restored before
    // any assertion can leave the test.
    const int result = s->save();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(path).size(), old_contents.size()) << "never shorter than it was";
    EXPECT_EQ(s->has_unsaved_changes(), 1);
    EXPECT_EQ(run_program({"/bin/ls", dir}).out, "big\n");
    // Once writing works again the retry succeeds.
    ASSERT_EQ(s->save(), 1);
    // Offsets 0 and 4000 changed: 1 + 3999 + 1 + 95 bytes make up the 4096.
    EXPECT_EQ(read_file(path), "n" + old_contents.substr(1, 3999) + "n" + old_contents.substr(4001));
}

TEST_F(MemSections, FilesHaveNoOptions)
{
    add(file("f", "x"));
    const char* message = nullptr;
    EXPECT_EQ(mem_section_list->first()->set_options("anything", &message), 0);
    EXPECT_STREQ(message, "files have no changeable options");
}

TEST_F(MemSections, ABigFileArrivesWhole)
{
    // Big enough to be read in several parts, and not a multiple of them.
    std::string big((std::size_t(67) << 20) + 12345, '\0');
    std::uint32_t x = 12345;
    for (char& c : big) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat quickly: the
        // lowest byte has a period of at most 256, which could hide a block put in the wrong
        // place.
        c = char(x >> 24);
    }
    add(file("big", big) + "@0x10");
    auto* f = static_cast<MemSectionFile*>(mem_section_list->first());
    ASSERT_EQ(f->byte_count(), Number(big.size()));
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < big.size(); ++i) {
        unsigned char b;
        // Mismatches are counted rather than asserted one by one, over some 70 million bytes. A
        // failed read counts as wrong before b is looked at.
        if (!f->read_byte(&b, Number(0x10 + i)) || b != static_cast<unsigned char>(big[i]))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(at(Number(0x10 + big.size())), -1);
}

TEST_F(MemSections, AddressesBelowTheBaseWrapOutOfTheSection)
{
    add(file("f", "xy") + "@1");
    // Address 0 less base 1 wraps to the largest number, far beyond the two bytes held, so it must
    // not match.
    EXPECT_EQ(at(0), -1);
    EXPECT_EQ(at(number_all_ones), -1);
    EXPECT_EQ(at(2), 'y');
}

}  // namespace

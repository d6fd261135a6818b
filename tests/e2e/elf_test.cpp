// The bundled ELF definitions printed on a system binary agree with readelf.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

// Prints each ELF header of one binary with zj_dos32, runs readelf on the same binary, and
// compares the two field by field. Both outputs are text: the helpers turn them into maps of
// strings or rows of numbers, and the tests translate names and number bases where the two tools
// differ. The section and segment tests take their row count from readelf and use the row's
// position as the table index in the address given to zj_dos32, so a parser that dropped a row
// would shift all later comparisons.
const char* const elf_file = "/bin/ls";

std::string ini_path() { return std::string(ZJ_SOURCE_DIR) + "/examples/elf64.ini"; }

// The full path of readelf, or empty when it is not installed.
std::string readelf_path()
{
    // The lookup is done by the shell, since "command" is a shell built-in. A nonzero status
    // leaves the path empty, which is what makes the tests skip.
    RunResult r = run_program({"/bin/sh", "-c", "command -v readelf"});
    std::string path = r.status == 0 ? r.out : "";
    // On an empty path find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase does
    // nothing instead of throwing.
    path.erase(path.find_last_not_of("\n") + 1);
    return path;
}

bool have_readelf() { return !readelf_path().empty(); }

// "name : value" lines of print mode, by name.
std::map<std::string, std::string> printed_fields(const std::string& defn, const std::string& address)
{
    RunResult r = run_program({std::string(ZJ_BIN_DIR) + "/zj_dos32", "-i", ini_path(), "-d", defn, "-a", address,
                               "-p", elf_file});
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. A failed run is recorded and whatever was printed is still parsed.
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> fields;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        // Splitting at the first separator leaves any later " : " inside the value. Names may be
        // padded to line up the colons, so the blanks before it are trimmed below. If a name
        // occurs twice, the last value wins.
        std::size_t sep = line.find(" : ");
        if (sep == std::string::npos)
            continue;
        std::string name = line.substr(0, sep);
        name.erase(name.find_last_not_of(' ') + 1);
        fields[name] = line.substr(sep + 3);
    }
    return fields;
}

// "Label:   value" lines of readelf -h, by label.
std::map<std::string, std::string> readelf_header()
{
    RunResult r = run_program({readelf_path(), "-h", elf_file});
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> fields;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t colon = line.find(':');
        // Fields are indented by two blanks, which keeps the unindented title line out. The indent
        // also guarantees that the colon is at position 2 or later, so colon - 2 below can't wrap.
        if (colon == std::string::npos || line.compare(0, 2, "  ") != 0)
            continue;
        std::string label = line.substr(2, colon - 2);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // readelf ends the Magic line with a blank, which would spoil the exact comparison of that
        // value.
        value.erase(value.find_last_not_of(' ') + 1);
        // Two labels are "Version": the identification byte, then the file's.
        if (fields.count(label))
            label += " 2";
        fields[label] = value;
    }
    return fields;
}

std::uint64_t number(const std::string& text, int base = 0)
{
    // Parsing stops at the first character that is no digit of the base, so "64 (bytes)" gives 64.
    // Base 16 takes the digits with or without "0x". Text without a number gives 0.
    return std::strtoull(text.c_str(), nullptr, base);
}

// The number before "->" of a pointer field, or the whole text.
std::uint64_t pointer_number(const std::string& text)
{
    return number(text.substr(0, text.find("->")), 10);
}

TEST(ElfExample, FileHeaderMatchesReadelf)
{
    if (!have_readelf())
        GTEST_SKIP() << "readelf is not installed";
    // The maps are read with [] below, so a field that was not printed reads as an empty string.
    // Where that string is then looked up with at(), the exception fails the test.
    auto zj = printed_fields("elf64_ehdr", "0");
    auto re = readelf_header();
    ASSERT_FALSE(zj.empty());
    ASSERT_FALSE(re.empty());

    // The sixteen identification bytes, rebuilt from the fields that hold them.
    const std::map<std::string, int> ident_values = {
        {"ELFCLASS32", 1}, {"ELFCLASS64", 2}, {"ELFDATA2LSB", 1}, {"ELFDATA2MSB", 2},
        {"ELFOSABI_SYSV", 0}, {"ELFOSABI_LINUX", 3}, {"ELFOSABI_FREEBSD", 9},
    };
    // The first identification byte, 0x7f, is not printable and shows as a dot.
    EXPECT_EQ(zj["ei_magic"], "\".ELF\"");
    char ident[64];
    std::string pad = zj["ei_pad"];
    // One leading character and two hex digits for each of the seven padding bytes: 1 + 7 * 2 =
    // 15. The loop below relies on this length; its last step, i = 6, takes characters 13 and 14.
    ASSERT_EQ(pad.size(), 15u) << pad;
    std::snprintf(ident, sizeof ident, "7f 45 4c 46 %02x %02x %02x %02x %02x",
                  ident_values.at(zj["ei_class"]), ident_values.at(zj["ei_data"]),
                  int(number(zj["ei_version"], 10)), ident_values.at(zj["ei_osabi"]),
                  int(number(zj["ei_abiversion"], 10)));
    std::string expected_magic = ident;
    for (int i = 0; i < 7; ++i)
        expected_magic += " " + pad.substr(1 + 2 * i, 2);
    EXPECT_EQ(re["Magic"], expected_magic);

    // "ELFCLASS64" without its first 8 characters is "64", giving "ELF64". The at() call above has
    // already refused any class too short for this.
    EXPECT_EQ("ELF" + zj["ei_class"].substr(8), re["Class"]);
    EXPECT_EQ(zj["ei_data"] == "ELFDATA2LSB" ? "2's complement, little endian" : "2's complement, big endian",
              re["Data"]);
    EXPECT_EQ(number(zj["ei_version"], 10), number(re["Version"].substr(0, re["Version"].find(' ')), 10));
    EXPECT_EQ(zj["ei_abiversion"], re["ABI Version"]);

    const std::map<std::string, std::string> types = {
        {"ET_REL", "REL"}, {"ET_EXEC", "EXEC"}, {"ET_DYN", "DYN"}, {"ET_CORE", "CORE"},
    };
    // readelf may add an explanation after the type, as in "DYN (Shared object file)", so just the
    // first word is compared.
    EXPECT_EQ(types.at(zj["e_type"]), re["Type"].substr(0, re["Type"].find(' ')));
    const std::map<std::string, std::string> machines = {
        {"EM_X86_64", "Advanced Micro Devices X86-64"}, {"EM_AARCH64", "AArch64"},
        {"EM_386", "Intel 80386"}, {"EM_RISCV", "RISC-V"}, {"EM_PPC64", "PowerPC64"},
        {"EM_S390", "IBM S/390"}, {"EM_ARM", "ARM"},
    };
    EXPECT_EQ(machines.at(zj["e_machine"]), re["Machine"]);
    EXPECT_EQ(zj["e_version"], "EV_CURRENT");
    // The second "Version" line, renamed by readelf_header(), is the file version and is printed
    // in hexadecimal.
    EXPECT_EQ(number(re["Version 2"], 16), 1u);
    EXPECT_EQ(number(zj["e_entry"], 16), number(re["Entry point address"], 16));
    // zj_dos32 prints these offsets as pointers, so the number has to be cut off before the "->".
    // They are decimal in both outputs, unlike the entry point and the flags.
    EXPECT_EQ(pointer_number(zj["e_phoff"]), number(re["Start of program headers"], 10));
    EXPECT_EQ(pointer_number(zj["e_shoff"]), number(re["Start of section headers"], 10));
    EXPECT_EQ(number(zj["e_flags"], 16), number(re["Flags"], 16));
    EXPECT_EQ(number(zj["e_ehsize"], 10), number(re["Size of this header"], 10));
    EXPECT_EQ(number(zj["e_phentsize"], 10), number(re["Size of program headers"], 10));
    EXPECT_EQ(number(zj["e_phnum"], 10), number(re["Number of program headers"], 10));
    EXPECT_EQ(number(zj["e_shentsize"], 10), number(re["Size of section headers"], 10));
    EXPECT_EQ(number(zj["e_shnum"], 10), number(re["Number of section headers"], 10));
    EXPECT_EQ(number(zj["e_shstrndx"], 10), number(re["Section header string table index"], 10));
}

// One section row with its numbers already converted. The flags stay as readelf's letters and are
// empty when that column is blank.
struct ReadelfSection {
    std::string type, flags;
    std::uint64_t address, offset, size, entsize, link, info, align;
};

// Recognises the address column of a section row: exactly n lower-case hex digits and no "0x".
bool is_hex_of_length(const std::string& s, std::size_t n)
{
    return s.size() == n && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The rows of readelf -SW, by index.
std::vector<ReadelfSection> readelf_sections()
{
    RunResult r = run_program({readelf_path(), "-SW", elf_file});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<ReadelfSection> rows;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t close = line.find(']');
        if (line.find("  [") != 0 || close == std::string::npos || line.find("Nr]") != std::string::npos)
            continue;
        // Splitting starts after the bracket because the index is padded: "[ 1]" would make two
        // words and "[10]" one.
        std::istringstream words(line.substr(close + 1));
        std::vector<std::string> w;
        for (std::string t; words >> t;)
            w.push_back(t);
        // The name can be missing, as in section 0, so columns can't be counted from the left. The
        // 16-digit address is found first and the rest is placed around it, with the type just
        // before it.
        std::size_t a = 0;
        while (a < w.size() && !is_hex_of_length(w[a], 16))
            ++a;
        // At least seven words must run from the address to the end: address, offset, size, entry
        // size, link, info and alignment.
        if (a == 0 || a + 7 > w.size())
            continue;
        ReadelfSection s;
        s.type = w[a - 1];
        s.address = number(w[a], 16);
        s.offset = number(w[a + 1], 16);
        s.size = number(w[a + 2], 16);
        s.entsize = number(w[a + 3], 16);
        // An eighth word means the flags are present. For ".text PROGBITS" followed by address,
        // offset, size, 00, AX, 0, 0, 16 there are 10 words and a is 2, so w[6], "AX", is taken.
        // Link, info and alignment are counted from the end because the optional flags shift them.
        s.flags = w.size() - a == 8 ? w[a + 4] : "";
        s.link = number(w[w.size() - 3], 10);
        s.info = number(w[w.size() - 2], 10);
        s.align = number(w[w.size() - 1], 10);
        rows.push_back(s);
    }
    return rows;
}

TEST(ElfExample, SectionHeadersMatchReadelf)
{
    if (!have_readelf())
        GTEST_SKIP() << "readelf is not installed";
    std::vector<ReadelfSection> rows = readelf_sections();
    ASSERT_FALSE(rows.empty());
    // Types that readelf shows under another name. Other types just lose their "SHT_" prefix, so
    // "SHT_PROGBITS" becomes "PROGBITS".
    const std::map<std::string, std::string> type_names = {
        {"SHT_GNU_versym", "VERSYM"}, {"SHT_GNU_verneed", "VERNEED"}, {"SHT_GNU_verdef", "VERDEF"},
    };
    const std::map<std::string, char> flag_letters = {
        {"SHF_WRITE", 'W'}, {"SHF_ALLOC", 'A'}, {"SHF_EXECINSTR", 'X'}, {"SHF_MERGE", 'M'},
        {"SHF_STRINGS", 'S'}, {"SHF_INFO_LINK", 'I'}, {"SHF_LINK_ORDER", 'L'},
        {"SHF_OS_NONCONFORMING", 'O'}, {"SHF_GROUP", 'G'}, {"SHF_TLS", 'T'},
        {"SHF_COMPRESSED", 'C'}, {"SHF_EXCLUDE", 'E'}, {"SHF_GNU_RETAIN", 'R'},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("section " + std::to_string(i));
        // The section table's offset is the 64-bit value at 0x28 of an ELF64 file header, and each
        // entry takes 64 bytes, so section 2 starts 128 bytes into the table.
        auto zj = printed_fields("elf64_shdr", "[n64 0x28] + " + std::to_string(i) + " * 64");
        const ReadelfSection& re = rows[i];
        std::string type = zj["sh_type"];
        auto renamed = type_names.find(type);
        type = renamed != type_names.end() ? renamed->second : type.substr(4);
        EXPECT_EQ(type, re.type);
        std::set<char> letters;
        // A section without flags prints "0", which is no flag name and would fail the lookup
        // below.
        if (zj["sh_flags"] != "0") {
            std::istringstream names(zj["sh_flags"]);
            for (std::string n; std::getline(names, n, '|');) {
                // Stops at an unlisted flag with its name in the message, before at() could throw
                // without it.
                ASSERT_TRUE(flag_letters.count(n)) << n;
                letters.insert(flag_letters.at(n));
            }
        }
        // Compared as sets because the two tools need not list flags in the same order.
        EXPECT_EQ(letters, std::set<char>(re.flags.begin(), re.flags.end()));
        EXPECT_EQ(number(zj["sh_addr"], 16), re.address);
        EXPECT_EQ(number(zj["sh_offset"], 16), re.offset);
        EXPECT_EQ(number(zj["sh_size"], 16), re.size);
        // Here the bases differ: an entry size of 24 is "24" from zj_dos32 but "18" from readelf,
        // which readelf_sections() has read as hexadecimal.
        EXPECT_EQ(number(zj["sh_entsize"], 10), re.entsize);
        EXPECT_EQ(number(zj["sh_link"], 10), re.link);
        EXPECT_EQ(number(zj["sh_info"], 10), re.info);
        EXPECT_EQ(number(zj["sh_addralign"], 10), re.align);
    }
}

struct ReadelfSegment {
    std::string type, flags;
    std::uint64_t offset, vaddr, paddr, filesz, memsz, align;
};

// The rows of the "Program Headers:" table of readelf -lW, in order.
std::vector<ReadelfSegment> readelf_segments()
{
    RunResult r = run_program({readelf_path(), "-lW", elf_file});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<ReadelfSegment> rows;
    std::istringstream lines(r.out);
    std::string line;
    bool in_table = false;
    while (std::getline(lines, line)) {
        if (line.find("Program Headers:") != std::string::npos) {
            in_table = true;
            continue;
        }
        if (!in_table)
            continue;
        // The blank line after the table ends it, which keeps out the section to segment mapping
        // that follows.
        if (line.empty())
            break;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string t; words >> t;)
            w.push_back(t);
        // Drops the column titles and the line naming the program interpreter, neither of which
        // has a hexadecimal number as its second word.
        if (w.size() < 8 || w[1].compare(0, 2, "0x") != 0)
            continue;
        ReadelfSegment s;
        s.type = w[0];
        s.offset = number(w[1], 16);
        s.vaddr = number(w[2], 16);
        s.paddr = number(w[3], 16);
        s.filesz = number(w[4], 16);
        s.memsz = number(w[5], 16);
        // readelf gives each flag a fixed position, so "R E" splits into two words. Everything
        // between the memory size and the alignment, which is the last word, is joined again to
        // "RE".
        for (std::size_t i = 6; i + 1 < w.size(); ++i)
            s.flags += w[i];
        s.align = number(w.back(), 16);
        rows.push_back(s);
    }
    return rows;
}

TEST(ElfExample, ProgramHeadersMatchReadelf)
{
    if (!have_readelf())
        GTEST_SKIP() << "readelf is not installed";
    std::vector<ReadelfSegment> rows = readelf_segments();
    ASSERT_FALSE(rows.empty());
    // readelf marks an executable segment with E, where section flags use X.
    const std::map<std::string, char> flag_letters = {{"PF_R", 'R'}, {"PF_W", 'W'}, {"PF_X", 'E'}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("program header " + std::to_string(i));
        // The program header table's offset is at 0x20 of the file header, and its entries take 56
        // bytes each.
        auto zj = printed_fields("elf64_phdr", "[n64 0x20] + " + std::to_string(i) + " * 56");
        const ReadelfSegment& re = rows[i];
        // Checked first because the next line cuts off exactly these three characters.
        ASSERT_EQ(zj["p_type"].compare(0, 3, "PT_"), 0) << zj["p_type"];
        EXPECT_EQ(zj["p_type"].substr(3), re.type);
        std::set<char> letters;
        std::istringstream names(zj["p_flags"]);
        for (std::string n; std::getline(names, n, '|');) {
            ASSERT_TRUE(flag_letters.count(n)) << n;
            letters.insert(flag_letters.at(n));
        }
        EXPECT_EQ(letters, std::set<char>(re.flags.begin(), re.flags.end()));
        EXPECT_EQ(number(zj["p_offset"], 16), re.offset);
        EXPECT_EQ(number(zj["p_vaddr"], 16), re.vaddr);
        EXPECT_EQ(number(zj["p_paddr"], 16), re.paddr);
        EXPECT_EQ(number(zj["p_filesz"], 16), re.filesz);
        EXPECT_EQ(number(zj["p_memsz"], 16), re.memsz);
        EXPECT_EQ(number(zj["p_align"], 16), re.align);
    }
}

}  // namespace

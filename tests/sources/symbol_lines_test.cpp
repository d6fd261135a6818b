#include "sources/symbol_lines.h"
#include "sources/symbol_table.h"

#include "tests/support/data_limit.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

struct ReadLine {
    std::string text;
    bool cut;
    std::string tail;
    bool operator==(const ReadLine&) const = default;
};

std::vector<ReadLine> read_lines(const std::string& contents)
{
    const std::string path = make_scratch_dir() + "/lines";
    write_file(path, contents);
    std::FILE* f = std::fopen(path.c_str(), "r");
    std::vector<ReadLine> lines;
    {
        SymbolLineReader reader(f);
        while (reader.next()) {
            EXPECT_EQ(reader.size(), std::string(reader.text()).size());
            lines.push_back({reader.text(), reader.cut(), reader.tail()});
        }
        EXPECT_FALSE(reader.failed());
    }
    std::fclose(f);
    return lines;
}

TEST(SymbolLines, LongLinesKeepTheirHeadAndTail)
{
    const std::size_t max = SYMBOL_LINE_MAX;
    auto run = [](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += char('a' + i % 26);
        return s;
    };
    const std::string huge = run(3 * SYMBOL_READ_BLOCK + 7);
    const std::string huge_tail = huge.substr(huge.size() - SYMBOL_LINE_TAIL);
    struct Case {
        std::string contents;
        std::vector<ReadLine> lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"a\r\n\nb", {{"a", false, ""}, {"", false, ""}, {"b", false, ""}}},
        {run(max - 1) + "\r\nnext\n", {{run(max - 1), false, ""}, {"next", false, ""}}},
        {run(max) + "\nnext\n", {{run(max), false, ""}, {"next", false, ""}}},
        // Only the CR lies past the head: nothing of the line is lost.
        {run(max) + "\r\nnext\n", {{run(max), false, ""}, {"next", false, ""}}},
        {run(max + 1) + "\nnext\n", {{run(max), true, run(max + 1).substr(max)}, {"next", false, ""}}},
        {huge + "\r\nnext", {{huge.substr(0, max), true, huge_tail}, {"next", false, ""}}},
        {std::string("first\n") + huge, {{"first", false, ""}, {huge.substr(0, max), true, huge_tail}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(read_lines(cases[i].contents) == cases[i].lines) << "case " << i;
}

class OverLongLines : public ::testing::Test {
protected:
    std::string dir = make_scratch_dir();
    static Number address_of(const SymbolTable& t, const std::string& name)
    {
        Number a = 0;
        EXPECT_TRUE(t.lookup_name(name.c_str(), &a)) << name.substr(0, 20);
        return a;
    }
};

TEST_F(OverLongLines, KeepTheirCutNameAndTheLinesAfterThem)
{
    const std::string long_name(4 * SYMBOL_LINE_MAX, 'n');
    std::string cxx_name = "ns::f<";
    while (cxx_name.size() < 3 * SYMBOL_LINE_MAX)
        cxx_name += "std::pair<int, long>, ";
    cxx_name += "int>(char) const";
    struct Case {
        const char* format;
        std::string line;
        std::string name;
        Number address;
    };
    const Case cases[] = {
        {"ksyms", std::string("1000 ") + long_name, long_name, 0x1000},
        {"arm", long_name + " 1000", long_name, 0},  // the address lies past the head
        {"aix_nm", cxx_name + " T 4096 16", cxx_name, 4096},
        {"aix_nm", std::string("short T 4096 16 ") + long_name, "short", 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string path = dir + "/syms";
        write_file(path, std::string("before 10\n") + c.line + "\nafter 20\n");
        SymbolTable t;
        ASSERT_TRUE(t.load(path.c_str(), c.format, 0));
        if (c.address) {
            EXPECT_EQ(address_of(t, c.name.substr(0, SYMBOL_NAME_MAX)), c.address);
        }
        for (int i = 0; i < t.size(); ++i)
            EXPECT_LE(std::string(t.record_by_name(i)->name()).size(), std::size_t(SYMBOL_NAME_MAX));
        if (std::string(c.format) == "arm") {
            EXPECT_EQ(address_of(t, "before"), Number(0x10));
            EXPECT_EQ(address_of(t, "after"), Number(0x20));
        }
    }
}

long peak_kilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST_F(OverLongLines, HoldNoMoreThanTheirHead)
{
    // A line of 256 MiB from a pipe: a reader that kept whole lines would
    // raise the peak by as much.
    const std::size_t line_bytes = std::size_t(256) << 20;
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const long before = peak_kilobytes();
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        out << "1000 ";
        const std::string chunk(1 << 20, 'x');
        for (std::size_t n = 0; n < line_bytes; n += chunk.size())
            out << chunk;
        out << "\n2000 after\n";
    });
    SymbolTable t;
    const bool ok = t.load(fifo.c_str(), "ksyms", 0);
    writer.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(address_of(t, std::string(SYMBOL_NAME_MAX, 'x')), Number(0x1000));
    EXPECT_EQ(address_of(t, "after"), Number(0x2000));
    EXPECT_LT(peak_kilobytes() - before, 64 * 1024);
}

// Loads the file in a child whose writable memory can grow by only extra
// bytes: 0 when the load failed, 1 when it claimed success although some
// of the want symbols are missing, 2 when it read them all.
int load_under_limit(const std::string& path, std::size_t extra, int want)
{
    const RunResult r = run_in_child([&](int) {
        limit_data_growth(extra);
        SymbolTable t;
        if (!t.load(path.c_str(), "arm", 0))
            return 0;
        return t.size() == want ? 2 : 1;
    });
    return r.status < 128 ? r.status : -1;
}

TEST_F(OverLongLines, MemoryRunningOutIsAFailureNotAShortTable)
{
    if (memory_is_sanitized)
        GTEST_SKIP() << "the sanitizer's allocator can't run under a memory limit";
    // A long line (which the arm form skips: its address is past the head)
    // before many symbols.
    std::string contents = std::string("first 10\n") + std::string(8 << 20, 'y') + " 20\n";
    const int many = 1000000;
    for (int i = 0; i < many; ++i) {
        const std::string n = std::to_string(i);
        contents.append("s").append(n).append(" ").append(n).append("\n");
    }
    const std::string path = dir + "/syms";
    write_file(path, contents);
    contents = std::string();
    // Whatever runs out (the line buffer, the records, the arrays, the sort
    // keys), the load says so; with room for all it reads all.
    bool any_failed = false;
    for (std::size_t extra = 64 << 10; extra <= (std::size_t(64) << 20); extra *= 4) {
        const int status = load_under_limit(path, extra, many + 1);
        EXPECT_TRUE(status == 0 || status == 2) << extra << " bytes: " << status;
        any_failed |= status == 0;
    }
    EXPECT_TRUE(any_failed);
    EXPECT_EQ(load_under_limit(path, std::size_t(1) << 30, many + 1), 2);
}

}  // namespace

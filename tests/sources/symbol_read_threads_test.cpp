#include "sources/symbol_line_batch.h"
#include "sources/symbol_table.h"

#include "tests/support/run_program.h"
#include "tests/support/xorshift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

// Symbol records come from large aligned blocks asked for without
// exceptions. This executable's own aligned allocation hands them out until
// a set number has been given, and refuses every one after that, as a
// process whose memory has run out would.
namespace {

// Negative: no limit.
std::atomic<long> record_blocks_left{-1};

void* aligned_or_null(std::size_t size, std::align_val_t align)
{
    const std::size_t a = static_cast<std::size_t>(align);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}

}  // namespace

void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    long left = record_blocks_left.load();
    while (left > 0 && !record_blocks_left.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0)
        return nullptr;
    return aligned_or_null(size, align);
}

void* operator new(std::size_t size, std::align_val_t align)
{
    if (void* p = aligned_or_null(size, align))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t& n) noexcept
{
    return operator new(size, align, n);
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

std::string hex(std::uint64_t v)
{
    char b[24];
    std::snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(v));
    return b;
}

std::string random_name(Xorshift& r)
{
    static const char* const pieces[] = {"sym_", "__", "kmem_", "llvm::", "f(int, char)", "<a, b>", "operator new",
                                         "\xe9", "x", "_R0123abcd", "_Rsmp_0123abcd", "_Rsmp_0123ABCD", "7"};
    std::string s;
    for (std::size_t n = 1 + r.below(6); n > 0; --n)
        s += pieces[r.below(std::size(pieces))];
    return s;
}

// One line of the format, or now and then one that is not: too few words,
// blanks and tabs, a CR before the newline, or a line longer than a line
// may be.
std::string random_line(const std::string& format, Xorshift& r)
{
    const std::string name = random_name(r), address = hex(r.next() >> r.below(64));
    std::string line;
    const std::size_t kind = r.below(5000);
    if (kind < 100)
        line = "";
    else if (kind < 200)
        line = name;
    else if (kind < 300)
        line = "\t" + address + "\t \t" + name + " extra words";
    else if (kind == 300)
        line = std::string(SYMBOL_LINE_MAX + r.below(3 * SYMBOL_LINE_TAIL), 'q') + " T 10 4";
    else {
        if (format == "arm")
            line = name + " " + address;
        else if (format == "aix_nm")
            line = name + " " + std::string(1, "TtDdBbAaUWR"[r.below(11)]) + " 0x" + address +
                   (r.below(2) ? " " + std::to_string(r.below(9)) : "");
        else
            line = address + " " + name;
    }
    if (r.below(10) == 0)
        line += "\r";
    return line + "\n";
}

using Symbols = std::vector<std::pair<std::string, Number>>;

Symbols symbols_of(const SymbolTable& t)
{
    Symbols v;
    for (int i = 0; i < t.size(); ++i)
        v.emplace_back(t.record_by_name(i)->name(), t.record_by_name(i)->address);
    std::sort(v.begin(), v.end());
    return v;
}

// A file large enough to be parsed by several threads gives the table that
// its pieces give when each is small enough for one thread.
TEST(SymbolReadThreads, AFileGivesWhatItsPiecesGive)
{
    const std::string dir = make_scratch_dir();
    Xorshift r(0x9e3779b97f4a7c15ULL);
    for (const std::string format : {"arm", "ksyms", "ksyms_Rsmp_", "aix_nm"}) {
        SCOPED_TRACE(format);
        std::string whole;
        std::vector<std::string> pieces(1);
        // Pieces for one thread each, and a whole for three.
        const std::size_t piece_max = std::size_t(SYMBOL_READ_BYTES_PER_THREAD) / 2;
        while (whole.size() < 3 * std::size_t(SYMBOL_READ_BYTES_PER_THREAD) + SYMBOL_BATCH_BYTES / 3) {
            const std::string line = random_line(format, r);
            whole += line;
            if (pieces.back().size() + line.size() > piece_max)
                pieces.emplace_back();
            pieces.back() += line;
        }
        write_file(dir + "/whole", whole);
        SymbolTable at_once, in_pieces;
        ASSERT_TRUE(at_once.load((dir + "/whole").c_str(), format.c_str(), 0x40));
        for (const std::string& piece : pieces) {
            write_file(dir + "/piece", piece);
            ASSERT_TRUE(in_pieces.load((dir + "/piece").c_str(), format.c_str(), 0x40));
        }
        ASSERT_GT(at_once.size(), 10000);
        EXPECT_EQ(symbols_of(at_once), symbols_of(in_pieces));
        for (int i = 1; i < at_once.size(); ++i) {
            ASSERT_LE(compare_symbol_names(at_once.record_by_name(i - 1), at_once.record_by_name(i)), 0);
            ASSERT_LE(compare_symbol_addresses(at_once.record_by_address(i - 1), at_once.record_by_address(i)), 0);
        }
    }
}

// A file that ends without a newline, or in the middle of a batch, loses
// no line; one made of lines that hold no symbol gives an empty table.
TEST(SymbolReadThreads, TheLastLinesOfALargeFile)
{
    const std::string dir = make_scratch_dir();
    std::string text;
    int lines = 0;
    while (text.size() < 3 * std::size_t(SYMBOL_READ_BYTES_PER_THREAD) + 7) {
        text += "s" + std::to_string(lines) + " " + hex(std::uint64_t(lines) * 16) + "\n";
        ++lines;
    }
    text += "last 1234";
    write_file(dir + "/syms", text);
    SymbolTable t;
    ASSERT_TRUE(t.load((dir + "/syms").c_str(), "arm", 0));
    EXPECT_EQ(t.size(), lines + 1);
    Number a = 0;
    EXPECT_TRUE(t.lookup_name("last", &a));
    EXPECT_EQ(a, Number(0x1234));
    EXPECT_TRUE(t.lookup_name(("s" + std::to_string(lines - 1)).c_str(), &a));
    EXPECT_EQ(a, Number(lines - 1) * 16);

    write_file(dir + "/none", std::string(std::size_t(SYMBOL_READ_BYTES_PER_THREAD) * 3, '\n'));
    SymbolTable empty;
    ASSERT_TRUE(empty.load((dir + "/none").c_str(), "ksyms", 0));
    EXPECT_EQ(empty.size(), 0);
}

// The plain answer: the first n symbols of the file, in any order.
Symbols sorted_prefix(const Symbols& in_file, std::size_t n)
{
    Symbols v(in_file.begin(), in_file.begin() + std::ptrdiff_t(n));
    std::sort(v.begin(), v.end());
    return v;
}

// When the memory for records runs out part-way through a file parsed by
// several threads, the table holds the symbols of the lines before the
// first one that could not be stored: a prefix of the file, and the same
// prefix however the threads met the refusal.
TEST(SymbolOutOfMemory, ALoadKeepsTheSymbolsBeforeTheFirstItCouldNotStore)
{
    const std::string dir = make_scratch_dir();
    Xorshift r(0x2545f4914f6cdd1dULL);
    // Names of many lengths, so that the threads' blocks fill at different
    // lines; enough for every thread there may be.
    Symbols in_file;
    std::string text;
    while (text.size() < std::size_t(SYMBOL_READ_THREADS_MAX + 1) * std::size_t(SYMBOL_READ_BYTES_PER_THREAD)) {
        std::string name = "s" + std::to_string(in_file.size()) + "_" + std::string(r.below(90), 'a' + char(r.below(26)));
        const Number address = Number(r.next() & 0xffffffffu);
        text += name + " " + hex(address) + "\n";
        in_file.emplace_back(std::move(name), address);
    }
    const std::string path = dir + "/syms";
    write_file(path, text);

    bool some_part_way = false;
    for (long blocks : {0L, 1L, 2L, 5L, 7L, 9L, 12L, 16L, 20L}) {
        SCOPED_TRACE(std::to_string(blocks) + " blocks");
        int first_size = -1;
        for (int round = 0; round < 3; ++round) {
            SymbolTable t;
            record_blocks_left = blocks;
            const bool ok = t.load(path.c_str(), "arm", 0);
            record_blocks_left = -1;
            ASSERT_LE(std::size_t(t.size()), in_file.size());
            EXPECT_EQ(ok, std::size_t(t.size()) == in_file.size());
            ASSERT_TRUE(symbols_of(t) == sorted_prefix(in_file, std::size_t(t.size())))
                << t.size() << " symbols that are not the first of the file, round " << round;
            if (first_size < 0)
                first_size = t.size();
            EXPECT_EQ(t.size(), first_size) << "round " << round;
            for (int i = 1; i < t.size(); ++i)
                ASSERT_LE(compare_symbol_addresses(t.record_by_address(i - 1), t.record_by_address(i)), 0);
            some_part_way |= t.size() > 0 && std::size_t(t.size()) < in_file.size();
        }
    }
    EXPECT_TRUE(some_part_way);
}

}  // namespace

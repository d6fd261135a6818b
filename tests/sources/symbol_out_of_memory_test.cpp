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

using Symbols = std::vector<std::pair<std::string, Number>>;

Symbols sorted_symbols_of(const SymbolTable& t)
{
    Symbols v;
    for (int i = 0; i < t.size(); ++i)
        v.emplace_back(t.record_by_name(i)->name(), t.record_by_name(i)->address);
    std::sort(v.begin(), v.end());
    return v;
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
        char hex[24];
        std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(address));
        text += name + " " + hex + "\n";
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
            ASSERT_TRUE(sorted_symbols_of(t) == sorted_prefix(in_file, std::size_t(t.size())))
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

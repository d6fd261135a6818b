#include "sources/symbol_sort.h"

#include "tests/support/xorshift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Kinds of name sets that have broken fast name sorts: few distinct names,
// long shared prefixes (also as long as a whole name may be), names that
// begin other names, differences at and around every word boundary, and
// bytes above 0x7f that must count as unsigned.
enum class Names { few_distinct, shared_prefix, full_length, prefixes_of_each_other, high_bytes, kernel_like };

std::string make_name(Names kind, Xorshift& r)
{
    static const char* const pieces[] = {"__", "pfx_", "do_sys_", "kmem_cache_", "alloc", ".cold", ".isra.0", "_"};
    switch (kind) {
    case Names::few_distinct:
        return std::string("s") + std::to_string(r.below(40));
    case Names::shared_prefix:
        return std::string("driver_subsystem_component_function_") + std::to_string(r.below(100000));
    case Names::full_length: {
        // Up to the longest name a record holds, differing in the last bytes.
        std::string s(SYMBOL_NAME_MAX - r.below(12), 'p');
        s[s.size() - 1 - r.below(4)] = char('a' + r.below(3));
        return s;
    }
    case Names::prefixes_of_each_other:
        return std::string(r.below(40), 'a') + (r.below(2) ? "" : std::string(r.below(20), 'b'));
    case Names::high_bytes: {
        std::string s(r.below(24), 'x');
        for (char& c : s)
            c = char(r.below(4) ? 0x40 + r.below(3) : 0x7e + r.below(4));
        return s;
    }
    case Names::kernel_like: {
        std::string s;
        for (std::size_t n = 1 + r.below(5); n > 0; --n)
            s += pieces[r.below(std::size(pieces))];
        return s;
    }
    }
    return "";
}

std::vector<std::string> names_of(SymbolRecord* const* records, std::size_t n)
{
    std::vector<std::string> v;
    for (std::size_t i = 0; i < n; ++i)
        v.emplace_back(records[i]->name());
    return v;
}

std::vector<Number> addresses_of(SymbolRecord* const* records, std::size_t n)
{
    std::vector<Number> v;
    for (std::size_t i = 0; i < n; ++i)
        v.push_back(records[i]->address);
    return v;
}

// Records made as a table makes them, in the order they were made.
struct Records {
    SymbolRecords store;
    std::vector<SymbolRecord*> list;
    void emplace_back(const char* name, Number address)
    {
        SymbolRecord* r = store.add(name, std::strlen(name), address);
        ASSERT_NE(r, nullptr);
        list.push_back(r);
    }
    void reserve(std::size_t n) { list.reserve(n); }
};

// The plain answer: names and addresses as strings and numbers, put in
// order by a stable sort of their own.
std::vector<std::string> names_in_order(const Records& records)
{
    std::vector<std::string> v;
    for (const SymbolRecord* r : records.list)
        v.emplace_back(r->name());
    std::stable_sort(v.begin(), v.end());
    return v;
}

std::vector<Number> addresses_in_order(const Records& records)
{
    std::vector<Number> v;
    for (const SymbolRecord* r : records.list)
        v.push_back(r->address);
    std::stable_sort(v.begin(), v.end());
    return v;
}

// Every record of records is in sorted once.
void expect_each_record_once(const Records& records, std::vector<SymbolRecord*> sorted)
{
    std::vector<SymbolRecord*> all = records.list;
    std::sort(all.begin(), all.end());
    std::sort(sorted.begin(), sorted.end());
    ASSERT_TRUE(sorted == all);
}

// Sorts records both ways with the fast sort, as a load sorts them, with a
// plain comparison sort and as strings; equal names or addresses may end in
// any order, so the sequences of names and of addresses are compared, and
// every record must still be there.
void expect_sorts_agree(const Records& records, int threads)
{
    std::vector<SymbolRecord*> names = records.list, addresses = records.list;
    sort_symbols(names.data(), addresses.data(), names.size(), threads);

    std::vector<SymbolRecord*> slow = records.list;
    std::sort(slow.begin(), slow.end(), [](auto* a, auto* b) { return compare_symbol_names(a, b) < 0; });
    ASSERT_EQ(names_of(names.data(), names.size()), names_of(slow.data(), slow.size()));
    ASSERT_EQ(names_of(names.data(), names.size()), names_in_order(records));
    expect_each_record_once(records, names);

    std::sort(slow.begin(), slow.end(), [](auto* a, auto* b) { return compare_symbol_addresses(a, b) < 0; });
    ASSERT_EQ(addresses_of(addresses.data(), addresses.size()), addresses_of(slow.data(), slow.size()));
    ASSERT_EQ(addresses_of(addresses.data(), addresses.size()), addresses_in_order(records));
    expect_each_record_once(records, addresses);
}

TEST(SymbolSort, AgreesWithAComparisonSortOnRandomTables)
{
    struct Case {
        Names kind;
        std::size_t max_count;
    };
    // Small tables in many rounds, and tables big enough to be shared out
    // among threads in a few.
    const Case cases[] = {
        {Names::few_distinct, 200},           {Names::shared_prefix, 200},
        {Names::full_length, 200},            {Names::prefixes_of_each_other, 200},
        {Names::high_bytes, 200},             {Names::kernel_like, 200},
        {Names::few_distinct, 2 * SYMBOL_SORT_PARALLEL_MIN},
        {Names::shared_prefix, 2 * SYMBOL_SORT_PARALLEL_MIN},
        {Names::full_length, 2 * SYMBOL_SORT_PARALLEL_MIN},
        {Names::kernel_like, 2 * SYMBOL_SORT_PARALLEL_MIN},
        {Names::high_bytes, 2 * SYMBOL_SORT_PARALLEL_MIN},
    };
    Xorshift r(88172645463325252ULL);
    for (const Case& c : cases) {
        const int rounds = c.max_count > SYMBOL_SORT_PARALLEL_MIN ? 1 : 40;
        for (int round = 0; round < rounds; ++round) {
            const std::size_t n = c.max_count > SYMBOL_SORT_PARALLEL_MIN
                                      ? SYMBOL_SORT_PARALLEL_MIN + r.below(c.max_count - SYMBOL_SORT_PARALLEL_MIN)
                                      : r.below(c.max_count);
            Records records;
            records.reserve(n);
            // Few distinct addresses, so that many are shared.
            const std::size_t addresses = 1 + r.below(round % 2 ? 50 : 1000000);
            for (std::size_t i = 0; i < n; ++i)
                records.emplace_back(make_name(c.kind, r).c_str(), Number(r.below(addresses) * 16));
            for (int threads : {1, 3, SYMBOL_SORT_THREADS_MAX}) {
                SCOPED_TRACE(std::string("kind ") + std::to_string(int(c.kind)) + ", " + std::to_string(n) + " names, " +
                             std::to_string(threads) + " threads");
                expect_sorts_agree(records, threads);
            }
        }
    }
}

TEST(SymbolSort, NamesAllEqualOrAllSharingTheirWholeLength)
{
    for (const std::string& name : {std::string("same"), std::string(SYMBOL_NAME_MAX, 'q'), std::string()}) {
        Records records;
        for (std::size_t i = 0; i < SYMBOL_SORT_PARALLEL_MIN + 5; ++i)
            records.emplace_back(name.c_str(), Number(i % 7));
        // One name that differs only in its last byte, at the end.
        if (!name.empty()) {
            std::string last = name;
            last.back() = char(last.back() - 1);
            records.emplace_back(last.c_str(), Number(3));
        }
        expect_sorts_agree(records, SYMBOL_SORT_THREADS_MAX);
    }
}

}  // namespace

#include "sources/symbol_sort.h"

#include "sources/symbol_threads.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

// A record with eight of its name's bytes (or its address) as one word that
// compares as they do, so most comparisons stay in the key array instead of
// reaching into a million scattered records.
struct SortKey {
    std::uint64_t word;
    SymbolRecord* record;
};

constexpr std::size_t word_bytes = SymbolRecord::name_word;
// Runs shorter than this are finished by comparing whole names.
constexpr std::size_t small_run = 32;
// Buckets per thread, so that a thread that ends early takes another.
constexpr int buckets_per_thread = 4;
// Words sampled per bucket to choose the bucket bounds.
constexpr std::size_t samples_per_bucket = 64;

// Name bytes depth..depth+7, most significant first. The zeros after a
// name's end make a name sort before the longer names it begins. A record's
// zeros reach the end of the word its NUL is in, so any depth that is a
// multiple of the word and at most the name's length stays inside it.
std::uint64_t name_word(const SymbolRecord* r, std::size_t depth)
{
    std::uint64_t w;
    std::memcpy(&w, r->name() + depth, word_bytes);
    if constexpr (std::endian::native == std::endian::little)
        w = __builtin_bswap64(w);
    return w;
}

// Whether the name ends within the word, so that equal words mean equal names.
bool ends_name(std::uint64_t word) { return (word & 0xff) == 0; }

void load_words(SortKey* k, std::size_t n, std::size_t depth)
{
    for (std::size_t i = 0; i < n; ++i)
        k[i].word = name_word(k[i].record, depth);
}

bool word_less(const SortKey& a, const SortKey& b) { return a.word < b.word; }

// Sorts keys whose names agree in their first depth bytes and whose words
// hold the bytes from depth on: by word, then each run of equal words that
// does not end its names by the next eight bytes.
void sort_run(SortKey* k, std::size_t n, std::size_t depth)
{
    for (;;) {
        if (n < small_run) {
            std::sort(k, k + n, [depth](const SortKey& a, const SortKey& b) {
                if (a.word != b.word)
                    return a.word < b.word;
                return !ends_name(a.word) &&
                       std::strcmp(a.record->name() + depth + word_bytes, b.record->name() + depth + word_bytes) < 0;
            });
            return;
        }
        // Names that share a long prefix: skip it a word at a time.
        std::size_t i = 1;
        while (i < n && k[i].word == k[0].word)
            ++i;
        if (i < n)
            break;
        if (ends_name(k[0].word))
            return;
        depth += word_bytes;
        load_words(k, n, depth);
    }
    std::sort(k, k + n, word_less);
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && k[j].word == k[i].word)
            ++j;
        if (j - i > 1 && !ends_name(k[i].word)) {
            load_words(k + i, j - i, depth + word_bytes);
            sort_run(k + i, j - i, depth + word_bytes);
        }
        i = j;
    }
}

// The arrays a sort works in, made once for both orders: a key for every
// record and, when threads share the work, its bucket. A million records
// take 17 MB while sorting.
struct SortScratch {
    SortScratch(std::size_t n, bool parallel)
        : keys(new (std::nothrow) SortKey[n]), bucket_of(parallel ? new (std::nothrow) std::uint8_t[n] : nullptr)
    {
    }
    bool ready(bool parallel) const { return keys && (!parallel || bucket_of); }
    std::unique_ptr<SortKey[]> keys;
    std::unique_ptr<std::uint8_t[]> bucket_of;
};

// Puts key_of(0..n) into out[0..n) grouped in buckets of ascending word
// ranges, equal words always in one bucket, then has the pool sort the
// buckets with sort_bucket(keys, count). The keys are made twice, once to
// count the buckets and once to place them, so that no second array of
// them is needed. False when memory runs out.
template <class KeyOf, class SortBucket>
bool sort_in_buckets(std::size_t n, SymbolThreads& pool, const KeyOf& key_of, SortScratch& scratch,
                     const SortBucket& sort_bucket)
{
    const int threads = pool.size();
    SortKey* const out = scratch.keys.get();
    std::uint8_t* const bucket_of = scratch.bucket_of.get();
    const int buckets = threads * buckets_per_thread;
    const std::size_t sample_count = samples_per_bucket * std::size_t(buckets);
    std::unique_ptr<std::uint64_t[]> sample(new (std::nothrow) std::uint64_t[sample_count]);
    std::unique_ptr<std::size_t[]> counts(new (std::nothrow) std::size_t[std::size_t(threads) * buckets]);
    static_assert(SYMBOL_SORT_THREADS_MAX * buckets_per_thread <= 256, "bucket numbers are bytes");
    if (!sample || !counts)
        return false;
    for (std::size_t i = 0; i < sample_count; ++i)
        sample[i] = key_of(i * n / sample_count).word;
    std::sort(sample.get(), sample.get() + sample_count);
    std::uint64_t bounds[SYMBOL_SORT_THREADS_MAX * buckets_per_thread];
    for (int b = 0; b + 1 < buckets; ++b)
        bounds[b] = sample[std::size_t(b + 1) * samples_per_bucket];
    std::fill(counts.get(), counts.get() + std::size_t(threads) * buckets, 0);

    pool.run([&](int t) {
        std::size_t* count = counts.get() + std::size_t(t) * buckets;
        for (std::size_t i = share(n, threads, t); i < share(n, threads, t + 1); ++i) {
            const int b = int(std::upper_bound(bounds, bounds + buckets - 1, key_of(i).word) - bounds);
            bucket_of[i] = std::uint8_t(b);
            ++count[b];
        }
    });
    // counts become each thread's first place in each bucket.
    std::vector<std::size_t> starts;
    try {
        starts.resize(std::size_t(buckets) + 1);
    } catch (...) {
        return false;
    }
    std::size_t at = 0;
    for (int b = 0; b < buckets; ++b) {
        starts[std::size_t(b)] = at;
        for (int t = 0; t < threads; ++t) {
            std::size_t& c = counts[std::size_t(t) * buckets + b];
            const std::size_t here = c;
            c = at;
            at += here;
        }
    }
    starts[std::size_t(buckets)] = n;
    pool.run([&](int t) {
        std::size_t* place = counts.get() + std::size_t(t) * buckets;
        for (std::size_t i = share(n, threads, t); i < share(n, threads, t + 1); ++i)
            out[place[bucket_of[i]]++] = key_of(i);
    });
    std::atomic<int> next_bucket{0};
    pool.run([&](int) {
        for (int b; (b = next_bucket.fetch_add(1)) < buckets;)
            sort_bucket(out + starts[std::size_t(b)], starts[std::size_t(b) + 1] - starts[std::size_t(b)]);
    });
    return true;
}

int threads_for(std::size_t n, int threads)
{
    return n < SYMBOL_SORT_PARALLEL_MIN ? 1 : std::clamp(threads, 1, SYMBOL_SORT_THREADS_MAX);
}

// Whether every name has the same word at depth as the first.
bool all_share_word(SymbolRecord* const* records, std::size_t n, SymbolThreads& pool, std::size_t depth)
{
    const int threads = pool.size();
    const std::uint64_t first = name_word(records[0], depth);
    std::atomic<bool> differ{false};
    pool.run([&](int t) {
        constexpr std::size_t stride = 4096;
        for (std::size_t i = share(n, threads, t), end = share(n, threads, t + 1); i < end && !differ; i += stride)
            for (std::size_t j = i; j < std::min(end, i + stride); ++j)
                if (name_word(records[j], depth) != first) {
                    differ = true;
                    break;
                }
    });
    return !differ;
}

void sort_by_name(SymbolRecord** records, std::size_t n, SymbolThreads& pool, SortScratch& scratch)
{
    SortKey* const k = scratch.keys.get();
    if (pool.size() == 1) {
        for (std::size_t i = 0; i < n; ++i)
            k[i] = {name_word(records[i], 0), records[i]};
        sort_run(k, n, 0);
    } else {
        // A prefix all the names share is skipped before they are shared
        // out, or the threads would find all of them in one bucket.
        std::size_t depth = 0;
        while (all_share_word(records, n, pool, depth)) {
            if (ends_name(name_word(records[0], depth)))
                return;
            depth += word_bytes;
        }
        const auto key_of = [records, depth](std::size_t i) {
            return SortKey{name_word(records[i], depth), records[i]};
        };
        const auto sort_bucket = [depth](SortKey* b, std::size_t count) { sort_run(b, count, depth); };
        if (!sort_in_buckets(n, pool, key_of, scratch, sort_bucket)) {
            for (std::size_t i = 0; i < n; ++i)
                k[i] = key_of(i);
            sort_run(k, n, depth);
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        records[i] = k[i].record;
}

void sort_by_address(SymbolRecord** records, std::size_t n, SymbolThreads& pool, SortScratch& scratch)
{
    SortKey* const k = scratch.keys.get();
    const auto key_of = [records](std::size_t i) { return SortKey{std::uint64_t(records[i]->address), records[i]}; };
    const auto sort_bucket = [](SortKey* b, std::size_t count) { std::sort(b, b + count, word_less); };
    if (pool.size() == 1 || !sort_in_buckets(n, pool, key_of, scratch, sort_bucket)) {
        for (std::size_t i = 0; i < n; ++i)
            k[i] = key_of(i);
        sort_bucket(k, n);
    }
    for (std::size_t i = 0; i < n; ++i)
        records[i] = k[i].record;
}

void compare_sort_by_name(SymbolRecord** records, std::size_t n)
{
    std::sort(records, records + n,
              [](const SymbolRecord* x, const SymbolRecord* y) { return compare_symbol_names(x, y) < 0; });
}

void compare_sort_by_address(SymbolRecord** records, std::size_t n)
{
    std::sort(records, records + n,
              [](const SymbolRecord* x, const SymbolRecord* y) { return compare_symbol_addresses(x, y) < 0; });
}

}  // namespace

int symbol_sort_threads()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(std::min<unsigned>(n, SYMBOL_SORT_THREADS_MAX));
}

void sort_symbols(SymbolRecord** by_name, SymbolRecord** by_address, std::size_t n, int threads)
{
    if (n < 2)
        return;
    // One after the other, each with every thread, so that one set of keys
    // serves both orders.
    SymbolThreads pool(threads_for(n, threads));
    const bool parallel = pool.size() > 1;
    SortScratch scratch(n, parallel);
    if (scratch.ready(parallel)) {
        sort_by_name(by_name, n, pool, scratch);
        sort_by_address(by_address, n, pool, scratch);
    } else {
        compare_sort_by_name(by_name, n);
        compare_sort_by_address(by_address, n);
    }
}

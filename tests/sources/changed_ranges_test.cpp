#include "sources/changed_ranges.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/data_limit.h"
#include "tests/support/run_program.h"

namespace {

using Ranges = std::vector<ChangedRanges::Range>;

Ranges runs_of(const ChangedRanges& changes)
{
    Ranges out;
    changes.each_run([&](SectionOffset start, SectionOffset end) {
        out.push_back({start, end});
        return true;
    });
    return out;
}

std::string dump(const Ranges& ranges)
{
    std::string s;
    for (const auto& r : ranges)
        s += "[" + std::to_string(r.start) + "," + std::to_string(r.end) + ")";
    return s;
}

// The plain answer: every changed offset, its runs read off in order.
Ranges ranges_of(const std::set<SectionOffset>& offsets)
{
    Ranges out;
    // The set rises without duplicates, so an offset either extends the last run or opens a new
    // one: 1, 2, 4 give [1,3)[4,5).
    for (SectionOffset o : offsets) {
        if (!out.empty() && out.back().end == o)
            ++out.back().end;
        else
            out.push_back({o, o + 1});
    }
    return out;
}

TEST(ChangedRanges, RunsJoinAndGapsFill)
{
    struct Case {
        std::vector<SectionOffset> offsets;
        const char* ranges;
    };
    const Case cases[] = {
        {{}, ""},
        {{5}, "[5,6)"},
        {{5, 5, 5}, "[5,6)"},
        {{1, 2, 3, 4}, "[1,5)"},
        {{4, 3, 2, 1}, "[1,5)"},
        {{1, 3}, "[1,2)[3,4)"},
        {{1, 3, 2}, "[1,4)"},
        {{10, 0, 20, 11, 19, 9}, "[0,1)[9,12)[19,21)"},
        {{0, 0xEFFFFFFE}, "[0,1)[4026531838,4026531839)"},
    };
    for (const Case& c : cases) {
        ChangedRanges changes;
        for (SectionOffset o : c.offsets)
            changes.add(o);
        EXPECT_EQ(dump(runs_of(changes)), c.ranges);
        EXPECT_EQ(changes.empty(), c.offsets.empty());
    }
}

// Against the plain answer on random changes, in runs and scattered, as
// edits, pastes and fills make them.
TEST(ChangedRanges, AgreeWithEveryChangedOffset)
{
    std::mt19937 random(19);
    for (int round = 0; round < 300; ++round) {
        ChangedRanges changes;
        std::set<SectionOffset> offsets;
        const SectionOffset span = SectionOffset(16 + random() % 4000);
        const int writes = int(random() % 400);
        for (int i = 0; i < writes; ++i) {
            SectionOffset o = SectionOffset(random() % span);
            const int run = random() % 4 == 0 ? int(random() % 40) : 1;
            for (int k = 0; k < run && o < span; ++k, ++o) {
                changes.add(o);
                offsets.insert(o);
            }
        }
        ASSERT_EQ(dump(runs_of(changes)), dump(ranges_of(offsets))) << "round " << round;
        changes.clear();
        EXPECT_TRUE(changes.empty());
        changes.add(3);
        EXPECT_EQ(dump(runs_of(changes)), "[3,4)");
    }
}

// Past the limit the set becomes a map and still holds exactly the changed
// bytes: a save writes no byte between them, wherever the changes fall.
TEST(ChangedRanges, PastTheLimitEveryChangedByteAndNoOtherIsKept)
{
    const SectionOffset size = SectionOffset(CHANGED_RANGES_MAX * 10 + 300u * 1024 * 1024);
    struct Case {
        const char* name;
        std::vector<std::pair<SectionOffset, SectionOffset>> runs;  // [start, end) added before the scatter
    };
    const Case cases[] = {
        {"one-byte ranges", {}},
        {"with long runs", {{3, 1000}, {64 * 20, 64 * 40}, {size - 200, size}}},
        {"a run across word ends", {{63, 129}}},
    };
    for (const Case& c : cases) {
        ChangedRanges changes;
        changes.set_size(size);
        std::set<SectionOffset> offsets;
        auto add = [&](SectionOffset o) {
            changes.add(o);
            offsets.insert(o);
        };
        for (const auto& [start, end] : c.runs)
            for (SectionOffset o = start; o < end; ++o)
                add(o);
        // Even offsets past the runs, enough to pass the limit.
        for (std::size_t i = 0; i < CHANGED_RANGES_MAX + 10; ++i)
            add(SectionOffset(200000 + i * 2));
        std::mt19937 random(20);
        for (int i = 0; i < 5000; ++i)
            add(SectionOffset(random() % (CHANGED_RANGES_MAX * 10)));
        // Far past every change, and the last byte.
        add(size - 1 - 200 * 1024 * 1024);
        add(size - 1);
        ASSERT_EQ(dump(runs_of(changes)), dump(ranges_of(offsets))) << c.name;
        // A save ends the map; the ranges serve again.
        changes.clear();
        EXPECT_TRUE(changes.empty());
        changes.add(7);
        EXPECT_EQ(dump(runs_of(changes)), "[7,8)") << c.name;
    }
}

// The point of the map: past the limit, scattered changes take an eighth
// of the section and no more. Kept as ranges, a change to every other byte
// here would take 256 MiB.
TEST(ChangedRanges, PastTheLimitScatteredChangesTakeAnEighthOfTheSection)
{
    if (memory_is_sanitized)
        GTEST_SKIP() << "the sanitizer's allocator can't run under a memory limit";
    const std::size_t size = std::size_t(64) << 20;
    const RunResult r = run_in_child([&](int) {
        ChangedRanges changes;
        changes.set_size(size);
        limit_data_growth(size / 8 + (std::size_t(16) << 20));
        for (std::size_t o = 0; o < size; o += 2)
            changes.add(SectionOffset(o));
        std::size_t next = 0;
        const bool exact = changes.each_run([&](SectionOffset start, SectionOffset end) {
            const bool expected = start == next && end == start + 1;
            next += 2;
            return expected;
        });
        return exact && next == size ? 0 : 1;
    });
    EXPECT_EQ(r.status, 0) << r.err;
}

// When the memory for the map is refused, the changes stay ranges, exact as
// ever, however many there are.
TEST(ChangedRanges, WithoutRoomForAMapTheRangesGoOnGrowing)
{
    if (memory_is_sanitized)
        GTEST_SKIP() << "the sanitizer's allocator can't run under a memory limit";
    // The largest section, whose map would take 480 MiB.
    const std::size_t size = 0xF0000000u - 1;
    const RunResult r = run_in_child([&](int report) {
        ChangedRanges changes;
        changes.set_size(size);
        std::set<SectionOffset> offsets;
        limit_data_growth(std::size_t(64) << 20);
        if (void* map = std::calloc(size / 64 + 1, 8)) {
            std::free(map);
            const std::string why = "the map's memory was not refused";
            (void)!write(report, why.data(), why.size());
            return 2;
        }
        std::mt19937 random(21);
        for (std::size_t i = 0; i < CHANGED_RANGES_MAX + 1000; ++i) {
            const SectionOffset o = SectionOffset(random() % size);
            changes.add(o);
            offsets.insert(o);
        }
        for (SectionOffset o = 1000; o < 3000; ++o) {
            changes.add(o);
            offsets.insert(o);
        }
        return dump(runs_of(changes)) == dump(ranges_of(offsets)) ? 0 : 1;
    });
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace

/*
 * Tests that changed offsets, added one at a time in any order, come back as half-open ranges in
 * rising order, with touching ones joined. Fixed cases pin down the joins; then random changes are
 * recorded twice, in ChangedRanges and in a plain std::set that ranges_of turns into the expected
 * ranges. The last test goes past CHANGED_RANGES_MAX, where ranges may take in unchanged offsets,
 * so it checks coverage, order and count instead of equality.
 */
#include "sources/changed_ranges.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Ranges = std::vector<ChangedRanges::Range>;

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

bool well_formed(const Ranges& ranges)
{
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (ranges[i].start >= ranges[i].end)
            return false;
        if (i > 0 && ranges[i - 1].end >= ranges[i].start)  // overlapping or adjacent
            return false;
    }
    return true;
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
        EXPECT_EQ(dump(changes.ranges()), c.ranges);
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
        // Equality holds only while the limit is not passed: at most 399 writes leave at most 399
        // separate runs.
        ASSERT_EQ(dump(changes.ranges()), dump(ranges_of(offsets))) << "round " << round;
        // A cleared set must work like a new one, with no earlier range left in the dump.
        changes.clear();
        EXPECT_TRUE(changes.empty());
        changes.add(3);
        EXPECT_EQ(dump(changes.ranges()), "[3,4)");
    }
}

// Past the limit every changed byte is still covered and the set stays
// within it.
TEST(ChangedRanges, ScatteredChangesPastTheLimitWidenRanges)
{
    ChangedRanges changes;
    std::set<SectionOffset> offsets;
    // Offsets 10 apart never touch, so each keeps a range of its own and the set is exactly full.
    for (std::size_t i = 0; i < CHANGED_RANGES_MAX; ++i) {
        const SectionOffset o = SectionOffset(i * 10);
        changes.add(o);
        offsets.insert(o);
    }
    ASSERT_EQ(changes.ranges().size(), CHANGED_RANGES_MAX);
    std::mt19937 random(20);
    const SectionOffset span = SectionOffset(CHANGED_RANGES_MAX * 10 + 1000);
    for (int i = 0; i < 5000; ++i) {
        const SectionOffset o = SectionOffset(random() % span);
        changes.add(o);
        offsets.insert(o);
    }
    const Ranges& ranges = changes.ranges();
    EXPECT_LE(ranges.size(), CHANGED_RANGES_MAX);
    EXPECT_TRUE(well_formed(ranges));
    std::size_t r = 0;
    for (SectionOffset o : offsets) {
        // Offsets and ranges both rise, so r never goes back. An end is not covered: offset 20
        // moves past [10,20).
        while (r < ranges.size() && ranges[r].end <= o)
            ++r;
        ASSERT_TRUE(r < ranges.size() && ranges[r].start <= o) << o << " is not covered";
    }
    // A byte past every range: at the limit the last range, the nearest,
    // grows to take it.
    const std::size_t count = changes.ranges().size();
    const SectionOffset last_start = changes.ranges().back().start;
    changes.add(span + 5);
    EXPECT_EQ(changes.ranges().back().end, span + 6);
    // The random changes may have joined ranges and left room, and then the new byte may get a
    // range of its own.
    if (count == CHANGED_RANGES_MAX) {
        EXPECT_EQ(changes.ranges().size(), count);
        EXPECT_EQ(changes.ranges().back().start, last_start);
    }
}

}  // namespace

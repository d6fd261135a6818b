/*
 * Places a changed byte that the inline add could not absorb, using a binary search over the
 * sorted ranges. One call finds the byte covered, grows or merges its neighbours, inserts a
 * one-byte range, or at the cap stretches a neighbour. Each way out leaves last at the range
 * holding the byte, so a following write can skip the search.
 */
#include "sources/changed_ranges.h"

#include <algorithm>

void ChangedRanges::add_slow(SectionOffset offset)
{
    // The first range that starts after offset, and the one before it.
    const auto after = std::upper_bound(ranges_.begin(), ranges_.end(), offset,
                                        [](SectionOffset o, const Range& r) { return o < r.start; });
    std::size_t next = std::size_t(after - ranges_.begin());
    const bool has_prev = next > 0;
    const bool has_next = next < ranges_.size();
    if (has_prev && offset < ranges_[next - 1].end) {
        last = next - 1;
        return;
    }
    // With [2,5) and [6,9), offset 5 passes both tests and the two become [2,9); growing just one
    // would leave adjacent ranges.
    const bool joins_prev = has_prev && ranges_[next - 1].end == offset;
    const bool joins_next = has_next && ranges_[next].start == offset + 1;
    if (joins_prev && joins_next) {
        ranges_[next - 1].end = ranges_[next].end;
        ranges_.erase(ranges_.begin() + std::ptrdiff_t(next));
        last = next - 1;
    } else if (joins_prev) {
        ++ranges_[next - 1].end;
        last = next - 1;
    } else if (joins_next) {
        ranges_[next].start = offset;
        last = next;
    } else if (ranges_.size() < CHANGED_RANGES_MAX) {
        ranges_.insert(ranges_.begin() + std::ptrdiff_t(next), Range{offset, offset + 1});
        last = next;
    } else {
        // Full: the nearer neighbour grows to take the byte. Neither joins
        // the other afterwards, as neither was adjacent to offset.
        const SectionOffset gap_prev = has_prev ? offset - ranges_[next - 1].end : ~SectionOffset(0);
        const SectionOffset gap_next = has_next ? ranges_[next].start - offset - 1 : ~SectionOffset(0);
        // For offset 14 between [0,10) and [20,30) the gaps are 4 and 5, so the first becomes
        // [0,15). A tie goes to the earlier range.
        if (has_prev && gap_prev <= gap_next) {
            ranges_[next - 1].end = offset + 1;
            last = next - 1;
        } else {
            ranges_[next].start = offset;
            last = next;
        }
    }
}

#include "sources/changed_ranges.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

ChangedRanges::~ChangedRanges()
{
    std::free(map);
}

void ChangedRanges::clear()
{
    ranges_.clear();
    ranges_.shrink_to_fit();
    last = 0;
    std::free(map);
    map = nullptr;
}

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
    } else if (ranges_.size() >= CHANGED_RANGES_MAX && offset < byte_count && make_map()) {
        add(offset);
    } else {
        // Without memory for a map the ranges go on growing: slower, but
        // still only the changed bytes are written.
        ranges_.insert(ranges_.begin() + std::ptrdiff_t(next), Range{offset, offset + 1});
        last = next;
    }
}

bool ChangedRanges::make_map()
{
    if (ranges_.back().end > byte_count)
        return false;
    // Zeroed pages come from the system untouched, so only the parts of
    // the map that are written take memory.
    const std::size_t words = byte_count / MAP_WORD_BITS + 1;
    map = static_cast<MapWord*>(std::calloc(words, sizeof(MapWord)));
    if (!map)
        return false;
    for (const Range& r : ranges_) {
        std::size_t at = r.start;
        for (; at < r.end && at % MAP_WORD_BITS != 0; ++at)
            map[at / MAP_WORD_BITS] |= MapWord(1) << (at % MAP_WORD_BITS);
        for (; at + MAP_WORD_BITS <= r.end; at += MAP_WORD_BITS)
            map[at / MAP_WORD_BITS] = ~MapWord(0);
        for (; at < r.end; ++at)
            map[at / MAP_WORD_BITS] |= MapWord(1) << (at % MAP_WORD_BITS);
    }
    ranges_.clear();
    ranges_.shrink_to_fit();
    last = 0;
    return true;
}

bool ChangedRanges::next_mapped_run(std::size_t from, Range* out) const
{
    const std::size_t words = byte_count / MAP_WORD_BITS + 1;
    std::size_t i = from / MAP_WORD_BITS;
    if (i >= words)
        return false;
    // The first set bit at or after from, then the first clear one after it;
    // the bits past the section's end are never set.
    MapWord w = map[i] & (~MapWord(0) << (from % MAP_WORD_BITS));
    while (w == 0) {
        if (++i == words)
            return false;
        w = map[i];
    }
    const std::size_t start = i * MAP_WORD_BITS + std::size_t(std::countr_zero(w));
    w = ~map[i] & (~MapWord(0) << (start % MAP_WORD_BITS));
    while (w == 0) {
        if (++i == words)
            break;
        w = ~map[i];
    }
    const std::size_t end = i == words ? byte_count : i * MAP_WORD_BITS + std::size_t(std::countr_zero(w));
    out->start = SectionOffset(start);
    out->end = SectionOffset(std::min(end, byte_count));
    return true;
}

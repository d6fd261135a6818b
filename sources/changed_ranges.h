// The bytes of a file section that were changed: a save writes exactly
// these, in runs, and nothing between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Offsets within a file section, which is always below 4 GiB.
using SectionOffset = std::uint32_t;

// Sorted, disjoint, non-adjacent ranges serve ordinary editing. A change
// that would make one range more than this many turns the set into a map of
// one bit a byte of the section instead, so scattered changes cost at most an
// eighth of the section's own memory and are still kept exactly.
inline constexpr std::size_t CHANGED_RANGES_MAX = std::size_t(1) << 16;

class ChangedRanges {
public:
    struct Range {
        SectionOffset start;
        SectionOffset end;  // one past the last changed byte
    };

    ChangedRanges() = default;
    ~ChangedRanges();
    ChangedRanges(const ChangedRanges&) = delete;
    ChangedRanges& operator=(const ChangedRanges&) = delete;

    // The section's size in bytes, which the map would cover.
    void set_size(std::size_t bytes) { byte_count = bytes; }

    // The byte at offset was changed; offset is below the section's size,
    // so end never wraps.
    void add(SectionOffset offset)
    {
        if (map) {
            map[offset / MAP_WORD_BITS] |= MapWord(1) << (offset % MAP_WORD_BITS);
            return;
        }
        // Runs of writes (a paste, a fill, a field's bytes) go on where the
        // last one ended, and need no search.
        if (last < ranges_.size()) {
            Range& r = ranges_[last];
            if (offset >= r.start && offset < r.end)
                return;
            if (offset == r.end && (last + 1 == ranges_.size() || ranges_[last + 1].start > offset + 1)) {
                ++r.end;
                return;
            }
        }
        add_slow(offset);
    }
    // A map is made only to take a change, so it is never empty.
    bool empty() const { return ranges_.empty() && !map; }
    void clear();

    // Calls put(start, end) for each run of changed bytes, in order, until
    // it gives false; false then, else true.
    template <class Put>
    bool each_run(Put put) const
    {
        if (!map) {
            for (const Range& r : ranges_)
                if (!put(r.start, r.end))
                    return false;
            return true;
        }
        Range r;
        for (std::size_t at = 0; next_mapped_run(at, &r); at = r.end)
            if (!put(r.start, r.end))
                return false;
        return true;
    }

private:
    using MapWord = std::uint64_t;
    static constexpr unsigned MAP_WORD_BITS = 64;

    void add_slow(SectionOffset offset);
    bool make_map();
    bool next_mapped_run(std::size_t from, Range* out) const;

    std::vector<Range> ranges_;
    std::size_t last = 0;  // the range the last change went into
    std::size_t byte_count = 0;
    MapWord* map = nullptr;  // a bit for each byte, once the ranges are too many
};

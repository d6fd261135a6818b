// The bytes of a file section that were changed, as sorted, disjoint,
// non-adjacent ranges of offsets: a save writes only these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Offsets within a file section, which is always below 4 GiB.
using SectionOffset = std::uint32_t;

// At this many ranges a change that would start a new one widens the
// nearest range instead, so scattered changes cannot grow the set without
// bound; the bytes between stay as they are in memory and are written too.
inline constexpr std::size_t CHANGED_RANGES_MAX = std::size_t(1) << 16;

class ChangedRanges {
public:
    struct Range {
        SectionOffset start;
        SectionOffset end;  // one past the last changed byte
    };

    // The byte at offset was changed; offset is below the section's size,
    // so end never wraps.
    void add(SectionOffset offset)
    {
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
    bool empty() const { return ranges_.empty(); }
    void clear()
    {
        ranges_.clear();
        ranges_.shrink_to_fit();
        last = 0;
    }
    const std::vector<Range>& ranges() const { return ranges_; }

private:
    void add_slow(SectionOffset offset);

    std::vector<Range> ranges_;
    std::size_t last = 0;  // the range the last change went into
};

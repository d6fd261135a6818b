// The power address slide's set-up, shared by every data panel and session:
// how the matchers must match, how much to redraw while sliding, and the
// address range of the last set-up. The slide itself is PanelData::slide.
#pragma once

#include <cstdint>

#include "foundation/number.h"

// How the set matchers must match the panel's lines.
enum SlideMatchMode : std::int32_t {
    SLIDE_MATCH_ONE = 0,           // any matcher on any line
    SLIDE_MATCH_ALL = 1,           // every matcher on some line
    SLIDE_MATCH_ALL_IN_ORDER = 2,  // every matcher, on distinct lines in matcher order
};

// What is redrawn after each step that did not match.
enum SlideRefreshMode : std::int32_t {
    SLIDE_REFRESH_NOTHING = 0,
    SLIDE_REFRESH_ADDRESS = 1,  // the title row
    SLIDE_REFRESH_ALL = 2,      // title, key help and lines
};

extern std::int32_t slide_match_mode;
extern std::int32_t slide_refresh_mode;
// A set-up was completed, so a repeat may run.
extern std::int32_t slide_active;
extern Number slide_low_bound;
extern Number slide_high_bound;

// Longest bound expression the set-up prompt takes.
inline constexpr int slide_bound_answer_max = 100;

// Browser-wide settings changed by options and global keys, never saved.
#pragma once

#include <cstdint>

#include "foundation/number.h"

// Distance of the step keys '<' and '>' and of the slide.
extern Number step_size;
// Highest open level that '+' raises a field to (1 to 64).
extern std::int32_t max_depth;
// Longest list that a walking panel builds before it ends with "... more"
// (256 to 65536).
extern std::int32_t max_lines;
// A code panel ends where the nearest symbol changes.
extern std::int32_t stop_code_at_new_symbol;

// One-shot flag: the handler of the last key has redrawn the line rows (or
// changed nothing), so the main loop skips re-reading them once.
extern std::int32_t skip_line_redraw;
extern std::int32_t keep_going_on_error;
extern std::int32_t ere_searching;
extern std::int32_t case_sensitive_searching;

// The open level of a field never exceeds this, whatever raises it.
inline constexpr int open_level_limit = 64;
// The limits of max_lines.
inline constexpr int max_lines_lowest = 256;
inline constexpr int max_lines_highest = 65536;

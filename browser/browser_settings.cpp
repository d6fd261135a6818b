/*
 * Gives the shared browser settings their storage and starting values; max_depth starts below
 * open_level_limit.
 */
#include "browser/browser_settings.h"

Number step_size = 4;
std::int32_t max_depth = 8;
std::int32_t max_lines = 4096;
std::int32_t stop_code_at_new_symbol = 1;

std::int32_t skip_line_redraw = 0;
std::int32_t keep_going_on_error = 0;
std::int32_t ere_searching = 0;
std::int32_t case_sensitive_searching = 1;

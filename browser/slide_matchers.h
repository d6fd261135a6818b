// The twelve patterns of the power address slide, shared by every panel and
// session, numbered 1 to 12 on the screen.
#pragma once

#include "browser/searcher.h"

inline constexpr int slide_matcher_count = 12;
extern Searcher slide_matchers[slide_matcher_count];

/*
 * Defines the shared matchers, which start unset and without a program.
 */
#include "browser/slide_matchers.h"

Searcher slide_matchers[slide_matcher_count];

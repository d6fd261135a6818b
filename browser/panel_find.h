// State shared by the line searches of every panel and the panels built from
// line texts (filters, sorts, snapshots).
#pragma once

#include <cstdint>

#include "foundation/number.h"
#include "foundation/string.h"

class Line;
class Panel;

// Direction of find-next: 1 forwards, 0 backwards.
extern int find_forwards;
// The last answers of the sort: 1 ascending, 0 descending; the comparison.
extern int sort_ascending;
enum SortComparison : int {
    SORT_TEXTUAL = 0,
    SORT_UNSIGNED_NUMERIC = 1,
    SORT_SIGNED_NUMERIC = 2,
};
extern int sort_comparison;

// Takes each panel that a filter, sort or snapshot key built: the push onto
// the current session's stack, unless a test looks at the panels itself.
// Null: the panel is deleted.
extern void (*push_built_panel)(Panel* panel);

// One line of a panel being sorted, with the key read from its text.
struct LineAndString {
    Line* line;       // a clone; it moves into the sorted panel
    String text_key;  // the text after the first match, or empty
    Number number_key;
};

// A number at the start of text after blanks, with an optional sign and the
// base prefixes of parse_number; a leading '-' negates it. 0 when the text
// holds no number there.
int parse_sort_number(const char* text, Number* value);

/*
 * Measures and renders one character cell, with tabs expanded according to the column.
 */
#include "foundation/char_display.h"

#include "foundation/console.h"

static constexpr int tab_width = 8;

int char_display_width(int c, int column)
{
    if (c == '\t')
        return ((column + tab_width) & ~(tab_width - 1)) - column;
    return 1;
}

const char* char_display_text(int c, int column)
{
    static const char blanks[] = "        ";
    static char one[2];
    // At column 5 the width is 3, so the text starts at blanks + 5.
    if (c == '\t')
        return blanks + (tab_width - char_display_width(c, column));
    one[0] = console_displayable(c) ? char(c) : '.';
    one[1] = '\0';
    return one;
}

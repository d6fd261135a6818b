// How the line editor and text panels draw one character at a screen column.
#pragma once

// Columns the character takes at that column: a tab reaches the next
// multiple of 8, anything else takes 1.
int char_display_width(int c, int column);

// What is drawn for it there: blanks for a tab, the character itself when
// the console can show it, else ".". Valid until the next call.
const char* char_display_text(int c, int column);

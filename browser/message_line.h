// Screen row 2: messages, and the questions the browser asks there.
#pragma once

inline constexpr int message_row = 2;

// Writes text at the cursor in the current attribute: cut to the screen's
// width, or followed by a clear to the end of the row.
void show_text_clipped(const char* text);

// text from column 0 of the message row.
void show_message(const char* text);

// Screen row 2: messages, and the questions the browser asks there.
#pragma once

#include <cstdint>

inline constexpr int message_row = 2;
// Longest answer the line editor takes, whatever the caller allows.
inline constexpr int prompt_length_limit = 200;
// Columns of the message row a prompt too long for it leaves to the answer
// of the line editor, and to the items of a chooser (enough for "yes no"):
// its text is cut to the rest.
inline constexpr int prompt_answer_room = 16;
inline constexpr int prompt_choice_room = 6;

// Writes text at the cursor in the current attribute: cut to the screen's
// width, or followed by a clear to the end of the row.
void show_text_clipped(const char* text);

// text from column 0 of the message row.
void show_message(const char* text);

// Edits one line of at most max_length (capped at prompt_length_limit)
// characters after the prompt on the message row. 1 on Enter with the text
// NUL-terminated in buffer (which holds max_length + 1, or
// prompt_length_limit + 1 when max_length is larger); 0 on Esc with buffer
// emptied. Leaves the row cleared and the cursor hidden.
int prompt_line(const char* prompt, char* buffer, int max_length);

// One item of a chooser. position and length are laid out by the chooser;
// an empty name is shown as one blank.
struct ChoiceItem {
    const char* name;
    std::int32_t value;
    std::int32_t position;
    std::int32_t length;
};

extern ChoiceItem yes_no_items[2];

// The part of item that falls inside the window of width columns starting
// offset columns into the row of items; the row starts at column
// prompt_length of the message row.
void draw_choice_item(const ChoiceItem& item, int prompt_length, int offset, int width,
                      int selected);

// Writes the prompt at the cursor (the start of the message row, in the
// header colour) and lets the user pick one of count items, starting on
// default_index. 1 on Enter with *chosen pointing into items; 0 on Esc.
// The first form lays the items out in place; the second lays out a
// private copy, so its table may be constant.
int prompt_choice(const char* prompt, ChoiceItem** chosen, ChoiceItem* items, int count,
                  int default_index);
int prompt_choice(const char* prompt, const ChoiceItem** chosen, const ChoiceItem* items,
                  int count, int default_index);

// A chooser of "yes" (1) and "no" (0) starting on "yes"; 1 with the value,
// 0 on Esc.
int prompt_yes_no(const char* prompt, std::int32_t* value);

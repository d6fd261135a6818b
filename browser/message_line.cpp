/*
 * Runs the dialogue on the message row: plain messages, a line editor and a chooser of items. The
 * two input loops read keys until Enter or Esc, then clear the row through finish_prompt. An
 * editor call holds its state in a local LineEdit, which draws changes as they are made and
 * scrolls the answer when it outgrows the row. The chooser lays its items out on an imaginary row
 * and shows a window of it through draw_choice_item.
 */
#include "browser/message_line.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browser/colour_schemes.h"
#include "foundation/char_display.h"
#include "foundation/console.h"
#include "language/expression_text.h"

namespace {

// Messages of expressions typed at prompts belong on the message line.
const bool error_text_installed = (error_text_writer = show_message, true);

// Backward scrolling keeps this many columns free, so a line at the edge
// does not jump back and forth.
constexpr int scroll_back_margin = 8;
// Columns a prompt leaves for the answer at least: a longer prompt is cut,
// or on a narrow screen it would run into the panel rows and leave the
// answer nowhere to show.
constexpr int answer_room_min = 2 * scroll_back_margin;

// One line edit: the text, the screen column where each character (and the
// end) starts, the first character shown and the one drawn last.
struct LineEdit {
    int prompt_length = 0;
    int max_length = 0;
    char text[prompt_length_limit + 1] = {};
    int length = 0;
    int start[prompt_length_limit + 1] = {};
    int first_shown = 0;
    int drawn_first = 0;
    // Greatest length reached so far. Characters past length stay in text, so Right can bring them
    // back: after abc, Left twice and x, the text is ax and Right makes it axc.
    int high_water = 0;

    // Screen column behind the last character when drawing begins at first_shown. With a prompt of
    // 10 and three one-column characters it is 13, or 12 once the first is scrolled out.
    int span() const { return start[length] - start[first_shown] + prompt_length; }

    void redraw_if_scrolled()
    {
        if (first_shown == drawn_first)
            return;
        console_goto(prompt_length, message_row);
        for (int i = first_shown; i < length; ++i)
            console_put_string(char_display_text(static_cast<unsigned char>(text[i]), start[i]));
        console_clear_to_eol();
        drawn_first = first_shown;
    }

    void append(int c)
    {
        if (length >= max_length)
            return;
        text[length] = static_cast<char>(c);
        start[length + 1] = start[length] + char_display_width(c, start[length]);
        ++length;
        high_water = std::max(high_water, length);
        // The strict comparison keeps a column free for the cursor: on 80 columns a span of 79 is
        // drawn in place, while 80 makes the answer scroll.
        if (span() < console_columns) {
            console_put_string(char_display_text(c, start[length - 1]));
            return;
        }
        while (first_shown < length && span() >= console_columns)
            ++first_shown;
        redraw_if_scrolled();
    }

    void remove_last()
    {
        if (length == 0)
            return;
        --length;
        // Keeps first_shown from passing length, where span would measure from a character that is
        // gone.
        first_shown = std::min(first_shown, length);
        // On 80 columns a removal that brings the span to 71 moves the window back until the span
        // is at least 72 or the start of the text shows, and redraws the answer.
        if (first_shown > 0 && span() < console_columns - scroll_back_margin) {
            while (first_shown > 0 && span() < console_columns - scroll_back_margin)
                --first_shown;
            redraw_if_scrolled();
            return;
        }
        // start[length + 1] still holds the end of the removed character, which may have taken
        // several columns; one erasure clears one column.
        for (int i = start[length]; i < start[length + 1]; ++i)
            console_tty_string("\b \b");
    }
};

void finish_prompt()
{
    console_goto(0, message_row);
    console_clear_to_eol();
    console_flush();
}

// The chooser over items laid out in place.
int choose(const char* prompt, ChoiceItem* items, int count, int default_index)
{
    console_put_string(prompt);
    console_clear_to_eol();
    const int prompt_length = static_cast<int>(std::strlen(prompt));
    const int width = console_columns - prompt_length;
    int position = 0;
    for (int i = 0; i < count; ++i) {
        if (!items[i].name || !*items[i].name)
            items[i].name = " ";
        items[i].position = position;
        items[i].length = static_cast<int>(std::strlen(items[i].name));
        // The extra 1 is the blank between items: yes takes columns 0 to 2 and no starts at 4.
        position += items[i].length + 1;
    }
    int current = std::clamp(default_index, 0, count - 1);
    auto end_of = [&](int i) { return items[i].position + items[i].length; };
    int offset = end_of(current) > width ? end_of(current) - width : 0;
    for (int i = 0; i < count; ++i)
        draw_choice_item(items[i], prompt_length, offset, width, i == current);

    for (;;) {
        const std::int32_t k = console_read_key();
        if (k == key::enter || k == key::esc) {
            console_set_attribute(scheme_colour(COLOUR_HEADER));
            finish_prompt();
            return k == key::enter ? current : -1;
        }
        draw_choice_item(items[current], prompt_length, offset, width, 0);
        if (k == key::tab || k == key::right) {
            current = std::min(current + 1, count - 1);
        } else if (k == key::left) {
            current = std::max(current - 1, 0);
        } else if (k == key::up) {
            current = 0;
        } else if (k == key::down) {
            current = count - 1;
        } else if (k >= 32 && k <= 126) {
            // A character that begins no name is answered like a wrong key.
            int step = 1;
            // Starts behind the current item and wraps, so repeating a letter steps through the
            // names that begin with it. The current item is tested last, so a letter that fits it
            // alone leaves the choice there without a beep.
            for (; step <= count; ++step) {
                const int i = (current + step) % count;
                if (static_cast<unsigned char>(items[i].name[0]) == k) {
                    current = i;
                    break;
                }
            }
            if (step > count)
                console_beep();
        } else {
            console_beep();
        }
        const int old_offset = offset;
        if (end_of(current) > offset + width)
            offset = end_of(current) - width;
        // Tested second so that the front wins: an item wider than the window shows its beginning
        // rather than its end.
        if (items[current].position < offset)
            offset = items[current].position;
        if (offset == old_offset) {
            draw_choice_item(items[current], prompt_length, offset, width, 1);
        } else {
            console_set_attribute(scheme_colour(COLOUR_HEADER));
            console_goto(prompt_length, message_row);
            console_clear_to_eol();
            for (int i = 0; i < count; ++i)
                draw_choice_item(items[i], prompt_length, offset, width, i == current);
        }
    }
}

}  // namespace

ChoiceItem yes_no_items[2] = {{"yes", 1, 0, 0}, {"no", 0, 0, 0}};

void show_text_clipped(const char* text)
{
    // The width is counted from column 0, so the cursor must stand at the start of a row. A text
    // of exactly that width fills the row and needs no clear.
    const std::size_t width = console_columns > 0 ? static_cast<std::size_t>(console_columns) : 0;
    if (std::strlen(text) < width) {
        console_put_string(text);
        console_clear_to_eol();
    } else {
        console_put_string(std::string(text, width).c_str());
    }
}

void show_message(const char* text)
{
    console_goto(0, message_row);
    show_text_clipped(text);
}

int prompt_line(const char* prompt, char* buffer, int max_length)
{
    LineEdit edit;
    edit.max_length = std::clamp(max_length, 0, prompt_length_limit);
    // On 80 columns the prompt is cut at 64 characters; at 16 columns or fewer nothing of it is
    // shown.
    edit.prompt_length = std::clamp(static_cast<int>(std::strlen(prompt)), 0,
                                    std::max(console_columns - answer_room_min, 0));
    edit.start[0] = edit.prompt_length;
    console_goto(0, message_row);
    console_put_string(std::string(prompt, static_cast<std::size_t>(edit.prompt_length)).c_str());
    console_clear_to_eol();
    console_set_cursor_type(CURSOR_BLOCK);
    for (;;) {
        const std::int32_t k = console_read_key();
        if (k == key::enter || k == key::esc) {
            console_set_cursor_type(CURSOR_HIDDEN);
            finish_prompt();
            if (k == key::esc) {
                buffer[0] = '\0';
                return 0;
            }
            // Characters behind the cursor, kept for Right, are not part of the answer: abc with
            // one Left gives ab.
            std::memcpy(buffer, edit.text, static_cast<std::size_t>(edit.length));
            buffer[edit.length] = '\0';
            return 1;
        }
        if (k == key::backspace || k == key::ctrl_backspace || k == key::left) {
            edit.remove_last();
        } else if (k == key::right) {
            if (edit.length < edit.high_water)
                edit.append(static_cast<unsigned char>(edit.text[edit.length]));
        } else if (k >= 0 && k <= 255) {
            edit.append(k);
        }
    }
}

void draw_choice_item(const ChoiceItem& item, int prompt_length, int offset, int width,
                      int selected)
{
    // First column of the item within the window, negative when its front is scrolled out. With
    // width 10, an item of length 5 at position 8 shows 2 characters at offset 0, and its last 3
    // at offset 10.
    const int rel = item.position - offset;
    if (-rel >= item.length || rel >= width)
        return;
    const int cut_front = std::max(-rel, 0);
    const int cut_back = std::max(rel + item.length - width, 0);
    console_goto(prompt_length + std::max(rel, 0), message_row);
    console_set_attribute(scheme_colour(selected ? COLOUR_SELECTED_CHOICE : COLOUR_HEADER));
    console_put_string(std::string(item.name + cut_front,
                                   static_cast<std::size_t>(item.length - cut_front - cut_back))
                           .c_str());
}

int prompt_choice(const char* prompt, ChoiceItem** chosen, ChoiceItem* items, int count,
                  int default_index)
{
    if (count <= 0)
        return 0;
    const int i = choose(prompt, items, count, default_index);
    if (i < 0)
        return 0;
    *chosen = &items[i];
    return 1;
}

int prompt_choice(const char* prompt, const ChoiceItem** chosen, const ChoiceItem* items,
                  int count, int default_index)
{
    if (count <= 0)
        return 0;
    // An index into the copy is good for the caller's table too, so *chosen never points into this
    // vector, which ends with the call.
    std::vector<ChoiceItem> laid_out(items, items + count);
    const int i = choose(prompt, laid_out.data(), count, default_index);
    if (i < 0)
        return 0;
    *chosen = &items[i];
    return 1;
}

int prompt_yes_no(const char* prompt, std::int32_t* value)
{
    ChoiceItem* chosen = nullptr;
    if (!prompt_choice(prompt, &chosen, yes_no_items, 2, 0))
        return 0;
    *value = chosen->value;
    return 1;
}

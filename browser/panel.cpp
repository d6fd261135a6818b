#include "browser/panel.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "browser/browser_settings.h"
#include "browser/colour_schemes.h"
#include "browser/message_line.h"
#include "browser/print_file.h"
#include "browser/searcher.h"
#include "foundation/console.h"
#include "language/expression_text.h"

namespace {

int at_least(int v, int low) { return v < low ? low : v; }
int at_most(int v, int high) { return v > high ? high : v; }

// Answers of the line-number and count prompts are short expressions.
constexpr int number_answer_max = 50;

bool is_blank(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t')
            return false;
    return true;
}

// Asks for a number; a blank answer gives blank_value. 0 when the prompt was
// left or the answer did not evaluate (its errors are shown), and then the
// line rows need no redraw.
int prompt_number(const char* prompt, std::uint32_t blank_value, std::uint32_t* value)
{
    char answer[number_answer_max + 1];
    if (!prompt_line(prompt, answer, number_answer_max)) {
        show_message("aborted");
        skip_line_redraw = 1;
        return 0;
    }
    if (is_blank(answer)) {
        *value = blank_value;
        return 1;
    }
    Number result = 0;
    if (!evaluate_text(answer, 1, &result, nullptr, nullptr, 0)) {
        skip_line_redraw = 1;
        return 0;
    }
    *value = static_cast<std::uint32_t>(result);
    return 1;
}

}  // namespace

Panel* Panel::empty_copy() const { return new Panel; }

String Panel::title() const { return String(""); }

Panel* Panel::clone() const { return new Panel(*this); }

String Panel::key_help() const
{
    std::string out = "q";
    if (depth != 0)
        out += ", Esc";
    out += ", p, f";
    if (find_searcher.is_set())
        out += ",n";
    out += ", i,x, S, r,R, A,O,L,I, @";
    // Lines give their keys with a leading comma, or an empty text, so the answer can be joined on
    // as it is.
    if (Line* line = current_line())
        out += line->key_help().text();
    return String(out.c_str());
}

int Panel::handle_key(std::int32_t key)
{
    if (Line* line = current_line())
        if (line->handle_key(key))
            return 1;
    const int rows = console_rows - 3;
    switch (key) {
    case key::up:
    case 0x05:  // Ctrl-E
        // Only the two rows whose colour changes are drawn again, unless
        // the window moves.
        skip_line_redraw = 1;
        if (count == 0 || current == 0)
            return 1;
        --current;
        if (current < top) {
            top = current;
            draw_lines();
        } else {
            redraw_line(current + 1);
            redraw_line(current);
        }
        return 1;
    case key::down:
    case 0x18:  // Ctrl-X
        skip_line_redraw = 1;
        if (count == 0 || current == count - 1)
            return 1;
        ++current;
        if (current < top + rows) {
            redraw_line(current - 1);
            redraw_line(current);
        } else {
            ++top;
            draw_lines();
        }
        return 1;
    }
    switch (key) {
    case 0x0B:  // Ctrl-K
        keep_going_on_error = !keep_going_on_error;
        show_message(keep_going_on_error ? "keep going on error" : "stop on error");
        return 1;
    case 0x1300:  // Alt-R
        ere_searching = !ere_searching;
        show_message(ere_searching ? "ERE searching enabled" : "ERE searching disabled");
        skip_line_redraw = 1;
        return 1;
    case 0x10:  // Ctrl-P
        skip_line_redraw = 1;
        show_message(print_panel_to_file(*this, true).c_str());
        return 1;
    case 'p':
        print_to_named_file();
        return 1;
    case 0x2200:  // Alt-G
        goto_line();
        return 1;
    case 0x0C:  // Ctrl-L
        repeat_key();
        return 1;
    case 0x1700:  // Alt-I
        case_sensitive_searching = !case_sensitive_searching;
        show_message(case_sensitive_searching ? "case sensitivity enabled" : "case sensitivity disabled");
        skip_line_redraw = 1;
        return 1;
    }
    if (move_for_key(key))
        return 1;
    return search_key(key);
}

void Panel::draw_title_row() const
{
    console_goto(0, 0);
    console_set_attribute(scheme_colour(COLOUR_HEADER));
    show_text_clipped(full_title().text());
    String counter = counter_text();
    int column = console_columns - counter.length();
    // The counter is written after the title and covers its right end; one wider than the screen
    // starts at column 0.
    console_goto(column < 0 ? 0 : column, 0);
    console_put_string(counter.text());
}

void Panel::draw_help_row() const
{
    console_goto(0, 1);
    console_set_attribute(scheme_colour(COLOUR_HEADER));
    show_text_clipped(key_help().text());
}

void Panel::draw_line(int i, const Line* line) const
{
    const int row = 3 + i - top;
    console_goto(0, row);
    console_set_attribute(scheme_colour(i == current ? COLOUR_CURRENT_LINE : COLOUR_LINE));
    if (!line) {
        console_clear_to_eol();
        return;
    }
    String t = line->text_within(line_text_limit);
    std::string shown(t.text(), at_most(t.length(), line_text_limit));
    if (static_cast<int>(shown.size()) > scroll_column)
        show_text_clipped(shown.c_str() + scroll_column);
    else
        console_clear_to_eol();
    // Drawn after the text, so the mark covers whatever the line shows in the last three columns.
    if (line->tag) {
        console_goto(console_columns - 3, row);
        console_set_attribute(scheme_colour(COLOUR_TAG_MARK));
        console_put_string(" T ");
    }
}

void Panel::draw_lines() const
{
    const int rows = console_rows - 3;
    // The top line is looked up once and the links are followed from there. Past the last line the
    // pointer stays null, and draw_line blanks those rows.
    const Line* line = lines.nth(top);
    for (int k = 0; k < rows; ++k) {
        draw_line(top + k, line);
        if (line)
            line = static_cast<const Line*>(line->next);
    }
}

void Panel::redraw_line(int i) const
{
    // A line outside the window would be drawn over other rows: line top - 1 would land on row 2,
    // the message row.
    if (top <= i && i < top + console_rows - 3)
        draw_line(i, lines.nth(i));
}

int Panel::move_for_key(std::int32_t key)
{
    const int rows = console_rows - 3;
    const int n = count;
    // At this scroll the last screenful of the longest text shows. A screen wider than the limit
    // gives 0, so no scrolling to the right.
    const int widest_scroll = at_least(line_text_limit - console_columns, 0);
    switch (key) {
    case key::pgup:
    case 0x12:  // Ctrl-R
        if (n == 0 || current == 0)
            skip_line_redraw = 1;
        else {
            current = at_least(current - rows, 0);
            top = at_least(top - rows, 0);
        }
        return 1;
    case key::pgdn:
    case 0x03:  // Ctrl-C
        if (n == 0 || current == n - 1)
            skip_line_redraw = 1;
        else {
            current = at_most(current + rows, n - 1);
            // With 50 lines, 22 rows and top 20, the window stops at 28 instead of 42, so the last
            // page is full. With 10 lines n - rows is -12, and the outer bound brings top back to
            // 0, so the order of the two bounds matters.
            top = at_least(at_most(top + rows, n - rows), 0);
        }
        return 1;
    case 0x8400:  // Ctrl-PgUp
        if (n == 0)
            skip_line_redraw = 1;
        else {
            current = at_least(current - 5, 0);
            if (current < top)
                top = current;
        }
        return 1;
    case 0x7600:  // Ctrl-PgDn
        if (n == 0)
            skip_line_redraw = 1;
        else {
            current = at_most(current + 5, n - 1);
            // The window moves just far enough to show the cursor on its bottom row: with top 5,
            // 22 rows and current 30, top becomes 9.
            if (top + rows <= current)
                top = current - rows + 1;
        }
        return 1;
    case key::home:
        if (n == 0)
            skip_line_redraw = 1;
        else
            top = current = 0;
        return 1;
    case key::end:
        if (n == 0)
            skip_line_redraw = 1;
        else {
            top = at_least(n - rows, 0);
            current = n - 1;
        }
        return 1;
    case 0x17:  // Ctrl-W
        if (n == 0 || top == 0)
            skip_line_redraw = 1;
        else {
            --top;
            // This key moves the window, not the cursor; the cursor is pulled along when it would
            // fall off the bottom row.
            if (top + rows <= current)
                current = top + rows - 1;
        }
        return 1;
    case 0x1A:  // Ctrl-Z
        // Stops once the last line is on the bottom row. A panel shorter than the window stops
        // here too, since n - rows is then zero or negative.
        if (n == 0 || top >= n - rows)
            skip_line_redraw = 1;
        else {
            ++top;
            if (current < top)
                current = top;
        }
        return 1;
    case key::left:
    case 0x13:  // Ctrl-S
        scroll_column = at_least(scroll_column - 8, 0);
        return 1;
    case key::right:
    case 0x04:  // Ctrl-D
        scroll_column = at_most(scroll_column + 8, widest_scroll);
        return 1;
    case 0x01:  // Ctrl-A
        scroll_column = at_least(scroll_column - console_columns / 2, 0);
        return 1;
    case 0x06:  // Ctrl-F
        scroll_column = at_most(scroll_column + console_columns / 2, widest_scroll);
        return 1;
    case 0x7300:  // Ctrl-Left
        scroll_column = 0;
        return 1;
    case 0x7400:  // Ctrl-Right
        scroll_column = widest_scroll;
        return 1;
    }
    // Up and Down redraw rows themselves, and the remaining keys prompt or
    // search: they join here with the screen and the message line.
    return 0;
}

void Panel::append_line(Line* line)
{
    lines.append(line);
    ++count;
    // Filling a panel leaves the cursor on its first line, so another position has to be set after
    // the last append.
    current = 0;
}

void Panel::set_current(int i)
{
    // The index is taken as given, so the caller must keep it between 0 and count - 1. The window
    // moves by the least that brings the line into view.
    const int rows = console_rows - 3;
    current = i;
    if (i < top)
        top = i;
    if (top + rows <= i)
        top = i - rows + 1;
    if (top < 0)
        top = 0;
}

String Panel::counter_text() const
{
    char buf[64];
    if (count == 0)
        std::snprintf(buf, sizeof buf, " -/%u %u %3u", 0u, static_cast<unsigned>(session),
                      static_cast<unsigned>(depth + 1));
    else
        std::snprintf(buf, sizeof buf, "%u/%u %u %3u", static_cast<unsigned>(current),
                      static_cast<unsigned>(count), static_cast<unsigned>(session),
                      static_cast<unsigned>(depth + 1));
    return String(buf);
}

String Panel::full_title() const { return title() + title_suffix; }

void Panel::goto_line()
{
    if (count == 0) {
        skip_line_redraw = 1;
        return;
    }
    // A blank answer means "far down": the last line of most panels.
    std::uint32_t line = 0;
    if (!prompt_number("goto line: ", 65536, &line))
        return;
    set_current(line >= static_cast<std::uint32_t>(count) ? count - 1 : static_cast<int>(line));
}

void Panel::repeat_key()
{
    if (count == 0) {
        skip_line_redraw = 1;
        return;
    }
    std::uint32_t remaining = 0;
    if (!prompt_number("count: ", 0, &remaining))
        return;
    const bool unlimited = remaining == 0;
    show_message("keypress ... ");
    console_goto(console_columns - 1, console_rows - 1);
    console_flush();
    const std::int32_t key = console_read_key();
    console_goto_row(message_row);
    console_clear_to_eol();
    if (key == key::esc) {
        show_message("aborted");
        return;
    }
    // The key goes to the lines only: the panel's and the global keys would
    // act on the panel as a whole, once per line. The run walks the links, as
    // a long panel makes finding each line by its index too slow.
    Line* line = current_line();
    for (;;) {
        if (!unlimited && remaining == 0) {
            show_message("done lines");
            break;
        }
        // In an unlimited run this wraps below 0, which does not matter as the counter is not
        // tested then.
        --remaining;
        if (!line->handle_key(key) && !keep_going_on_error) {
            show_message("not understood");
            break;
        }
        if (current == count - 1) {
            show_message("stopped at last line");
            break;
        }
        ++current;
        line = static_cast<Line*>(line->next);
    }
    // The run moves the cursor down only, so the lower edge of the window is the one to check.
    const int rows = console_rows - 3;
    if (current >= top + rows)
        top = current - rows + 1;
    // A line that redrew itself may have set the flag, but the cursor has
    // moved since: the rows must be drawn again.
    skip_line_redraw = 0;
}

void Panel::print_to_named_file()
{
    skip_line_redraw = 1;
    char name[prompt_length_limit + 1];
    if (!prompt_line("print to filename: ", name, prompt_length_limit)) {
        show_message("aborted");
        return;
    }
    std::int32_t append = 0;
    if (!prompt_yes_no("append: ", &append)) {
        show_message("aborted");
        return;
    }
    set_print_file_name(name);
    show_message(print_panel_to_file(*this, append != 0).c_str());
}

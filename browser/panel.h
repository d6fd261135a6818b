// A titled, scrollable list of lines with a cursor; every panel kind derives
// from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "browser/line.h"
#include "foundation/list.h"
#include "foundation/string.h"

// Line texts are shown and printed up to this many characters; the
// operations that read whole texts see all of them (line_text_bound).
inline constexpr int line_text_limit = 500;
// Deepest place in a session's stack (999 panels).
inline constexpr int panel_depth_limit = 998;
// Most characters of line texts that one sort or snapshot keeps in all: a
// panel of lines each near line_text_bound would otherwise take more memory
// than there is.
inline constexpr std::size_t kept_texts_bound = std::size_t(1) << 30;

// What a panel built from line texts met on the way.
struct BuildNotes {
    unsigned cut_lines = 0;      // texts cut at line_text_bound_in_force
    bool kept_too_much = false;  // nothing built: the texts passed kept_texts_bound
};

class Panel {
public:
    Panel() = default;

    // Virtual operations in slot order.
    // A panel of the same kind and parameters, without lines or title suffix.
    virtual Panel* empty_copy() const;
    // The title in front of the suffix.
    virtual String title() const;
    virtual Panel* clone() const;
    virtual ~Panel() = default;
    virtual String key_help() const;
    // 1 when the panel (or its current line) took the key.
    virtual int handle_key(std::int32_t key);

    // Screen rows: 0 the title with the counter at its end, 1 the key help,
    // 3 onwards the lines from top; each line's text is read as it is drawn.
    void draw_title_row() const;
    void draw_help_row() const;
    void draw_lines() const;
    // Row of line i (none: a blank row), in the cursor colour when current.
    void draw_line(int i, const Line* line) const;
    // Line i when it is in the window.
    void redraw_line(int i) const;

    // The movement and scrolling keys that change only the panel's state;
    // 1 when the key is one of them.
    int move_for_key(std::int32_t key);

    // Links the line in at the end; a panel with lines starts on its first.
    void append_line(Line* line);
    void set_current(int i);
    Line* current_line() const { return lines.nth(current); }
    int line_count() const { return count; }

    // Alt-G: asks for a line number and moves the cursor there.
    void goto_line();
    // Ctrl-L: asks for a count and a key and gives the key to that many
    // lines from the current one on (0: up to the last).
    void repeat_key();
    // p: asks for a file name and whether to append, then prints there.
    void print_to_named_file();

    // The counter that ends the title row: "cur/n session depth".
    String counter_text() const;
    // The title row's text before the counter: title and suffix.
    String full_title() const;

    // Line searches and the panels built from this one's line texts; the
    // built panels are new, of the same kind, and not yet on any stack.
    // Messages report the outcome. A break stops any of them
    // ("interrupted"): nothing changes and no panel is built (null). Texts
    // cut at the bound are counted in notes; a find stops on such a line.
    void find_next();
    void find_tag(int forwards);
    void tag_matching(int tag_value, const char* prompt, const char* progress);
    Panel* include_matching(BuildNotes* notes = nullptr) const;
    Panel* exclude_matching(BuildNotes* notes = nullptr) const;
    Panel* sort_lines(BuildNotes* notes = nullptr) const;
    Panel* snapshot(BuildNotes* notes = nullptr) const;
    // The find, tag, filter, sort and snapshot keys; 1 when taken.
    int search_key(std::int32_t key);

    // Print file form: a header block naming the panel, then the lines.
    void print_header(std::ostream& out) const;
    // Each line's present text, cut to line_text_limit, with every character
    // outside 32..126 shown as '.'.
    void print_lines(std::ostream& out) const;

    int scroll_column = 0;
    ListOf<Line> lines;
    int top = 0;
    int current = -1;
    int session = 0;
    int depth = 0;
    String title_suffix;
    Panel* below = nullptr;  // not owned

protected:
    Panel(const Panel&) = default;
    Panel& operator=(const Panel&) = delete;

private:
    int count = 0;
};

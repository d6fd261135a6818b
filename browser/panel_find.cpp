#include <cstdio>
#include <vector>

#include "browser/browser_settings.h"
#include "browser/message_line.h"
#include "browser/panel.h"
#include "browser/panel_find.h"
#include "browser/panel_manager.h"
#include "browser/searcher.h"
#include "foundation/console.h"
#include "foundation/polling.h"

int find_forwards = 0;
int sort_ascending = 0;
int sort_comparison = 0;

namespace {

void push_on_current_session(Panel* panel) { the_panel_manager.push(panel); }

}  // namespace

void (*push_built_panel)(Panel* panel) = push_on_current_session;

namespace {

// The message stays visible through a long search: the cursor is parked out
// of its way and the screen brought up to date before the work starts.
void show_progress(const char* text)
{
    show_message(text);
    console_goto(console_columns - 1, console_rows - 1);
    console_flush();
}

// "1 line text cut at N characters", or the count of such lines.
void cut_lines_note(char* out, std::size_t size, unsigned cut_lines)
{
    const unsigned long long bound = line_text_bound_in_force;
    if (cut_lines == 1)
        std::snprintf(out, size, "1 line text cut at %llu characters", bound);
    else
        std::snprintf(out, size, "%u line texts cut at %llu characters", cut_lines, bound);
}

// Null: a break, or the bound of kept texts, stopped the building, and
// nothing changes. Texts cut on the way are told once the panel is up.
void push(Panel* built, const BuildNotes& notes)
{
    char message[96];
    if (!built) {
        if (notes.kept_too_much) {
            std::snprintf(message, sizeof message, "line texts to keep pass %llu characters; no panel built",
                          static_cast<unsigned long long>(kept_texts_bound));
            show_message(message);
        } else {
            show_message("interrupted");
        }
        return;
    }
    console_goto_row(message_row);
    console_clear_to_eol();
    if (push_built_panel)
        push_built_panel(built);
    else
        delete built;
    if (notes.cut_lines) {
        cut_lines_note(message, sizeof message, notes.cut_lines);
        show_message(message);
    }
}

// What a line search makes of one line: passed, not, or cut at the bound
// without passing in what was kept, which stops the search there.
enum class Verdict { passed, failed, cut };

// Walks from the line after (or before) the current one, without wrapping,
// to the first line that passes the test; what names the search in its
// messages.
template <class Test>
void search_lines(Panel& panel, int forwards, const char* what, Test test)
{
    char message[96];
    if (panel.line_count() == 0) {
        std::snprintf(message, sizeof message, "not found %s", what);
        show_message(message);
        return;
    }
    std::snprintf(message, sizeof message, "searching for %s ...", what);
    show_progress(message);
    // A break pressed before the search must not stop it.
    forget_breaks();
    Line* line = panel.current_line();
    int i = panel.current;
    for (;;) {
        line = static_cast<Line*>(forwards ? line->next : line->prev);
        i += forwards ? 1 : -1;
        if (!line)
            break;
        const Verdict verdict = test(*line);
        if (verdict == Verdict::passed) {
            panel.set_current(i);
            std::snprintf(message, sizeof message, "found %s ok", what);
            show_message(message);
            return;
        }
        if (break_requested()) {
            show_message("interrupted");
            return;
        }
        // The rest of the line was never searched: the search stops on it,
        // and the next one goes on from there.
        if (verdict == Verdict::cut) {
            panel.set_current(i);
            std::snprintf(message, sizeof message, "not found %s in this line's first %llu characters", what,
                          static_cast<unsigned long long>(line_text_bound_in_force));
            show_message(message);
            return;
        }
    }
    std::snprintf(message, sizeof message, "not found %s", what);
    show_message(message);
}

}  // namespace

void Panel::find_next()
{
    search_lines(*this, find_forwards, "pattern", [](const Line& line) {
        TextEnd end = TextEnd::whole;
        const String text = line.whole_text(&end);
        // A text a break cut short is not judged; the loop sees the break.
        if (end == TextEnd::interrupted)
            return Verdict::failed;
        if (find_searcher.matches(text.text()))
            return Verdict::passed;
        return end == TextEnd::bound ? Verdict::cut : Verdict::failed;
    });
}

void Panel::find_tag(int forwards)
{
    search_lines(*this, forwards, "tag",
                 [](const Line& line) { return line.tag != 0 ? Verdict::passed : Verdict::failed; });
}

void Panel::tag_matching(int tag_value, const char* prompt, const char* progress)
{
    Searcher searcher;
    if (!searcher.prompt(prompt, ere_searching, case_sensitive_searching))
        return;
    // Tagging renders every line, as long as a filter does.
    show_progress(progress);
    // The tags change only once every line is tested, so a break leaves them
    // all as they were.
    std::vector<Line*> matching;
    unsigned cut_lines = 0;
    forget_breaks();
    for (Line* line = lines.first(); line; line = static_cast<Line*>(line->next)) {
        TextEnd end = TextEnd::whole;
        const String text = line->whole_text(&end);
        const int matched = end != TextEnd::interrupted && searcher.matches(text.text());
        if (break_requested()) {
            show_message("interrupted");
            return;
        }
        if (end == TextEnd::bound)
            ++cut_lines;
        if (matched)
            matching.push_back(line);
    }
    for (Line* line : matching)
        line->tag = tag_value;
    const unsigned matched = static_cast<unsigned>(matching.size());
    char message[96];
    if (cut_lines) {
        char note[64];
        cut_lines_note(note, sizeof note, cut_lines);
        std::snprintf(message, sizeof message, "%u matches; %s", matched, note);
    } else {
        std::snprintf(message, sizeof message, "%u matches", matched);
    }
    show_message(message);
}

int Panel::search_key(std::int32_t key)
{
    switch (key) {
    case '/':
    case 'f':
    case key::f9: {
        if (!find_searcher.prompt("find", ere_searching, case_sensitive_searching))
            return 1;
        int forwards = 0;
        if (!prompt_yes_no("forwards: ", &forwards)) {
            show_message("aborted");
            return 1;
        }
        find_forwards = forwards;
        find_next();
        return 1;
    }
    case 'n':
    case key::f10:
        if (find_searcher.is_set())
            find_next();
        else
            show_message("no previous search");
        return 1;
    case '\\':
        if (!find_searcher.is_set()) {
            show_message("no previous search");
            return 1;
        }
        find_forwards = !find_forwards;
        show_message(find_forwards ? "next 'find-next' will scan forwards"
                                   : "next 'find-next' will scan backwards");
        return 1;
    case 0x7500:  // Ctrl-End
        find_tag(1);
        return 1;
    case 0x7700:  // Ctrl-Home
        find_tag(0);
        return 1;
    case 'T':
        tag_matching(1, "tag lines matching", "tagging...");
        return 1;
    case 'U':
        tag_matching(0, "untag lines matching", "untagging...");
        return 1;
    case 'i':
    case 'x': {
        const bool include = key == 'i';
        if (!filter_searcher.prompt(include ? "include lines matching" : "exclude lines matching", ere_searching,
                                    case_sensitive_searching)) {
            skip_line_redraw = 1;
            return 1;
        }
        show_progress(include ? "including ..." : "excluding ...");
        BuildNotes notes;
        Panel* built = include ? include_matching(&notes) : exclude_matching(&notes);
        push(built, notes);
        return 1;
    }
    case 'S': {
        if (!sort_searcher.prompt("sort after", ere_searching, case_sensitive_searching)) {
            skip_line_redraw = 1;
            return 1;
        }
        int ascending = 0;
        if (!prompt_yes_no("ascending: ", &ascending)) {
            show_message("aborted");
            skip_line_redraw = 1;
            return 1;
        }
        sort_ascending = ascending;
        static const ChoiceItem comparisons[] = {
            {"textual", SORT_TEXTUAL, 0, 0},
            {"unsigned-numeric", SORT_UNSIGNED_NUMERIC, 0, 0},
            {"signed-numeric", SORT_SIGNED_NUMERIC, 0, 0},
        };
        const ChoiceItem* chosen = nullptr;
        if (!prompt_choice("comparison type: ", &chosen, comparisons, 3, 0)) {
            show_message("aborted");
            skip_line_redraw = 1;
            return 1;
        }
        sort_comparison = chosen->value;
        show_progress("sorting ...");
        BuildNotes notes;
        Panel* built = sort_lines(&notes);
        push(built, notes);
        return 1;
    }
    case 'N': {
        show_progress("snapshotting ...");
        BuildNotes notes;
        Panel* built = snapshot(&notes);
        push(built, notes);
        return 1;
    }
    }
    return 0;
}

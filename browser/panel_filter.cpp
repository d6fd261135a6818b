#include "browser/panel.h"
#include "browser/searcher.h"
#include "foundation/polling.h"

namespace {

// Copies, in order, the lines whose match of the filter pattern is wanted.
// A line whose building a break stopped is never judged: the loop stops.
Panel* filtered(const Panel& panel, int wanted, const char* description, BuildNotes* notes)
{
    Panel* built = panel.empty_copy();
    built->title_suffix = panel.title_suffix + description + filter_searcher.pattern();
    BuildNotes seen;
    forget_breaks();
    for (Line* line = panel.lines.first(); line; line = static_cast<Line*>(line->next)) {
        TextEnd end = TextEnd::whole;
        const String text = line->whole_text(&end);
        const int matched = end != TextEnd::interrupted && filter_searcher.matches(text.text());
        if (break_requested()) {
            delete built;
            return nullptr;
        }
        if (end == TextEnd::bound)
            ++seen.cut_lines;
        if (matched == wanted)
            built->append_line(line->clone());
    }
    if (notes)
        *notes = seen;
    return built;
}

}  // namespace

Panel* Panel::include_matching(BuildNotes* notes) const { return filtered(*this, 1, ", include ", notes); }

Panel* Panel::exclude_matching(BuildNotes* notes) const { return filtered(*this, 0, ", exclude ", notes); }

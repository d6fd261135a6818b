#include "browser/panel.h"
#include "browser/searcher.h"
#include "foundation/polling.h"

namespace {

// Copies, in order, the lines whose match of the filter pattern is wanted.
Panel* filtered(const Panel& panel, int wanted, const char* description)
{
    Panel* built = panel.empty_copy();
    built->title_suffix = panel.title_suffix + description + filter_searcher.pattern();
    (void)break_requested();
    for (Line* line = panel.lines.first(); line; line = static_cast<Line*>(line->next)) {
        const int matched = filter_searcher.matches(line->text().text());
        if (break_requested()) {
            delete built;
            return nullptr;
        }
        if (matched == wanted)
            built->append_line(line->clone());
    }
    return built;
}

}  // namespace

Panel* Panel::include_matching() const { return filtered(*this, 1, ", include "); }

Panel* Panel::exclude_matching() const { return filtered(*this, 0, ", exclude "); }

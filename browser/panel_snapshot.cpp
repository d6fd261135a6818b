#include "browser/panel.h"

// The copies show the texts of this moment for as long as they live: a
// LineText ignores the relocation that stepping a data panel sends it.
Panel* Panel::snapshot() const
{
    Panel* built = empty_copy();
    built->title_suffix = title_suffix + ", snapshotted";
    for (Line* line = lines.first(); line; line = static_cast<Line*>(line->next))
        built->append_line(new LineText(line->text(), line->tag));
    return built;
}

#include "browser/panel.h"
#include "foundation/polling.h"

// The copies show the texts of this moment for as long as they live: a
// LineText ignores the relocation that stepping a data panel sends it.
// A break stops the copying, since a text cut by it would be kept as if it
// were whole.
Panel* Panel::snapshot(BuildNotes* notes) const
{
    Panel* built = empty_copy();
    built->title_suffix = title_suffix + ", snapshotted";
    BuildNotes seen;
    std::size_t kept = 0;
    forget_breaks();
    for (Line* line = lines.first(); line; line = static_cast<Line*>(line->next)) {
        TextEnd end = TextEnd::whole;
        const String text = line->whole_text(&end);
        kept += std::size_t(text.length());
        if (kept > kept_texts_bound)
            seen.kept_too_much = true;
        if (break_requested() || seen.kept_too_much) {
            delete built;
            built = nullptr;
            break;
        }
        if (end == TextEnd::bound)
            ++seen.cut_lines;
        built->append_line(new LineText(text, line->tag));
    }
    if (notes)
        *notes = seen;
    return built;
}

#include <algorithm>
#include <cstring>
#include <vector>

#include "browser/panel.h"
#include "browser/panel_find.h"
#include "browser/searcher.h"
#include "foundation/number_text.h"
#include "foundation/polling.h"

// Returns 0 and leaves value alone when no digit follows the blanks and sign, so "- 5" is refused.
int parse_sort_number(const char* text, Number* value)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\v' || *text == '\f' || *text == '\r')
        ++text;
    const bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        ++text;
    if (*text < '0' || *text > '9')
        return 0;
    // The sign is already skipped; "-12" becomes 12 subtracted from 0, which wraps to a huge
    // unsigned key but reads as -12 in the signed comparison.
    Number v = parse_number(text);
    *value = negative ? Number(0) - v : v;
    return 1;
}

namespace {

// Each gives the ascending order's sign; the caller flips it for descending.
int compare_text_keys(const LineAndString& a, const LineAndString& b)
{
    // Compares byte by byte, so "10" sorts before "9".
    return std::strcmp(a.text_key.text(), b.text_key.text());
}

int compare_unsigned_keys(const LineAndString& a, const LineAndString& b)
{
    // Compared rather than subtracted, since a difference could wrap and give the wrong sign.
    return a.number_key < b.number_key ? -1 : a.number_key > b.number_key ? 1 : 0;
}

int compare_signed_keys(const LineAndString& a, const LineAndString& b)
{
    const SNumber x = static_cast<SNumber>(a.number_key), y = static_cast<SNumber>(b.number_key);
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

Panel* Panel::sort_lines(BuildNotes* notes) const
{
    // Each line is rendered once, into its record; the sort compares the
    // stored keys.
    std::vector<LineAndString> records;
    records.reserve(static_cast<std::size_t>(line_count()));
    BuildNotes seen;
    std::size_t kept = 0;
    const auto give_up = [&] {
        for (LineAndString& r : records)
            delete r.line;
        if (notes)
            *notes = seen;
        return nullptr;
    };
    forget_breaks();
    for (Line* line = lines.first(); line; line = static_cast<Line*>(line->next)) {
        TextEnd end = TextEnd::whole;
        String text = line->whole_text(&end);
        int start = 0, end_offset = 0;
        const int found = end != TextEnd::interrupted && sort_searcher.match_extent(text.text(), &start, &end_offset);
        if (break_requested())
            return give_up();
        if (end == TextEnd::bound)
            ++seen.cut_lines;
        LineAndString r{line->clone(), String(""), 0};
        if (found) {
            r.text_key = String(text.text() + end_offset);
            kept += std::size_t(r.text_key.length());
        }
        records.push_back(r);
        if (kept > kept_texts_bound) {
            seen.kept_too_much = true;
            return give_up();
        }
    }

    int (*compare)(const LineAndString&, const LineAndString&) = compare_text_keys;
    const char* description = ", textual sort ";
    if (sort_comparison == SORT_UNSIGNED_NUMERIC || sort_comparison == SORT_SIGNED_NUMERIC) {
        for (LineAndString& r : records)
            if (!parse_sort_number(r.text_key.text(), &r.number_key))
                r.number_key = 0;
        if (sort_comparison == SORT_UNSIGNED_NUMERIC) {
            compare = compare_unsigned_keys;
            description = ", unsigned-numeric sort ";
        } else {
            compare = compare_signed_keys;
            description = ", signed-numeric sort ";
        }
    }
    // Lines with equal keys keep their order in this panel, both ways, so a
    // sort by one key after a sort by another orders by both.
    const int sign = sort_ascending ? 1 : -1;
    std::stable_sort(records.begin(), records.end(),
              [&](const LineAndString& a, const LineAndString& b) { return sign * compare(a, b) < 0; });

    Panel* built = empty_copy();
    built->title_suffix = title_suffix + description + sort_searcher.pattern() + (sort_ascending ? " asc" : " desc");
    for (LineAndString& r : records)
        built->append_line(r.line);
    if (notes)
        *notes = seen;
    return built;
}

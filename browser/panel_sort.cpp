#include <algorithm>
#include <cstring>
#include <vector>

#include "browser/panel.h"
#include "browser/panel_find.h"
#include "browser/searcher.h"
#include "foundation/number_text.h"
#include "foundation/polling.h"

int parse_sort_number(const char* text, Number* value)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\v' || *text == '\f' || *text == '\r')
        ++text;
    const bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        ++text;
    if (*text < '0' || *text > '9')
        return 0;
    Number v = parse_number(text);
    *value = negative ? Number(0) - v : v;
    return 1;
}

namespace {

// Each gives the ascending order's sign; the caller flips it for descending.
int compare_text_keys(const LineAndString& a, const LineAndString& b)
{
    return std::strcmp(a.text_key.text(), b.text_key.text());
}

int compare_unsigned_keys(const LineAndString& a, const LineAndString& b)
{
    return a.number_key < b.number_key ? -1 : a.number_key > b.number_key ? 1 : 0;
}

int compare_signed_keys(const LineAndString& a, const LineAndString& b)
{
    const SNumber x = static_cast<SNumber>(a.number_key), y = static_cast<SNumber>(b.number_key);
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

Panel* Panel::sort_lines() const
{
    // Each line is rendered once, into its record; the sort compares the
    // stored keys.
    std::vector<LineAndString> records;
    records.reserve(static_cast<std::size_t>(line_count()));
    (void)break_requested();
    for (Line* line = lines.first(); line; line = static_cast<Line*>(line->next)) {
        String text = line->text();
        int start = 0, end = 0;
        const int found = sort_searcher.match_extent(text.text(), &start, &end);
        if (break_requested()) {
            for (LineAndString& r : records)
                delete r.line;
            return nullptr;
        }
        LineAndString r{line->clone(), String(""), 0};
        if (found)
            r.text_key = String(text.text() + end);
        records.push_back(r);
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
    return built;
}

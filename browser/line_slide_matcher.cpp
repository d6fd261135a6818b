/*
 * Shows one entry of the shared matcher table and lets a key set it. The entry is read anew for
 * each drawing.
 */
#include "browser/line_slide_matcher.h"

#include <cstdio>
#include <string>

#include "browser/commands.h"
#include "browser/slide_matchers.h"

String LineSlideMatcher::text() const
{
    char number[16];
    // The user counts from 1, so index 0 shows as 1; two digits keep the columns aligned up to 99.
    std::snprintf(number, sizeof number, "%2d : ", index + 1);
    std::string out = number;
    const Searcher& matcher = slide_matchers[index];
    if (!matcher.is_set()) {
        out += "disabled :";
        return String(out.c_str());
    }
    // The pattern always starts at the same column.
    out += matcher.is_ere() ? "ERE " : "    ";
    out += matcher.case_sensitive() ? "     : " : "I    : ";
    out += matcher.pattern();
    return String(out.c_str());
}

int LineSlideMatcher::handle_key(std::int32_t key)
{
    if (key != '=')
        return Line::handle_key(key);
    set_slide_matcher_command(index);
    return 1;
}

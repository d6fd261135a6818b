/*
 * Supplies the defaults of a plain line: empty text, no key help, no reaction to a move, and the
 * tag toggle that derived lines reach through handle_key.
 */
#include "browser/line.h"

#include <string>

std::size_t line_text_bound_in_force = line_text_bound;

String Line::text() const { return String(""); }

String Line::whole_text(TextEnd* end) const
{
    *end = TextEnd::whole;
    return text();
}

String Line::text_within(int limit) const
{
    String t = text();
    if (t.length() <= limit)
        return t;
    // A negative limit keeps nothing.
    return String(std::string(t.text(), std::size_t(limit < 0 ? 0 : limit)).c_str());
}

String Line::key_help() const { return String(""); }

int Line::handle_key(std::int32_t key)
{
    if (key == key::alt_t) {
        tag = !tag;
        return 1;
    }
    return 0;
}

void Line::relocate(Number) {}

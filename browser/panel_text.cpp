/*
 * Turns a text stream into a panel of fixed lines, each expanded to its display form before it is
 * stored. The expansion also serves callers that have a plain string.
 */
#include "browser/panel_text.h"

#include <cstring>
#include <istream>
#include <string>

#include "foundation/char_display.h"
#include "foundation/polling.h"

PanelText::PanelText(const String& name_) : name(name_) {}

PanelText::PanelText(const String& name_, std::istream& in) : name(name_)
{
    char raw[line_text_limit + 1];
    char shown[line_text_limit + 1];
    while (in.good()) {
        loop_hook();
        in.getline(raw, sizeof raw);
        std::size_t length = static_cast<std::size_t>(in.gcount());
        // getline fails with exactly the limit stored only if the line goes on; one that just fits
        // also counts its line feed. Without the clear the loop would end here.
        if (in.fail() && !in.bad() && !in.eof() && length == line_text_limit) {
            // A longer line: its first part now, the rest as the next line.
            in.clear();
        } else if (length == 0) {
            // Nothing was extracted, so the stream has ended; an empty line still counts 1 for its
            // line feed.
            break;
        } else if (!in.fail() && !in.eof()) {
            --length;  // the line feed is counted but not stored
        }
        expand_text_line(raw, length, shown, line_text_limit);
        append_line(new LineText(String(shown)));
    }
}

Panel* PanelText::empty_copy() const { return new PanelText(name); }

String PanelText::title() const { return name; }

Panel* PanelText::clone() const { return new PanelText(*this); }

void expand_text_line(const char* text, char* out, int limit)
{
    expand_text_line(text, std::strlen(text), out, limit);
}

void expand_text_line(const char* text, std::size_t length, char* out, int limit)
{
    int column = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const int c = static_cast<unsigned char>(text[i]);
        // The width depends on the column, as for tabs. A character that would pass the limit is
        // dropped whole and ends the text.
        const int w = char_display_width(c, column);
        if (column + w > limit)
            break;
        const char* shown = char_display_text(c, column);
        const std::size_t n = std::strlen(shown);
        std::memcpy(out + at, shown, n);
        // Bytes and columns are counted apart; only columns are held to the limit.
        at += n;
        column += w;
    }
    out[at] = '\0';
}

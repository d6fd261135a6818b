// A panel of fixed text lines without a target address: a text file, or a
// list its creator fills (sessions, memory sections, slide matchers).
#pragma once

#include <cstddef>
#include <iosfwd>

#include "browser/panel.h"
#include "foundation/string.h"

class PanelText : public Panel {
public:
    explicit PanelText(const String& name_);
    // One LineText per line of the stream, each in its display form.
    PanelText(const String& name_, std::istream& in);
    PanelText(const PanelText&) = default;

    Panel* empty_copy() const override;
    String title() const override;
    Panel* clone() const override;
    ~PanelText() override = default;

    String name;
};

// The display form of text within limit columns (tabs expanded, characters
// the console cannot show as '.'), NUL-terminated; out holds limit + 1.
void expand_text_line(const char* text, char* out, int limit);
// The same over length characters, a NUL among them shown like any other
// character the console cannot show.
void expand_text_line(const char* text, std::size_t length, char* out, int limit);

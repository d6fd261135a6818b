// One memory section of the global list, in the sections panel.
#pragma once

#include "browser/line.h"

class MemSection;

class LineMemSection : public Line {
public:
    LineMemSection(MemSection* section_, int tag_ = 0) : Line(tag_), section(section_) {}
    LineMemSection* clone() const override { return new LineMemSection(*this); }
    String text() const override;
    String key_help() const override { return String(", W, o"); }
    // W (save) and o (options) join here with the commands and prompts.

    MemSection* section;  // not owned

protected:
    LineMemSection(const LineMemSection&) = default;
};

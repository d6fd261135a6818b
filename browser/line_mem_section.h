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
    // W saves the section, o sets its options.
    int handle_key(std::int32_t key) override;

    MemSection* section;  // not owned

protected:
    LineMemSection(const LineMemSection&) = default;
};

// One text line of a byte range: the bytes between two line ends shown as
// characters in double quotes.
#pragma once

#include <cstdint>

#include "browser/line.h"

class LineDatumLine : public LineDatum {
public:
    LineDatumLine(std::int32_t line_number_, Number base_, Number offset_, Number length_, int tag_ = 0)
        : LineDatum(tag_), line_number(line_number_), base(base_), offset(offset_), length(length_) {}
    LineDatumLine* clone() const override { return new LineDatumLine(*this); }
    String text() const override;
    String key_help() const override { return String(", ="); }
    // =, E, Z, DEL and Insert act on the line's bytes.
    int handle_key(std::int32_t key) override;
    // The base moves, so every line of a panel moves while offsets stay.
    void relocate(Number delta) override { base += delta; }

    std::int32_t line_number;
    Number base;
    Number offset;
    Number length;

protected:
    LineDatumLine(const LineDatumLine&) = default;
};

// A byte range cut into text lines at their line ends.
#pragma once

#include <cstdint>

#include "browser/panel_data.h"

// Longest text line; a longer run without a line end continues on the next.
inline constexpr std::uint32_t text_line_limit = 470;

// Length of the text line at address, its line end (LF, CR LF, lone CR or
// NUL) included; 0 when the first byte cannot be read.
std::uint32_t text_line_length(Number address);

class PanelDataLines : public PanelData {
public:
    PanelDataLines(Number address_, Number length_);
    PanelDataLines(SharedFieldList* shared, Number address_, Number length_);
    PanelDataLines(const PanelDataLines&) = default;

    Panel* empty_copy() const override;
    String title() const override;
    Panel* clone() const override;
    ~PanelDataLines() override = default;

    Number length;
};

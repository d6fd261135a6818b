// Disassembled instructions from an address on, one line each, until the
// symbol changes, decoding fails or stops, or the list is long enough.
#pragma once

#include "browser/panel_data.h"

// Room for one instruction's text while the panel is built.
inline constexpr int code_walk_text_size = 504;

class PanelDataCode : public PanelData {
public:
    // With no_lines set the panel starts empty (an empty copy to fill).
    PanelDataCode(int no_lines, Number address_);
    PanelDataCode(const PanelDataCode&) = default;

    // Empty and with a field list of its own: code lines use no fields.
    Panel* empty_copy() const override;
    String title() const override;
    Panel* clone() const override;
    ~PanelDataCode() override = default;
};

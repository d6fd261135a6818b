// One disassembled instruction of a code panel.
#pragma once

#include <cstdint>

#include "browser/line.h"

// A code line's text is built in this much room, NUL included: the prefix
// columns, then the instruction text.
inline constexpr int code_line_size = 304;

class LineDatumCode : public LineDatum {
public:
    LineDatumCode(Number address_, Number offset_, Number length_, int tag_ = 0)
        : LineDatum(tag_), address(address_), offset(offset_), length(length_) {}
    LineDatumCode* clone() const override { return new LineDatumCode(*this); }
    String text() const override;
    String key_help() const override;
    // c opens code at the instruction's code target, * a def at its data
    // target; without a target the key goes on to the panel.
    int handle_key(std::int32_t key) override;
    void relocate(Number delta) override { address += delta; }

    Number address;
    Number offset;
    // As built: a disassembler that decodes another length later leaves it.
    Number length;

protected:
    LineDatumCode(const LineDatumCode&) = default;
};

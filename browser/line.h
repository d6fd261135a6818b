// One row of a panel. Lines keep no rendered text of target memory: every
// call of text() builds the text afresh.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/list.h"
#include "foundation/number.h"
#include "foundation/string.h"

// No line's text is built past this many characters. A text is as long as
// its value makes it, and only values nested through pointers, which
// multiply with every level, come near this; the operations that read whole
// texts say so when one does.
inline constexpr std::size_t line_text_bound = std::size_t(1) << 25;
// For tests and fuzzing: the bound that is kept, line_text_bound unless
// lowered.
extern std::size_t line_text_bound_in_force;

// How the text that whole_text gives ended: it is all there, it was cut at
// the bound, or a break stopped its building (and was handed back).
enum class TextEnd { whole, bound, interrupted };

namespace key {
inline constexpr std::int32_t alt_t = 0x1400;
}

class Line : public ListElement {
public:
    explicit Line(int tag_ = 0) : tag(tag_) {}
    ~Line() override = default;

    // Virtual operations in slot order after the destructor and clone.
    Line* clone() const override { return new Line(*this); }
    virtual String text() const;
    // What the line adds to the key-help row; every item starts with ", ".
    virtual String key_help() const;
    // 1 when the line took the key.
    virtual int handle_key(std::int32_t key);
    // Follows a move of the panel's address (two's complement downwards).
    virtual void relocate(Number delta);
    // The text cut to its first limit characters; lines whose text grows
    // with nested values build only that much.
    virtual String text_within(int limit) const;
    // The text for the operations that read a line whole: find, tags,
    // filters, sort and snapshot. Only a text that grows with nested values
    // is ever cut.
    virtual String whole_text(TextEnd* end) const;

    int tag;

protected:
    Line(const Line&) = default;
};

class LineText : public Line {
public:
    LineText(const String& text_, int tag_ = 0) : Line(tag_), fixed_text(text_) {}
    LineText* clone() const override { return new LineText(*this); }
    String text() const override { return fixed_text; }

    String fixed_text;

protected:
    LineText(const LineText&) = default;
};

// A line that shows target memory: its text and its move are its own.
class LineDatum : public Line {
public:
    explicit LineDatum(int tag_ = 0) : Line(tag_) {}
    String text() const override = 0;
    void relocate(Number delta) override = 0;

protected:
    LineDatum(const LineDatum&) = default;
};

// A fixed text among datum lines: the closing notes of data panels.
class LineDatumText : public LineDatum {
public:
    LineDatumText(const String& text_, int tag_ = 0) : LineDatum(tag_), fixed_text(text_) {}
    LineDatumText* clone() const override { return new LineDatumText(*this); }
    String text() const override { return fixed_text; }
    void relocate(Number) override {}

    String fixed_text;

protected:
    LineDatumText(const LineDatumText&) = default;
};

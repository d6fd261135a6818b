// One slide matcher in the list of them (Alt-M): its number, kind and
// pattern; '=' sets it anew.
#pragma once

#include "browser/line.h"

class LineSlideMatcher : public Line {
public:
    explicit LineSlideMatcher(int index_, int tag_ = 0) : Line(tag_), index(index_) {}
    LineSlideMatcher* clone() const override { return new LineSlideMatcher(*this); }
    String text() const override;
    String key_help() const override { return String(", ="); }
    int handle_key(std::int32_t key) override;

    int index;  // into slide_matchers

protected:
    LineSlideMatcher(const LineSlideMatcher&) = default;
};

// The base of every panel that shows target memory at an address. A data
// panel is never rebuilt: its lines re-read memory whenever they are drawn,
// and stepping moves the panel and every line by the same delta.
#pragma once

#include <cstdint>
#include <string>

#include "browser/panel.h"
#include "foundation/list.h"
#include "foundation/number.h"
#include "language/field.h"

// The Fields a panel kind made for its lines (element, parent and list
// fields), shared by the panel and its clones and copies, whose cloned lines
// point to the same Fields.
struct SharedFieldList {
    ListOf<Field> fields;
    std::int32_t count = 1;
};

class PanelData : public Panel {
public:
    explicit PanelData(Number address_);
    // Shares the list (the kinds' empty copies).
    PanelData(SharedFieldList* shared, Number address_);
    // Shares the list and copies the panel part with clones of the lines.
    PanelData(const PanelData& other);

    Panel* empty_copy() const override;
    Panel* clone() const override;
    ~PanelData() override;
    int handle_key(std::int32_t key) override;

    // Moves every line and the panel by delta (wrapping).
    void step(Number delta);
    // The step keys ( ) < >: steps and returns the message to show, or null
    // when the key is none of them.
    const char* step_for_key(std::int32_t key);

    // The power address slide (direction: 0 backwards, 1 forwards): slide
    // asks for a set-up and runs it; repeat_slide runs the last set-up.
    void slide(int direction);
    void repeat_slide(int direction);
    // 1 when the slide may run; any failure forgets the previous set-up.
    int setup_slide(int direction);
    // Steps until the lines match, the bound is passed or a break comes;
    // ends with one message.
    void run_slide(int direction);
    // 1 when the lines, rendered afresh, satisfy the set matchers.
    int slide_matches() const;

    // Adopts a Field that lines of this panel will point to.
    Field* keep_field(Field* field);

    Number address;
    SharedFieldList* shared_fields;  // never null

protected:
    // The kinds' titles: head (formatted with the kind's name) followed by
    // the panel's present address as titles show it.
    String title_with_address(const char* head) const;
};

// Formats head_format with one name argument; names longer than a title
// allows are cut by the format's precision.
std::string format_title_head(const char* head_format, const char* name);

// The elements of a linked list, followed once through a link field from
// the first element's address until a limit, a loop or a bad link.
#pragma once

#include "browser/panel_data.h"
#include "browser/prefix_columns.h"

class PanelDataLelems : public PanelData {
public:
    PanelDataLelems(const Field* link, Number first_address, int open_level);
    PanelDataLelems(SharedFieldList* shared, Number address_, const char* def_name_,
                    const char* link_name_);
    PanelDataLelems(const PanelDataLelems&) = default;

    Panel* empty_copy() const override;
    String title() const override;
    Panel* clone() const override;
    ~PanelDataLelems() override = default;

    char def_name[panel_name_max + 1];
    char link_name[panel_name_max + 1];
};

// The elements of an array field, each shown through one element field that
// the panel keeps, up to max_lines of them.
#pragma once

#include "browser/panel_data.h"
#include "browser/prefix_columns.h"

class PanelDataElems : public PanelData {
public:
    // The array field may be a temporary: the panel copies what it needs.
    PanelDataElems(const Field* array, Number address_of_first);
    PanelDataElems(SharedFieldList* shared, Number address_, const char* name_);
    PanelDataElems(const PanelDataElems&) = default;

    Panel* empty_copy() const override;
    String title() const override;
    Panel* clone() const override;
    ~PanelDataElems() override = default;

    char name[panel_name_max + 1];
};

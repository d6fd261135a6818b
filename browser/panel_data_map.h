// The maplets of a numeric field's map, each shown as present (1) or not (0)
// in the field's value.
#pragma once

#include "browser/panel_data.h"
#include "browser/prefix_columns.h"

class Map;

class PanelDataMap : public PanelData {
public:
    // The field belongs to a def or to a panel below this one, which
    // outlives it.
    PanelDataMap(Field* field, Number address_, Map* map);
    PanelDataMap(SharedFieldList* shared, Number address_, const char* map_name_);
    PanelDataMap(const PanelDataMap&) = default;

    Panel* empty_copy() const override;
    String title() const override;
    Panel* clone() const override;
    ~PanelDataMap() override = default;

    char map_name[panel_name_max + 1];
};

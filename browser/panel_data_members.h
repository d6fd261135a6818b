// The members of a def at an address, one line per field.
#pragma once

#include "browser/panel_data.h"

class Defn;

class PanelDataMembers : public PanelData {
public:
    PanelDataMembers(Defn* def_, Number address_);
    PanelDataMembers(SharedFieldList* shared, Number address_, Defn* def_);
    PanelDataMembers(const PanelDataMembers&) = default;

    Panel* empty_copy() const override;
    String title() const override;
    Panel* clone() const override;
    ~PanelDataMembers() override = default;
    // $, ? and Alt-P use the def and come before the line's and panel's keys.
    int handle_key(std::int32_t key) override;

    Defn* def;  // borrowed from the definitions store
};

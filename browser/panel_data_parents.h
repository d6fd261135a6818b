// Every def that holds a def as a member, laid over memory so that the
// member lies at the panel's address.
#pragma once

#include "browser/panel_data.h"

class Defn;

class PanelDataParents : public PanelData {
public:
    PanelDataParents(Defn* def_, Number address_);
    PanelDataParents(SharedFieldList* shared, Number address_, Defn* def_);
    PanelDataParents(const PanelDataParents&) = default;

    Panel* empty_copy() const override;
    String title() const override;
    Panel* clone() const override;
    ~PanelDataParents() override = default;

    Defn* def;  // borrowed
};

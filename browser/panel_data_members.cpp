#include "browser/panel_data_members.h"

#include "browser/line_datum_fl.h"
#include "language/defn.h"

PanelDataMembers::PanelDataMembers(Defn* def_, Number address_) : PanelData(address_), def(def_)
{
    for (Field* f = def->fields.first(); f; f = static_cast<Field*>(f->next))
        append_line(new LineDatumFlMember(address + f->offset, f, (f->attributes & ATTR_TAG) != 0));
}

PanelDataMembers::PanelDataMembers(SharedFieldList* shared, Number address_, Defn* def_)
    : PanelData(shared, address_), def(def_)
{
}

Panel* PanelDataMembers::empty_copy() const { return new PanelDataMembers(shared_fields, address, def); }

Panel* PanelDataMembers::clone() const { return new PanelDataMembers(*this); }

String PanelDataMembers::title() const
{
    return title_with_address(format_title_head("members of %1.50s at ", def->name.text()).c_str());
}

int PanelDataMembers::handle_key(std::int32_t key)
{
    // $, ? and Alt-P join here with the commands and the session stacks.
    return PanelData::handle_key(key);
}

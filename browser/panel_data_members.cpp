/*
 * Shows each field of a def at the panel's address plus the field's offset. The lines point to the
 * def's own fields, so this constructor puts nothing in the shared list, and the def must outlive
 * the panel.
 */
#include "browser/panel_data_members.h"

#include "browser/commands.h"
#include "browser/line_datum_fl.h"
#include "browser/panel_data_parents.h"
#include "browser/panel_manager.h"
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
    // Member names of the def may be used in the expressions.
    Number dot = address;
    // These cases must come before the call to PanelData::handle_key, which also takes '$' and '?'
    // but passes no def, so member names would be unknown there.
    switch (key) {
    case '$':
        variable_command(&dot, def, address);
        return 1;
    case '?':
        evaluate_command(&dot, def, address);
        return 1;
    case 0x1900:  // Alt-P
        // The parents panel starts from the present address, after any steps made so far.
        the_panel_manager.push(new PanelDataParents(def, address));
        return 1;
    }
    return PanelData::handle_key(key);
}

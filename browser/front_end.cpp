#include "browser/front_end.h"

#include <iostream>
#include <string_view>
#include <unordered_set>

#include "browser/browser_settings.h"
#include "browser/panel_data_elems.h"
#include "browser/panel_data_lelems.h"
#include "browser/panel_data_members.h"
#include "language/defn.h"
#include "language/field.h"

namespace {

// Several sessions may start on one field; the increment is for the field,
// not for each of them.
std::unordered_set<const Field*>& raised_fields()
{
    static std::unordered_set<const Field*> raised;
    return raised;
}

void raise_open_level_once(Field* field, std::uint16_t increment)
{
    if (!raised_fields().insert(field).second)
        return;
    int level = field->open_level + increment;
    if (level > open_level_limit)
        level = open_level_limit;
    field->open_level = static_cast<std::uint16_t>(level);
}

bool is_list_link(const Field* field, const Defn* def)
{
    return (field->attributes & ATTR_PTR) && field->count == 1 &&
           std::string_view(field->pointer_target_name.text()) == def->name.text();
}

}  // namespace

void forget_raised_open_levels() { raised_fields().clear(); }

PanelData* make_initial_panel(Defn* def, Field* field, Number address, std::uint16_t detail_increment)
{
    if (!field)
        return new PanelDataMembers(def, address);
    raise_open_level_once(field, detail_increment);
    if (is_list_link(field, def))
        return new PanelDataLelems(field, address, field->open_level);
    return new PanelDataElems(field, address + field->offset);
}

int print_session(Defn* def, Field* field, Number address, std::uint16_t detail_increment)
{
    PanelData* panel = make_initial_panel(def, field, address, detail_increment);
    panel->print_lines(std::cout);
    delete panel;
    // Buffered output fails only when written out, as on a full device.
    std::cout.flush();
    return !std::cout.fail() && !std::cout.bad();
}

/*
 * Builds one line per maplet, all on the same address and field, so stepping moves them together.
 * A first pass finds the longest name, because each line is given that common width when it is
 * made.
 */
#include "browser/panel_data_map.h"

#include "browser/line_datum_maplet.h"
#include "language/map.h"

PanelDataMap::PanelDataMap(Field* field, Number address_, Map* map) : PanelData(address_)
{
    copy_trimmed_name(map_name, map->name.text(), panel_name_max);
    int width = 0;
    for (Maplet* m = map->maplets.first(); m; m = static_cast<Maplet*>(m->next))
        if (m->name.length() > width)
            width = m->name.length();
    for (Maplet* m = map->maplets.first(); m; m = static_cast<Maplet*>(m->next))
        append_line(new LineDatumMaplet(address, field, m, width));
}

// The map's name is enough here, as the field and map serve only to make lines.
PanelDataMap::PanelDataMap(SharedFieldList* shared, Number address_, const char* map_name_)
    : PanelData(shared, address_)
{
    copy_trimmed_name(map_name, map_name_, panel_name_max);
}

Panel* PanelDataMap::empty_copy() const { return new PanelDataMap(shared_fields, address, map_name); }

Panel* PanelDataMap::clone() const { return new PanelDataMap(*this); }

String PanelDataMap::title() const
{
    return title_with_address(format_title_head("maplets of %1.50s at ", map_name).c_str());
}

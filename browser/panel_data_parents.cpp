/*
 * Builds a data panel that lists each place where one def sits directly inside another. The
 * filling constructor walks every bucket of defn_table and adds a line for each member whose
 * nested def is this one. The other constructor adds no lines, so empty_copy can hand filters and
 * sorts a bare panel on the same shared fields.
 */
#include "browser/panel_data_parents.h"

#include <cstdio>

#include "browser/line_datum_fl.h"
#include "language/definition_store.h"

namespace {

// Parent lines are labelled by the member that holds the def.
constexpr int parent_label_width = 20;

}  // namespace

PanelDataParents::PanelDataParents(Defn* def_, Number address_) : PanelData(address_), def(def_)
{
    for (int b = 0; b < name_bucket_count; ++b) {
        for (Defn* parent = defn_table[b].first(); parent; parent = static_cast<Defn*>(parent->next)) {
            for (Field* m = parent->fields.first(); m; m = static_cast<Field*>(m->next)) {
                // The def is matched by pointer, not by name.
                if (m->type != FT_DEF || m->nested_def != def)
                    continue;
                char label[parent_label_width + 1];
                // Pads or cuts the name to exactly 20 characters, which with the NUL fills label.
                std::snprintf(label, sizeof label, "%-20.20s", m->name.text());
                Field* g = keep_field(new Field);
                // The parent starts before the panel's address: with address 0x1000 and a member
                // at offset 0x10, the line lies at 0xFF0 and this offset is minus 0x10, wrapped.
                g->offset = Number(0) - m->offset;
                g->count = 1;
                g->type = FT_DEF;
                g->bit_range = m->bit_range;
                g->attributes = 0;
                g->element_size = parent->size;
                g->nested_def = parent;
                g->add = 0;
                g->mult = 1;
                g->map = nullptr;
                g->name = label;
                g->open_level = 1;
                g->width = m->width;
                g->owner = nullptr;
                append_line(new LineDatumFlMember(address - m->offset, g));
            }
        }
    }
}

PanelDataParents::PanelDataParents(SharedFieldList* shared, Number address_, Defn* def_)
    : PanelData(shared, address_), def(def_)
{
}

Panel* PanelDataParents::empty_copy() const { return new PanelDataParents(shared_fields, address, def); }

Panel* PanelDataParents::clone() const { return new PanelDataParents(*this); }

String PanelDataParents::title() const
{
    return title_with_address(format_title_head("parents of %1.50s at ", def->name.text()).c_str());
}

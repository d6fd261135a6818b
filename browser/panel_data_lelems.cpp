/*
 * Follows a linked list through target memory in the constructor: show the element, fetch its
 * link, turn the value into the next address. Each way out of the loop adds a note line with the
 * reason. The lines share one Field built here from the link and its owner, so the link itself is
 * needed only during construction. Later steps move the lines without following the links again.
 */
#include "browser/panel_data_lelems.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "browser/browser_settings.h"
#include "browser/line_datum_fl.h"
#include "foundation/number_text.h"
#include "foundation/polling.h"
#include "language/defn.h"
#include "sources/mem_section.h"

namespace {

void copy_cut_name(char* out, const char* name)
{
    std::strncpy(out, name, panel_name_max);
    // strncpy writes no terminator when the name fills the whole room.
    out[panel_name_max] = '\0';
}

String note_at(const char* text, Number address)
{
    std::string out = text;
    char hex[40];
    char* end = format_hex(hex, static_cast<int>(address_bits), address);
    out.append(hex, end - hex);
    return String(out.c_str());
}

}  // namespace

PanelDataLelems::PanelDataLelems(const Field* link, Number first_address, int open_level)
    : PanelData(first_address)
{
    // A link may have no owner; the def name is then empty and the element size 0.
    Defn* owner = link->owner;
    copy_cut_name(def_name, owner ? owner->name.text() : "");
    copy_trimmed_name(link_name, link->name.text(), panel_name_max);

    Field* element = keep_field(new Field);
    element->offset = 0;
    element->count = 1;
    element->type = FT_DEF;
    element->bit_range = link->bit_range;
    element->attributes = 0;
    element->element_size = owner ? owner->size : 0;
    element->nested_def = owner;
    element->add = 0;
    element->mult = 1;
    element->map = nullptr;
    element->open_level = static_cast<std::uint16_t>(open_level);
    element->width = link->width;
    element->owner = nullptr;

    // A set of the addresses seen finds a return to any earlier element in
    // time proportional to the list's length.
    std::unordered_set<Number> visited;
    visited.reserve(static_cast<std::size_t>(max_lines));
    Number cur = first_address;
    for (std::uint32_t i = 0;; ++i) {
        loop_hook();
        // Tested before the loop check: with max_lines at 3, a ring of three elements ends in "...
        // more", not in "... looped back to".
        if (i == static_cast<std::uint32_t>(max_lines)) {
            append_line(new LineDatumText("... more"));
            break;
        }
        // insert reports false for an address already present. For A, B, C and back to B, the
        // fourth insert fails and the note names B, so a loop that misses the first element is
        // found too.
        if (!visited.insert(cur).second) {
            append_line(new LineDatumText(note_at("... looped back to ", cur)));
            break;
        }
        append_line(new LineDatumFlLelem(cur, element, i));
        const Number link_address = cur + link->offset;
        Number value = 0;
        if (!link->fetch(&value, link_address)) {
            append_line(new LineDatumText(note_at("... can't fetch value at ", link_address)));
            break;
        }
        // Zero ends the list unless the link carries ATTR_NULL; then it is followed like any other
        // value.
        if (value == 0 && !(link->attributes & ATTR_NULL)) {
            append_line(new LineDatumText(note_at("... can't follow null pointer at ", link_address)));
            break;
        }
        cur = link->pointer_target(owner, value, link_address);
    }
}

PanelDataLelems::PanelDataLelems(SharedFieldList* shared, Number address_, const char* def_name_,
                                 const char* link_name_)
    : PanelData(shared, address_)
{
    copy_cut_name(def_name, def_name_);
    copy_cut_name(link_name, link_name_);
}

Panel* PanelDataLelems::empty_copy() const
{
    return new PanelDataLelems(shared_fields, address, def_name, link_name);
}

Panel* PanelDataLelems::clone() const { return new PanelDataLelems(*this); }

String PanelDataLelems::title() const
{
    char buf[360];
    // The precision keeps at most 50 characters of the def name, and snprintf cuts the whole to
    // the buffer.
    std::snprintf(buf, sizeof buf, "list of %1.50s linked by %s at ", def_name, link_name);
    return title_with_address(buf);
}

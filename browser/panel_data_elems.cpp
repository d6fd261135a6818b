/*
 * Places an array's elements at equal distances from the panel's address. All their lines point to
 * one Field kept in the shared list, so what differs between elements, the address, index and tag,
 * is handed to each line.
 */
#include "browser/panel_data_elems.h"

#include "browser/browser_settings.h"
#include "browser/line_datum_fl.h"

PanelDataElems::PanelDataElems(const Field* array, Number address_of_first) : PanelData(address_of_first)
{
    copy_trimmed_name(name, array->name.text(), panel_name_max);
    // Every element line shows this one field: a single element of the
    // array, which neither tags nor checks validity of its own.
    Field* element = keep_field(new Field(*array));
    element->count = 1;
    element->owner = nullptr;
    element->attributes &= ~(ATTR_TAG | ATTR_VALID);
    // Read from the array, since the element copy has just lost this attribute.
    const int tag = (array->attributes & ATTR_TAG) != 0;
    for (Number i = 0; i < array->count; ++i) {
        // An array of exactly max_lines elements ends the loop first and gets no note.
        if (i == static_cast<Number>(max_lines)) {
            append_line(new LineDatumText("... more"));
            break;
        }
        // With an element size of 8 and the panel at 0x1000, element 3 lies at 0x1018.
        append_line(new LineDatumFlElem(address + i * element->element_size, element,
                                        static_cast<std::uint32_t>(i), tag));
    }
}

PanelDataElems::PanelDataElems(SharedFieldList* shared, Number address_, const char* name_)
    : PanelData(shared, address_)
{
    copy_trimmed_name(name, name_, panel_name_max);
}

Panel* PanelDataElems::empty_copy() const { return new PanelDataElems(shared_fields, address, name); }

Panel* PanelDataElems::clone() const { return new PanelDataElems(*this); }

String PanelDataElems::title() const
{
    return title_with_address(format_title_head("elements of %s at ", name).c_str());
}

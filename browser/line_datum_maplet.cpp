/*
 * Shows and changes one bit pattern held under a mask in a field. The field's value is fetched
 * anew for drawing and for a change, so this line keeps no copy of it. Keys 0 and 1 go through
 * store_maplet, whose failure text handle_key shows. Suppression is kept in the maplet, so other
 * lines pointing to it share the change.
 */
#include "browser/line_datum_maplet.h"

#include <string>

#include "browser/message_line.h"
#include "browser/prefix_columns.h"
#include "language/definition_store.h"

String LineDatumMaplet::text() const
{
    std::string out;
    format_address_column(out, address);
    const char* name = maplet->name.text();
    out += name;
    int n = maplet->name.length();
    if (n < name_width)
        out.append(name_width - n, ' ');
    out += " : ";
    if (maplet->suppressed)
        out += "( ";
    Number value = 0;
    if (!field->fetch(&value, address))
        out += "???";
    else
        out += (value & maplet->mask) == maplet->value ? '1' : '0';
    if (maplet->suppressed)
        out += " )";
    return String(out.c_str());
}

String LineDatumMaplet::key_help() const
{
    return String(field->type == FT_EXPR ? "" : ", 0/1");
}

const char* LineDatumMaplet::store_maplet(bool present)
{
    if (field->type == FT_EXPR)
        return "can't change expression";
    Number value = 0;
    if (!field->fetch(&value, address))
        return "can't fetch value";
    // With mask 0x0C and value 0x04, a field holding 0x0B becomes 0x07 for key 1 and 0x03 for key
    // 0. Bits outside the mask stay.
    value &= ~maplet->mask;
    if (present)
        value |= maplet->value;
    if (!field->store(address, value))
        return "can't store new value";
    return nullptr;
}

int LineDatumMaplet::handle_key(std::int32_t key)
{
    switch (key) {
    case 0x1F00:  // Alt-S
        maplet->suppressed = !maplet->suppressed;
        return 1;
    case 0x3100:  // Alt-N
        maplet->suppressed = 1;
        return 1;
    case '0':
    case '1':
        // Success shows nothing: the lines show the new state when drawn.
        if (const char* failure = store_maplet(key == '1'))
            show_message(failure);
        return 1;
    }
    return Line::handle_key(key);
}

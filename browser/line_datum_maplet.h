// A line that shows whether one named value of a numeric field's map is
// present in the field's value.
#pragma once

#include <cstdint>

#include "browser/line.h"

class Field;
class Maplet;

class LineDatumMaplet : public LineDatum {
public:
    LineDatumMaplet(Number address_, Field* field_, Maplet* maplet_, int name_width_, int tag_ = 0)
        : LineDatum(tag_), address(address_), field(field_), maplet(maplet_), name_width(name_width_) {}
    LineDatumMaplet* clone() const override { return new LineDatumMaplet(*this); }
    String text() const override;
    String key_help() const override;
    int handle_key(std::int32_t key) override;
    // Keys 0 and 1: clears the maplet's bits in the field's value, or sets
    // them to the maplet's value. Returns the message of a failure, or null.
    const char* store_maplet(bool present);
    void relocate(Number delta) override { address += delta; }

    Number address;
    Field* field;    // not owned
    Maplet* maplet;  // not owned
    int name_width;  // longest maplet name of the map

protected:
    LineDatumMaplet(const LineDatumMaplet&) = default;
};

// A named record layout: its fields in declaration order, nested blocks
// flattened into one list.
#pragma once

#include <iosfwd>

#include "foundation/list.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "language/field.h"

class Defn : public ListElement {
public:
    Defn() = default;
    explicit Defn(const String& name_) : name(name_) {}
    Defn(const Defn&) = delete;
    Defn& operator=(const Defn&) = delete;
    ~Defn() override = default;

    // A record of this def at the address, as text (field_format.cpp).
    void print_instance(std::ostream& out, Number address, int depth) const;

    ListOf<Field> fields;
    String name;
    Number size = 0;
};

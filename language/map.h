// A table of named values and its entries.
#pragma once

#include <cstdint>

#include "foundation/list.h"
#include "foundation/number.h"
#include "foundation/string.h"

// One named value. A maplet built from just a name and a value gets a mask with every bit set and
// is not suppressed.
class Maplet : public ListElement {
public:
    Maplet() = default;
    Maplet(const String& name_, Number value_, Number mask_ = number_all_ones,
           std::uint32_t suppressed_ = 0)
        : name(name_), value(value_), mask(mask_), suppressed(suppressed_) {}
    ~Maplet() override = default;

    String name;
    Number value = 0;
    Number mask = number_all_ones;
    std::uint32_t suppressed = 0;
};

// Not copyable. A field keeps a plain pointer to the map its declaration named, so the map must
// outlive it.
class Map : public ListElement {
public:
    Map() = default;
    explicit Map(const String& name_) : name(name_) {}
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;
    ~Map() override = default;

    String name;
    ListOf<Maplet> maplets;
};

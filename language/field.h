// One member of a def. Display choices that the browser toggles live here,
// shared by every line that shows the field.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/list.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "language/attributes.h"
#include "language/bit_range.h"

class Defn;
class Map;

class Field : public ListElement {
public:
    Field() = default;
    // Copies every member; the Strings are shared and the list links unset.
    Field(const Field& other) = default;
    Field& operator=(const Field&) = delete;
    ~Field() override = default;

    bool is_number() const { return type < number_type_count; }

    // Text of the type and of values (field_format.cpp); each appends to out.
    void print_type(std::ostream& out) const;
    void print_type_and_count(std::ostream& out) const;
    void print_number(std::ostream& out, Number value) const;
    void print_element(std::ostream& out, Number address, int depth) const;
    void print_value(std::ostream& out, Number address, int depth) const;

    // Typed access at the address of one element (typed_access.cpp).
    bool fetch(Number* result, Number address) const;
    bool store(Number address, Number value) const;
    // fetch, then for a glue field a second fetch at the value read.
    bool fetch_glued(Number* result, Number address) const;
    bool is_valid_at(Number address) const;
    // The address a pointer value designates; target is the def that
    // pointer_target_name names.
    Number pointer_target(const Defn* target, Number value, Number address) const;

    Number offset = 0;  // from the start of the def instance
    Number count = 1;
    std::uint8_t type = FT_N8;
    BitRange bit_range = whole_bit_range(7);
    std::uint32_t attributes = 0;
    Number element_size = 0;
    Defn* nested_def = nullptr;
    String expression_text;
    String pointer_target_name;  // resolved by name when used
    Number add = 0;
    Number mult = 1;
    Map* map = nullptr;
    String name;  // padded with blanks to the longest name of its def
    std::uint16_t open_level = 1;
    std::uint16_t width = 0;
    String validity_text;
    Defn* owner = nullptr;
};

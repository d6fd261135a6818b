// Everything the initialisation file defines, kept until the program ends:
// defs, maps, variables and macros, with their lookups by name.
#pragma once

#include <cstdint>

#include "foundation/list.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "language/attributes.h"
#include "language/defn.h"
#include "language/field.h"
#include "language/macro.h"
#include "language/map.h"
#include "language/var.h"

// Defs and macros are looked up for every identifier and every pointer shown,
// so they are bucketed by the low five bits of the first byte of the name.
inline constexpr int name_bucket_count = 32;

inline int name_bucket(const String& name)
{
    return static_cast<unsigned char>(name.text()[0]) & (name_bucket_count - 1);
}

// Every map, in definition order.
extern ListOf<Map> map_list;
// Every def, in definition order within its bucket.
extern ListOf<Defn> defn_table[name_bucket_count];
// Every variable, in order of creation.
extern ListOf<Var> var_list;
extern ListOf<Macro> macro_table[name_bucket_count];
// The attribute word every new field and memory reference starts from.
extern std::uint32_t default_attrs;
inline constexpr std::uint32_t initial_default_attrs = ATTR_HEX;

// Equal once leading and trailing blanks (0x20 only) are dropped from each.
bool names_equal_trimmed(const String& searched, const String& stored);

// Exact, case-sensitive name lookups; none of them copies or takes ownership.
Map* find_map(const String& name);
// The one maplet of that trimmed name; none when absent or ambiguous.
Maplet* find_maplet(const Map* map, const String& name);
// True when exactly one map has a unique maplet of that name.
bool find_maplet_value(const String& name, Number* result);
Defn* find_defn(const String& name);
// The one field of that trimmed name; none when absent or ambiguous.
Field* find_field(const Defn* def, const String& name);
Var* find_var(const String& name);
Macro* find_macro(const String& name);
Macro* find_macro(const char* name);

// The tables take ownership.
void add_var(Var* var);
void remove_var(Var* var);
void add_macro(Macro* macro);
void add_defn(Defn* def);
void add_map(Map* map);

// Empties every table and restores default_attrs, for tests that fill the
// store afresh; the program itself never calls it.
void reset_definition_store();

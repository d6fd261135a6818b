#include "language/definition_store.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "language/parser.h"

// Defined in this order so that exit destroys the macros first, then the
// variables, the defs and the maps.
ListOf<Map> map_list;
ListOf<Defn> defn_table[name_bucket_count];
ListOf<Var> var_list;
ListOf<Macro> macro_table[name_bucket_count];
std::uint32_t default_attrs = initial_default_attrs;

namespace {

// Name indexes beside the tables, so that a file with many defs, macros or
// variables reads in linear time; each holds the first entry of a name, as
// the tables' lookups find it.
std::unordered_map<std::string, Defn*>& defn_index()
{
    static std::unordered_map<std::string, Defn*> index;
    return index;
}

std::unordered_map<std::string, Macro*>& macro_index()
{
    static std::unordered_map<std::string, Macro*> index;
    return index;
}

std::unordered_map<std::string, Map*>& map_index()
{
    static std::unordered_map<std::string, Map*> index;
    return index;
}

std::unordered_map<std::string, Var*>& var_index()
{
    static std::unordered_map<std::string, Var*> index;
    return index;
}

void trim_blanks(const char* s, const char** start, int* length);

// Maplets by trimmed name, for names that may be maplets of any map. Maps
// gain maplets after they were added (map ... add, and the body is read after
// the map is listed), so each map's maplets are taken in as far as they go
// whenever a name is looked up.
struct MapletUse {
    const Map* map;
    const Maplet* first;
    int count;  // maplets of that map with the name
};

struct MapletIndex {
    std::unordered_map<std::string, std::vector<MapletUse>> by_name;
    std::unordered_map<const Map*, const Maplet*> taken_up_to;

    void clear()
    {
        by_name.clear();
        taken_up_to.clear();
    }

    void take(const Map* map, const Maplet* m)
    {
        const char* start;
        int length;
        trim_blanks(m->name.text(), &start, &length);
        std::vector<MapletUse>& uses = by_name[std::string(start, std::size_t(length))];
        for (auto it = uses.rbegin(); it != uses.rend(); ++it) {
            if (it->map == map) {
                ++it->count;
                return;
            }
        }
        uses.push_back(MapletUse{map, m, 1});
    }

    void catch_up()
    {
        ListIterOf<Map> maps(map_list);
        for (Map* map = maps.first(); map; map = maps.next()) {
            const Maplet* last = map->maplets.last();
            const Maplet*& taken = taken_up_to[map];
            if (taken == last)
                continue;
            const Maplet* m = taken ? static_cast<const Maplet*>(taken->next) : map->maplets.first();
            for (; m; m = static_cast<const Maplet*>(m->next))
                take(map, m);
            taken = last;
        }
    }
};

MapletIndex& maplet_index()
{
    static MapletIndex index;
    return index;
}

void clear_token_sets()
{
    count_starters.clear();
    field_attribute_tokens.clear();
    memory_type_tokens.clear();
    shift_operators.clear();
    multiplicative_operators.clear();
    additive_operators.clear();
    relational_operators.clear();
    equality_operators.clear();
}

// The tables above are empty from constant initialisation on; what is left
// to do before the program entry runs is building the parser's token sets.
void init_definition_store()
{
    clear_token_sets();
    init_token_sets();
}

struct DefinitionStoreInit {
    DefinitionStoreInit() { init_definition_store(); }
} definition_store_init;

// The part of s without leading and trailing blanks.
void trim_blanks(const char* s, const char** start, int* length)
{
    while (*s == ' ')
        ++s;
    int n = static_cast<int>(std::strlen(s));
    while (n > 0 && s[n - 1] == ' ')
        --n;
    *start = s;
    *length = n;
}

} // namespace

bool names_equal_trimmed(const String& searched, const String& stored)
{
    const char* a;
    const char* b;
    int la, lb;
    trim_blanks(stored.text(), &b, &lb);
    trim_blanks(searched.text(), &a, &la);
    return la == lb && std::memcmp(a, b, la) == 0;
}

Map* find_map(const String& name)
{
    auto it = map_index().find(name.text());
    return it == map_index().end() ? nullptr : it->second;
}

Maplet* find_maplet(const Map* map, const String& name)
{
    Maplet* found = nullptr;
    ListIterOf<Maplet> it(map->maplets);
    for (Maplet* m = it.first(); m; m = it.next()) {
        if (names_equal_trimmed(name, m->name)) {
            if (found)
                return nullptr;
            found = m;
        }
    }
    return found;
}

bool find_maplet_value(const String& name, Number* result)
{
    MapletIndex& index = maplet_index();
    index.catch_up();
    const char* start;
    int length;
    trim_blanks(name.text(), &start, &length);
    auto it = index.by_name.find(std::string(start, std::size_t(length)));
    if (it == index.by_name.end())
        return false;
    // Exactly one map must hold exactly one maplet of the name; the value
    // of the last one found is left behind either way.
    int matches = 0;
    for (const MapletUse& use : it->second) {
        if (use.count != 1)
            continue;
        *result = use.first->value;
        ++matches;
    }
    return matches == 1;
}

Defn* find_defn(const String& name)
{
    auto it = defn_index().find(name.text());
    return it == defn_index().end() ? nullptr : it->second;
}

Field* find_field(const Defn* def, const String& name)
{
    Field* found = nullptr;
    ListIterOf<Field> it(def->fields);
    for (Field* f = it.first(); f; f = it.next()) {
        if (names_equal_trimmed(name, f->name)) {
            if (found)
                return nullptr;
            found = f;
        }
    }
    return found;
}

Var* find_var(const String& name)
{
    auto it = var_index().find(name.text());
    return it == var_index().end() ? nullptr : it->second;
}

Macro* find_macro(const char* name)
{
    auto it = macro_index().find(name);
    return it == macro_index().end() ? nullptr : it->second;
}

Macro* find_macro(const String& name) { return find_macro(name.text()); }

void add_var(Var* var)
{
    var_list.append(var);
    var_index().emplace(var->name.text(), var);
}

void remove_var(Var* var)
{
    var_list.unlink(var);
    auto it = var_index().find(var->name.text());
    if (it != var_index().end() && it->second == var) {
        // Another variable of that name, if any, is found next.
        var_index().erase(it);
        ListIterOf<Var> vars(var_list);
        for (Var* v = vars.first(); v; v = vars.next()) {
            if (std::strcmp(v->name.text(), var->name.text()) == 0) {
                var_index().emplace(v->name.text(), v);
                break;
            }
        }
    }
    delete var;
}

void add_macro(Macro* macro)
{
    macro_table[name_bucket(macro->name)].append(macro);
    macro_index().emplace(macro->name.text(), macro);
}

void add_defn(Defn* def)
{
    defn_table[name_bucket(def->name)].append(def);
    defn_index().emplace(def->name.text(), def);
}

void add_map(Map* map)
{
    map_list.append(map);
    map_index().emplace(map->name.text(), map);
}

void reset_definition_store()
{
    macro_index().clear();
    map_index().clear();
    maplet_index().clear();
    var_index().clear();
    defn_index().clear();
    for (auto& bucket : macro_table)
        bucket.clear();
    var_list.clear();
    for (auto& bucket : defn_table)
        bucket.clear();
    map_list.clear();
    default_attrs = initial_default_attrs;
}

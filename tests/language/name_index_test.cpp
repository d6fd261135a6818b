// The store's name lookups go through indexes; a plain walk of the tables,
// as the lookups once were, is the oracle on random fillings.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "language/definition_store.h"

namespace {

// A name has a value only when exactly one map holds it; two maps with the same name make it
// ambiguous, even if their values agree. Repeats inside one map count once, as find_maplet is
// asked once for each map. The result may be written even when the answer is false, so callers
// must look at it only after true.
bool walked_maplet_value(const String& name, Number* result)
{
    int matches = 0;
    ListIterOf<Map> it(map_list);
    for (Map* m = it.first(); m; m = it.next()) {
        if (Maplet* ml = find_maplet(m, name)) {
            *result = ml->value;
            ++matches;
        }
    }
    return matches == 1;
}

// Returns the first match in list order, or null. The tests compare pointers with it, so when
// names repeat an index must give the same entry and not merely one of that name.
template <typename T>
T* walked(ListOf<T>& list, const char* name)
{
    ListIterOf<T> it(list);
    for (T* x = it.first(); x; x = it.next())
        if (std::strcmp(x->name.text(), name) == 0)
            return x;
    return nullptr;
}

TEST(NameIndex, LookupsAgreeWithAWalkOfTheTables)
{
    // The seed is fixed, so a failing round and step can be reached again by running the test once
    // more.
    std::mt19937 random(13);
    const char* const names[] = {"a", "b", " a", "b ", "c", "abc", "x", "y z"};
    auto pick = [&] { return names[random() % (sizeof names / sizeof names[0])]; };
    for (int round = 0; round < 40; ++round) {
        // The vector of maps starts empty in each round too, since its pointers refer to entries
        // of the store that has just been reset.
        reset_definition_store();
        std::vector<Map*> maps;
        for (int step = 0; step < 200; ++step) {
            switch (random() % 6) {
            case 0: {
                Map* m = new Map(String(pick()));
                add_map(m);
                maps.push_back(m);
                break;
            }
            case 1:
            case 2:
                // Maplets join maps already listed, as a map's body and
                // map ... add do.
                if (!maps.empty())
                    maps[random() % maps.size()]->maplets.append(
                        new Maplet(String(pick()), Number(random() % 100)));
                break;
            case 3: {
                const char* n = pick();
                if (random() % 2 == 0) {
                    add_var(new Var(String(n), Number(step)));
                } else if (Var* v = find_var(String(n))) {
                    // Removal is mixed with adding so that an index entry left behind, or one
                    // hiding a later variable of the same name, is noticed.
                    remove_var(v);
                }
                break;
            }
            case 4:
                add_defn(new Defn(String(pick())));
                add_macro(new Macro(String(pick())));
                break;
            default:
                break;
            }
            // All names are looked up after each step, including those not in the store, so misses
            // are compared as well and a disagreement is caught at the step that caused it.
            for (const char* n : names) {
                // The starting value lies outside the 0 to 99 given to maplets, so a lookup that
                // reports success without storing a value does not pass by chance.
                Number indexed = 1234, plain = 1234;
                const bool a = find_maplet_value(String(n), &indexed);
                const bool b = walked_maplet_value(String(n), &plain);
                ASSERT_EQ(a, b) << "round " << round << " step " << step << " name '" << n << "'";
                if (a) {
                    ASSERT_EQ(indexed, plain);
                }
                ASSERT_EQ(find_var(String(n)), walked(var_list, n));
                ASSERT_EQ(find_map(String(n)), walked(map_list, n));
                // Definitions and macros are kept in buckets by name, so the walk covers just the
                // bucket where the name belongs.
                ASSERT_EQ(find_defn(String(n)), walked(defn_table[name_bucket(String(n))], n));
                ASSERT_EQ(find_macro(n), walked(macro_table[name_bucket(String(n))], n));
            }
        }
    }
    reset_definition_store();
}

}  // namespace

// Primaries that name things: fields of the def context and field paths
// through nested defs and pointers, variables, symbols, maplets, and the
// offsetof, valof and map operators.
#include "language/definition_store.h"
#include "language/evaluator.h"
#include "language/parser.h"
#include "language/typed_access.h"
#include "sources/symbol_table.h"

namespace {

String quoted(const String& text) { return String("\"") + text + "\""; }

// Counts one field evaluation in progress while it lives.
struct NestingGuard {
    // Tying the count to scope restores it on the early error returns too.
    NestingGuard() { ++field_nesting; }
    ~NestingGuard() { --field_nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

}  // namespace

// A name is, in this order of preference, a field of the def context, a
// variable, a symbol or a maplet that exactly one map defines.
bool Parser::eval_name(Number* result)
{
    String name;
    if (!parse_name(name))
        return false;
    if (def_context) {
        // A name that two fields of the def share finds none here, so it falls through to the
        // variables and on down instead of failing.
        if (Field* field = find_field(def_context, name))
            return eval_field_at(name, field, def_context, base, result);
    }
    if (Var* var = find_var(name)) {
        *result = var->value;
        return true;
    }
    if (symbol_table.lookup_name(name.text(), result))
        return true;
    // A failed lookup may still have written a maplet's value to *result, so *result means nothing
    // unless true is returned.
    if (find_maplet_value(name, result))
        return true;
    error(name + " is not valid");
    return false;
}

// field-path := name [ "[" expression "]" ]
//               [ "->" subfield | "." subfield ]
bool Parser::eval_field_at(const String& name, Field* field, Defn* def, Number address,
                           Number* result)
{
    auto path_error = [&](const char* suffix) {
        error(quoted(name) + " from within def " + def->name + suffix);
        return false;
    };
    // Depths 0 to 19 pass. A path's first field starts at the current depth and each subfield adds
    // one, so from depth 0 a path can take 19 subfields and the 20th is refused.
    if (field_nesting >= max_field_nesting) {
        error("too much nesting of evaluation of field values");
        return false;
    }
    if (field_nesting > deepest_field_nesting)
        deepest_field_nesting = field_nesting;
    Number a = address + field->offset;
    if (current.kind == SYM_LBRACKET) {
        advance();
        Number index;
        // The index is resolved against def_context, which stays the outer def even when this
        // field was reached through a nested def or a pointer.
        if (!eval_expression(&index) || !expect(SYM_RBRACKET))
            return false;
        // With offset 8, element size 4 and index 3, a becomes address + 20.
        a += index * field->element_size;
    }
    // A nested def has no value of its own: nothing is fetched, and the path goes on from its
    // address.
    if (field->type == FT_DEF) {
        if (current.kind != SYM_DOT)
            return path_error(" needs .subfield");
        advance();
        return eval_subfield(field->nested_def, a, result);
    }
    if (field->type == FT_BUF || field->type > FT_DEF)
        return path_error(" is not numeric");

    bool fetched;
    {
        // The fetch may evaluate an expr field's text in another Parser, which must see the raised
        // count. The guard ends before a pointer is followed, because eval_subfield counts that
        // step itself.
        NestingGuard nesting;
        fetched = field->fetch(result, a);
    }
    if (!fetched)
        return path_error(" can't be evaluated");
    if (current.kind != SYM_ARROW)
        return true;
    advance();
    if (!(field->attributes & ATTR_PTR))
        return path_error(" isn't a pointer");
    Defn* target = find_defn(field->pointer_target_name);
    if (!target)
        return path_error(" points to undefined def");
    // *result now holds the pointer's own value; zero may be followed only when the field carries
    // ATTR_NULL.
    if (*result == 0 && !(field->attributes & ATTR_NULL))
        return path_error(" is a null pointer");
    // The target address is worked out from the pointer's value and from a, where the pointer is
    // stored, before the subfield's value overwrites *result.
    return eval_subfield(target, field->pointer_target(target, *result, a), result);
}

// subfield := name | "valof" string
bool Parser::eval_subfield(Defn* def, Number address, Number* result)
{
    String name;
    if (current.kind == SYM_IDENT) {
        if (!parse_name(name))
            return false;
    } else if (current.kind == KW_VALOF) {
        advance();
        if (!parse_printable_string(name))
            return false;
    } else {
        error("bad nested field name");
        return false;
    }
    Field* field = find_field(def, name);
    if (!field) {
        error(quoted(name) + " does not uniquely identify a field in def " + def->name);
        return false;
    }
    // Held until the rest of the path is done, so the depths of chained subfields add up.
    NestingGuard nesting;
    return eval_field_at(name, field, def, address, result);
}

// "valof" string
bool Parser::eval_valof(Number* result)
{
    if (!def_context) {
        error("valof used when not appropriate");
        return false;
    }
    advance();
    String name;
    if (!parse_printable_string(name))
        return false;
    Field* field = find_field(def_context, name);
    if (!field) {
        error(quoted(name) + " does not uniquely identify a field in def " + def_context->name);
        return false;
    }
    // From here the path continues as for a plain name, but without falling back to variables,
    // symbols or maplets.
    return eval_field_at(name, field, def_context, base, result);
}

// "offsetof" def-name string
bool Parser::eval_offsetof(Number* result)
{
    // Only the def's layout is consulted, so this works without a def context and reads no target
    // memory.
    advance();
    String def_name;
    if (!parse_name(def_name))
        return false;
    Defn* def = find_defn(def_name);
    if (!def) {
        error(def_name + " is not a previously defined def");
        return false;
    }
    String field_name;
    if (!parse_printable_string(field_name)) {
        expected_kind(SYM_STRING);
        return false;
    }
    Field* field = find_field(def, field_name);
    if (!field) {
        error(quoted(field_name) + " does not uniquely identify a field in def " + def_name);
        return false;
    }
    *result = field->offset;
    return true;
}

// "map" map-name string
bool Parser::eval_map_value(Number* result)
{
    advance();
    String map_name;
    if (!parse_name(map_name))
        return false;
    Map* map = find_map(map_name);
    if (!map) {
        error(map_name + " is not a previously defined map");
        return false;
    }
    String maplet_name;
    if (!parse_printable_string(maplet_name))
        return false;
    // The map name must match exactly, while blanks around the maplet name are ignored.
    Maplet* maplet = find_maplet(map, maplet_name);
    if (!maplet) {
        error(quoted(maplet_name) + " does not uniquely identify a maplet in map " + map_name);
        return false;
    }
    *result = maplet->value;
    return true;
}

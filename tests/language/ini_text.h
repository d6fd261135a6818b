// Reads a text as an initialisation file into the definitions store, for the
// tests of statements, field declarations and formatting.
#pragma once

#include <sstream>
#include <string>

#include "language/definition_store.h"
#include "language/parser.h"

struct IniTextResult {
    bool ok = false;
    std::string messages;
};

inline IniTextResult read_ini_text(const std::string& text, const char* name = "t.ini")
{
    std::istringstream in(text);
    std::ostringstream err;
    IniTextResult r;
    {
        Parser parser(name, in, err);
        parser.advance();
        r.ok = parser.parse_statements();
    }
    r.messages = err.str();
    return r;
}

// A field's name without the blanks that line up the names of its def.
inline std::string trimmed_name(const Field* f)
{
    std::string s = f->name.text();
    std::size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

inline Field* field_named(const char* def, const char* field)
{
    Defn* d = find_defn(def);
    return d ? find_field(d, field) : nullptr;
}

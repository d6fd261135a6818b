// The start-up stages between the command line and the first panel: reading
// the initialisation file, the symbol table's offset limit from disp_limit,
// and the starting definition and field of every session.
#pragma once

#include <iosfwd>
#include <string>

class Defn;
class Field;

enum class IniReadResult {
    ok,
    cannot_open,  // "can't open %s" with the path
    failed,       // diagnostics written; "error in initialisation file"
};

// Reads the initialisation file with the -I directories and -D names in
// command-line order. Its messages reach err only when the reading failed.
IniReadResult read_ini_file(const char* path, const char* const* include_dirs,
                            int include_dir_count, const char* const* defines,
                            int define_count, std::ostream& err);

// The variable disp_limit, when set, bounds the offset of symbolic addresses.
void set_symbol_offset_limit();

// The definition named defn_name and, when field_name is set, its field.
// False with the fatal message when either is missing.
bool resolve_session_definition(const char* defn_name, const char* field_name, Defn** defn,
                                Field** field, std::string* message);

// How either mode starts a session: the kind of its first panel, and print
// mode's writing of that panel to standard output.
#pragma once

#include <cstdint>

#include "foundation/number.h"

class Defn;
class Field;
class PanelData;

// A new data panel for a session that starts on def at address, or on one
// of its fields (a list link or an array); the caller owns it. The field's
// open level is raised by the detail increment once per run.
PanelData* make_initial_panel(Defn* def, Field* field, Number address, std::uint16_t detail_increment);

// Forgets which fields have been raised, for tests that fill the
// definitions store afresh; the program itself never calls it.
void forget_raised_open_levels();

// Writes the session's first panel to standard output; 1 when everything
// reached it.
int print_session(Defn* def, Field* field, Number address, std::uint16_t detail_increment);

// Opens the console at the size asked for (0 keeps the present one), shows
// the banner, gives each of the ten sessions its first panel and runs the
// main loop until the user confirms the exit; 0 when no usable screen could
// be had. The arrays hold one entry a session.
int run_interactive(std::int32_t width, std::int32_t height, bool restricted, const char* program,
                    const char* inifile, Defn* const* defs, const Number* addresses,
                    Field* const* fields, std::uint16_t detail_increment);

// Gives the screen back to the user; nothing when the console is closed.
void restore_screen();

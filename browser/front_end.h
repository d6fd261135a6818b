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

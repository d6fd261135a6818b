// The prompted commands that the global keys, the data panels and the lines
// share: values, expressions, variables, def and code panels, and the save
// questions. Each asks on the message line and reports its result there.
#pragma once

#include <cstdint>

#include "foundation/number.h"

class Defn;
class MemSection;

// The forms of show_value's chooser, and the one offered first (the last
// chosen).
inline constexpr int show_as_item_count = 6;
extern int show_as_default;

// label, a blank and the value in the form the user chooses; 0 on Esc.
int show_value(const char* label, Number value);

// The commands evaluate in the caller's context: dot (or none), def (or
// none) and the def instance's base address.
int evaluate_command(Number* dot, Defn* def, Number base);
int variable_command(Number* dot, Defn* def, Number base);

// Copies the first word of text into word (NUL-terminated) and returns what
// follows it and the blanks after it.
const char* split_first_word(const char* text, char* word);

// Pushes the members of def at address (count 1) or an elements panel of
// count instances of it.
void open_def_panel(Number address, Defn* def, Number count);
// 1 when a panel was opened.
int def_at_address_command(Number* dot);
int def_at_pointer_command(Number address);
int code_at_address_command(Number* dot);

// Asks for slide matcher index's pattern; 0 when none was accepted.
int set_slide_matcher_command(int index);

// 1 to go on, 0 to stop (Esc, or a failed save).
int offer_to_save_section(MemSection* section);
int save_section_command(MemSection* section);
// 1 when every section of the list was handled.
int offer_to_save_all_sections();

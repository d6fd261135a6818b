/*
 * Builds the panel that a session starts with and either prints it once or puts one under each
 * session and hands control to the panel manager. Both ways go through make_initial_panel, which
 * picks the kind of panel from the field and raises the field's open level on first use. In
 * interactive mode the console is opened first and closed last, and the globals that the key
 * handlers read are set before the main loop starts.
 */
#include "browser/front_end.h"

#include <iostream>
#include <string_view>
#include <unordered_set>

#include "browser/browser_settings.h"
#include "browser/byte_range_commands.h"
#include "browser/colour_schemes.h"
#include "browser/command_line.h"
#include "browser/global_keys.h"
#include "browser/message_line.h"
#include "browser/panel_manager.h"
#include "browser/panel_data_elems.h"
#include "browser/panel_data_lelems.h"
#include "browser/panel_data_members.h"
#include "foundation/console.h"
#include "foundation/flavour.h"
#include "language/defn.h"
#include "language/field.h"

namespace {

// Several sessions may start on one field; the increment is for the field,
// not for each of them.
std::unordered_set<const Field*>& raised_fields()
{
    static std::unordered_set<const Field*> raised;
    return raised;
}

// With increment 2, a field at level 1 that three sessions start on goes to 3, not to 7.
void raise_open_level_once(Field* field, std::uint16_t increment)
{
    if (!raised_fields().insert(field).second)
        return;
    // Added up as int, so that the sum is cut to the limit before it is narrowed and can't wrap.
    int level = field->open_level + increment;
    if (level > open_level_limit)
        level = open_level_limit;
    field->open_level = static_cast<std::uint16_t>(level);
}

// True for a single pointer back to the def that holds it, as in a node's link to the next node.
// The names are compared as text, so the target need not be resolved.
bool is_list_link(const Field* field, const Defn* def)
{
    return (field->attributes & ATTR_PTR) && field->count == 1 &&
           std::string_view(field->pointer_target_name.text()) == def->name.text();
}

}  // namespace

void forget_raised_open_levels() { raised_fields().clear(); }

PanelData* make_initial_panel(Defn* def, Field* field, Number address, std::uint16_t detail_increment)
{
    if (!field)
        return new PanelDataMembers(def, address);
    raise_open_level_once(field, detail_increment);
    // The list panel gets the address of the def instance, the elements panel that of the field
    // itself: a field at offset 8 of an instance at 0x100 starts at 0x108.
    if (is_list_link(field, def))
        return new PanelDataLelems(field, address, field->open_level);
    return new PanelDataElems(field, address + field->offset);
}

int print_session(Defn* def, Field* field, Number address, std::uint16_t detail_increment)
{
    PanelData* panel = make_initial_panel(def, field, address, detail_increment);
    panel->print_lines(std::cout);
    delete panel;
    // Buffered output fails only when written out, as on a full device.
    std::cout.flush();
    return !std::cout.fail() && !std::cout.bad();
}

std::int32_t restricted_mode = 0;
std::string program_path;
std::string inifile_path;

namespace {

// The browser lays out its rows and columns for screens of this range.
constexpr std::int32_t screen_columns_min = 40, screen_columns_max = 132;
constexpr std::int32_t screen_rows_min = 6, screen_rows_max = 150;

bool screen_is_usable()
{
    return console_columns >= screen_columns_min && console_columns <= screen_columns_max &&
           console_rows >= screen_rows_min && console_rows <= screen_rows_max;
}

}  // namespace

int run_interactive(std::int32_t width, std::int32_t height, bool restricted, const char* program,
                    const char* inifile, Defn* const* defs, const Number* addresses,
                    Field* const* fields, std::uint16_t detail_increment)
{
    if (!console_open(0, width, height))
        return 0;
    // The size is known only once the console is open, so a screen that doesn't fit has to be
    // closed again before the failure is returned.
    if (!screen_is_usable()) {
        console_close();
        return 0;
    }
    console_set_cursor_type(CURSOR_HIDDEN);
    console_set_attribute(scheme_colour(COLOUR_HEADER));
    for (int row = 0; row < 2; ++row) {
        console_goto(0, row);
        console_clear_to_eol();
    }
    std::string banner = "zj binary data viewer (";
    banner += program_platform_text;
    banner += ")";
    show_message(banner.c_str());

    restricted_mode = restricted;
    // std::string can't be built from a null pointer, so a missing path becomes an empty one; the
    // F2 key reports that as a file it can't locate.
    program_path = program ? program : "";
    inifile_path = inifile ? inifile : "";
    for (int s = 0; s < session_count; ++s)
        the_panel_manager.set_bottom(make_initial_panel(defs[s], fields[s], addresses[s], detail_increment), s);
    // Returns when the user leaves the browser. Every session has its bottom panel by now, so any
    // of them can be switched to.
    the_panel_manager.run();
    free_memory_clipboard();
    console_close();
    return 1;
}

void restore_screen() { console_close(); }

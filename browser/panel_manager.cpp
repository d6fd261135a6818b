/*
 * Keeps one linked stack of panels per session and runs the loop that draws the top one and feeds
 * it keys. Panels are chained through below, with depth counting up from 0 at the bottom, and the
 * manager owns what it holds. A key goes first to the top panel, then to the session switch, then
 * to the global keys.
 */
#include "browser/panel_manager.h"

#include <cstdio>

#include "browser/browser_settings.h"
#include "browser/colour_schemes.h"
#include "browser/global_keys.h"
#include "browser/message_line.h"
#include "browser/panel.h"
#include "foundation/console.h"

PanelManager the_panel_manager;

PanelManager::~PanelManager()
{
    for (int s = 0; s < session_count; ++s)
        clear_session(s);
}

void PanelManager::set_bottom(Panel* panel, int session)
{
    panel->session = session;
    panel->depth = 0;
    top[session] = panel;
}

// Takes ownership in every case, so the caller must not use the panel afterwards: a full stack has
// already deleted it.
void PanelManager::push(Panel* panel)
{
    Panel* old = top[current_session];
    if (!old) {
        set_bottom(panel, current_session);
        return;
    }
    // Depths run from 0 to the limit inclusive, so a stack holds up to panel_depth_limit + 1
    // panels, the size of the array in copy_stack.
    if (old->depth >= panel_depth_limit) {
        delete panel;
        return;
    }
    panel->below = old;
    panel->session = old->session;
    panel->depth = old->depth + 1;
    top[current_session] = panel;
}

Panel* PanelManager::pop(int session)
{
    // There is no null test here; callers check top first.
    Panel* panel = top[session];
    top[session] = panel->below;
    return panel;
}

void PanelManager::clear_session(int session)
{
    while (top[session])
        delete pop(session);
}

void PanelManager::pop_to_bottom(int session)
{
    while (top[session] && top[session]->below)
        delete pop(session);
}

void PanelManager::copy_stack(const Panel* other_top)
{
    // Bottom first, so the stack is walked from its top into an array.
    const Panel* stack[panel_depth_limit + 1];
    int n = 0;
    for (const Panel* p = other_top; p && n <= panel_depth_limit; p = p->below)
        stack[n++] = p;
    if (n == 0)
        return;
    Panel* bottom = stack[n - 1]->clone();
    // set_bottom leaves below alone, so it is cleared here to end the new chain; push sets it for
    // the others.
    bottom->below = nullptr;
    set_bottom(bottom, current_session);
    for (int i = n - 2; i >= 0; --i)
        push(stack[i]->clone());
}

void PanelManager::run()
{
    for (;;) {
        // The panel is used untested, so the current session must hold one on every round.
        Panel* panel = current_top();
        panel->draw_title_row();
        panel->draw_help_row();
        // A request to skip the redraw lasts for one round only.
        if (skip_line_redraw)
            skip_line_redraw = 0;
        else
            panel->draw_lines();
        console_goto(console_columns - 1, console_rows - 1);
        console_flush();
        const std::int32_t key = console_read_key();
        // Clearing the row after the read keeps the last message visible until a key arrives, and
        // leaves the row empty for the next.
        console_goto(0, message_row);
        console_set_attribute(scheme_colour(COLOUR_HEADER));
        console_clear_to_eol();
        if (!dispatch_key(key))
            return;
    }
}

int PanelManager::dispatch_key(std::int32_t key)
{
    if (key == key::f3)
        key = key::enter;
    if (current_top()->handle_key(key))
        return 1;
    const int session = session_for_key(key);
    if (session >= 0) {
        char text[64];
        if (session == current_session) {
            std::snprintf(text, sizeof text, "already on session %u", static_cast<unsigned>(session));
        } else {
            previous_session = current_session;
            current_session = session;
            std::snprintf(text, sizeof text, "switching to session %u", static_cast<unsigned>(session));
        }
        show_message(text);
        return 1;
    }
    switch (handle_global_key(*this, key)) {
    case GlobalKeyResult::exit:
        return 0;
    case GlobalKeyResult::unknown:
        show_message("keystroke not valid at this time");
        return 1;
    case GlobalKeyResult::done:
        break;
    }
    return 1;
}

// Key 0x7800 gives session 1 and 0x8000 gives 9; a nonzero low byte gives -1.
int session_for_key(std::int32_t key)
{
    // Alt-1 .. Alt-9, then Alt-0, as the keyboard reports them.
    if (key >= 0x7800 && key <= 0x8000 && (key & 0xFF) == 0)
        return ((key >> 8) - 0x78) + 1;
    if (key == 0x8100)
        return 0;
    return -1;
}

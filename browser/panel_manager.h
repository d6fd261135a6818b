// The ten sessions of the interactive browser, each a stack of panels whose
// top is shown, and the main loop that draws, reads a key and dispatches it.
#pragma once

#include <cstdint>

#include "browser/command_line.h"

class Panel;

class PanelManager {
public:
    PanelManager() = default;
    ~PanelManager();
    PanelManager(const PanelManager&) = delete;
    PanelManager& operator=(const PanelManager&) = delete;

    // The panel becomes the session's only known panel at depth 0; whatever
    // the session held before is left to the caller.
    void set_bottom(Panel* panel, int session);
    // On the current session; a full stack deletes the panel instead.
    void push(Panel* panel);
    // The top of a non-empty session, now the caller's to delete.
    Panel* pop(int session);
    // Pops and deletes every panel of the session, the bottom one included.
    void clear_session(int session);
    // Pops and deletes every panel above the session's bottom one.
    void pop_to_bottom(int session);
    // Clones the stack under other_top into the current session, bottom first.
    void copy_stack(const Panel* other_top);

    // Draws, reads and dispatches keys until the user confirms the exit.
    void run();
    // 0 when the main loop is to end.
    int dispatch_key(std::int32_t key);

    Panel* current_top() const { return top[current_session]; }

    std::int32_t current_session = 1;
    std::int32_t previous_session = 1;
    Panel* top[session_count] = {};
};

extern PanelManager the_panel_manager;

// The session an Alt-digit key selects, else -1.
int session_for_key(std::int32_t key);

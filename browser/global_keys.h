// The keys that no panel or line takes: settings toggles, prompts for the
// browser-wide limits, the list panels, colour schemes and the exit.
#pragma once

#include <cstdint>
#include <string>

class PanelManager;

// What the interactive browser keeps from the command line: shell commands
// and external edits refused (-r), and the paths behind F1 and F2. Set by
// run_interactive.
extern std::int32_t restricted_mode;
extern std::string program_path;
extern std::string inifile_path;

enum class GlobalKeyResult {
    done,     // handled (a message may say it failed)
    unknown,  // not a global key
    exit,     // the user confirmed the exit
};

GlobalKeyResult handle_global_key(PanelManager& manager, std::int32_t key);

// Stores the scheme, takes its header colour and says so.
void set_colour_scheme(int scheme);

// The choices of auto-refresh, and the one offered first (the last chosen).
inline constexpr int refresh_interval_count = 8;
extern int refresh_interval_index;

// The shell line that runs a program in a tmux pane for the terminal tests:
// its process id, and the terminal settings before and after it, recorded.
#pragma once

#include <string>

#include "tests/support/tmux_session.h"

// Runs command_line (a program path and its arguments, quoted) in dir under
// TERM term (the pane's own when empty), after the shell line setup. Writes
// dir/pid, dir/before and dir/after (`stty -a`), MARK-BEFORE before it and
// EXIT=status after it, once dir/after is whole.
inline std::string terminal_script(const std::string& dir, const std::string& command_line,
                                   const std::string& term = "", const std::string& setup = "")
{
    std::string line = "cd " + shell_quoted(dir) + " && export LANG=C.UTF-8";
    if (!term.empty())
        line += " TERM=" + term;
    if (!setup.empty())
        line += " && " + setup;
    return line + " && stty -a > before && echo MARK-BEFORE && sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' " +
           command_line + "; status=$?; stty -a > after; echo EXIT=$status; sleep 60";
}

inline std::string sample_argument()
{
    return shell_quoted(std::string(ZJ_SOURCE_DIR) + "/examples/sample.bin") + "@0";
}

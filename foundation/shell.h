// Running a command through the command interpreter on the user's terminal.
#pragma once

// Duplicates of the standard handles 0, 1 and 2; used in pairs around a
// command so that zj gets its own handles back afterwards.
void save_std_handles();
void restore_std_handles();

// COMSPEC when set, else the system's shell.
const char* shell_command_name();

// Runs the command (an empty one starts an interactive interpreter) with the
// terminal as its standard handles; with wait set, asks for Enter before
// coming back. 1 when the command ran and exited with status 0; started,
// when given, says whether the interpreter could be run at all.
int shell_out(const char* command, int wait, int* started = nullptr);

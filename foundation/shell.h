// Running a command through the command interpreter on the user's terminal.
#pragma once

// Duplicates of the standard handles 0, 1 and 2; used in pairs around a
// command so that zj gets its own handles back afterwards.
void save_std_handles();
void restore_std_handles();

// COMSPEC when set, else the system's shell.
const char* shell_command_name();

// The keyboard of a host whose screen is the user's terminal, as a command
// hands it back: command_ended drops what was typed at the command's screen
// and keeps keys as typed from then on, until the console opens again;
// read_answer reads the return question's answer, the keys read ahead of the
// command first. Each gives 0 when it cannot, and the question then reads a
// line of standard input.
struct ShellKeyboard {
    int (*command_ended)();
    int (*read_answer)();
};
// Set by the host when its console opens; null (the start) for none.
void set_shell_keyboard(const ShellKeyboard* keyboard);

// Runs the command (an empty one starts an interactive interpreter) with the
// terminal as its standard handles; with wait set, asks for Enter before
// coming back. 1 when the command ran and exited with status 0; started,
// when given, says whether the interpreter could be run at all.
int shell_out(const char* command, int wait, int* started = nullptr);

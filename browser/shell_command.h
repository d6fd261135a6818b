// A command run through the command interpreter on the user's own screen,
// the browser's console closed meanwhile.
#pragma once

// What shell_out says: 1 when the command ran and ended well, and through
// started whether the interpreter could be run. An empty command starts an
// interactive interpreter. With wait set the user presses Enter before zj
// returns. Ends the program (status 1) when the console cannot be reopened.
int run_shell_command(const char* command, int wait, int* started = nullptr);

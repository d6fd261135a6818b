// A shell command that waits for the test instead of for a time: it reads a
// FIFO the test made (`read x < fifo`) and goes on once the test writes.
#pragma once

#include <string>

// The FIFO opened for writing once a command has it open for reading; -1
// when none does within some seconds.
int open_when_read(const std::string& fifo);
// Lets the command waiting on the FIFO go on; false when none waits.
bool let_go_on(const std::string& fifo);
// Writes the line that lets it go on and closes what open_when_read gave.
bool let_go_on(int fd);

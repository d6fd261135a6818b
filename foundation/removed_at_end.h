// A file of zj's own that must not outlive the program (the external edit's
// temporary file, which holds the user's bytes): while it is held, the
// program's exit removes it, and so does any signal that ends the program,
// through the handlers below and those of the screen.
#pragma once

#include <string>

// One file at a time. A name too long to keep is not held.
class RemovedAtEnd {
public:
    explicit RemovedAtEnd(const std::string& path);
    // Lets the file go; removing it is then the holder's.
    ~RemovedAtEnd();
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
};

// Removes the file held now, in the process that holds it only (not in a
// child between fork and exec). Async-signal-safe: for the handlers of the
// signals that end the program.
void remove_held_file();

// While one lives, each signal that would end the program by its default
// action removes the held file first and then ends the program as it would
// have. For the time a command has the terminal and the screen's handlers
// are given back; it must end before the screen is taken again.
class EndingSignalsRemoveHeldFile {
public:
    EndingSignalsRemoveHeldFile();
    ~EndingSignalsRemoveHeldFile();
    EndingSignalsRemoveHeldFile(const EndingSignalsRemoveHeldFile&) = delete;
    EndingSignalsRemoveHeldFile& operator=(const EndingSignalsRemoveHeldFile&) = delete;
};

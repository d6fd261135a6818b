// Printing a panel as the user sees it: to the print file (keys p and
// Ctrl-P) and, without the header, to standard output in print mode.
#pragma once

#include <string>

class Panel;

// The print file's name: "zj.log" until the user names another.
inline constexpr int print_file_name_size = 504;
extern char print_file_name[print_file_name_size];

// Replaces the print file's name (cut to what the name buffer holds).
void set_print_file_name(const char* name);

// Writes the panel's header block and lines to the print file, appending or
// creating it afresh, and returns the message that reports the outcome. Data
// counts as written only once the file is closed without error. A file that
// an open file section holds is left as it is, and a FIFO or socket is not
// waited on.
std::string print_panel_to_file(const Panel& panel, bool append);

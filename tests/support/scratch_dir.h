// Scratch directories for tests, and their removal.
#pragma once

#include <string>

// TMPDIR, else /tmp: where the tests put what they make.
std::string temporary_folder();

// A fresh scratch directory in the temporary folder. It goes, with all it
// holds, when the process that made it ends, whether its tests passed or
// failed; a forked child that ends leaves it alone.
std::string make_scratch_dir();

// Removes path and everything below it on its own file system: a mount
// inside is left alone, and directories a test made read-only are opened up
// first.
void remove_tree(const std::string& path);

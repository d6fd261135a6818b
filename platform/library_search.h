// Stands in for the way the DOS extender and OS/2 find a library file by its
// bare name: beside the running program, then along a list of directories
// named by an environment variable. Leaves out drive letters and
// case-insensitive names.
#pragma once

#include <string>

// A name with a '/' is used as it is. Otherwise the first existing file of
// that name in the program's own directory or in an entry of the directory
// list (foundation/dir_list.h) that the variable holds; empty when there is
// none. Empty entries are skipped, so the current directory is searched only
// when it is named.
std::string find_library_file(const char* file_name, const char* path_variable);

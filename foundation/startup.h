// Finding zj's own files and other files at start-up: the initialisation and
// help files beside the running program, files on a directory list, and
// fresh temporary files.
#pragma once

#include <iosfwd>
#include <string>

// Between a directory and a file name.
inline constexpr char path_separator = '/';

// 1 when the file opens for reading (a directory does not), else 0.
int file_exists(const char* path);

// The last '.' of the path's final component, or null when it has none.
const char* find_extension(const char* path);

// The path without its directory and without its extension.
std::string base_name(const char* path);

// file_name itself when it exists; else the first entry of the directory
// list (dir_list.h) held by the environment variable that has it. Null when
// the variable is unset or no entry has the file. The result stays valid
// until the next call.
const char* search_path(const char* file_name, const char* variable);

// The program's initialisation and help files: named after the program with
// ".ini" and ".hlp", in the program's directory (its path's directory when
// the path names one, else where PATH finds it), else in the current
// directory. Never null; valid until the same function runs again.
const char* locate_ini_file(const char* program_path);
const char* locate_help_file(const char* program_path);

// Opens file_name in the first directory of the list (dir_list.h) where it
// opens; 1 with that path in found_path, else 0.
int open_in_dirs(const char* file_name, const char* dir_list, std::string& found_path, std::ifstream& in);

// Creates a new, empty temporary file that only this user may open and
// returns its name (valid until the next call); the caller deletes it. An
// empty name when no file could be made, so that opening it fails.
const char* temp_file_name();

// Every file section holds a descriptor while zj runs, so the soft limit of
// open files is raised as far as the hard limit allows, once at start.
void raise_open_file_limit();
// The limit zj was started with, for a child about to run another program:
// some end slowly or fail with more descriptors than they expect.
void restore_open_file_limit();

// 0 when count more files can be opened now, else the reason they cannot
// (EMFILE or ENFILE).
int descriptors_short(int count);

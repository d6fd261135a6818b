// Runs a real program as a child process and collects what it wrote.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct RunResult {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string input;                                   // written to standard input
    std::vector<std::pair<std::string, std::string>> env;  // set (empty value: unset)
    std::string cwd;                                     // empty: inherit
    std::string stdout_path;                             // non-empty: stdout goes to this file
};

// argv[0] is the program path.
RunResult run_program(const std::vector<std::string>& argv, const RunOptions& opts = {});

// Path of a built program (zj_dos32, ZJ_OS2, ...) in the bin folder.
std::string program_path(const std::string& name);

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

void write_file(const std::string& path, const std::string& contents);
std::string read_file(const std::string& path);

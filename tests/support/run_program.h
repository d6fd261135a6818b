// Runs a real program as a child process and collects what it wrote.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch_dir.h"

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

void write_file(const std::string& path, const std::string& contents);
std::string read_file(const std::string& path);

// Runs body in a forked child, which ends with what body returns (through
// _exit, so none of the parent's exit work runs twice); what body writes to
// the descriptor it is given comes back as out. A body may end the child
// itself another way.
RunResult run_in_child(const std::function<int(int report)>& body);

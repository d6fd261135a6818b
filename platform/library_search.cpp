/*
 * Looks for a readable file in a fixed order: beside the program, then along the variable's list.
 * A name holding a slash skips both.
 */
#include "platform/library_search.h"

#include "foundation/dir_list.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <unistd.h>

namespace {

std::string program_directory()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink adds no terminator, so the string is built from the length it returns. On failure
    // the empty result makes the caller skip this directory.
    if (n <= 0)
        return {};
    std::string path(buf, std::size_t(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool is_readable_file(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

}  // namespace

std::string find_library_file(const char* file_name, const char* path_variable)
{
    if (std::strchr(file_name, '/'))
        return is_readable_file(file_name) ? std::string(file_name) : std::string();
    const std::string own = program_directory();
    if (!own.empty() && is_readable_file(own + "/" + file_name))
        return own + "/" + file_name;
    std::string found;
    for_each_dir(std::getenv(path_variable), [&](std::string_view dir) {
        std::string candidate(dir);
        // back needs a non-empty string, which holds because empty list entries are skipped.
        if (candidate.back() != '/')
            candidate += '/';
        candidate += file_name;
        if (!is_readable_file(candidate))
            return false;
        found = std::move(candidate);
        return true;
    });
    return found;
}

#include "foundation/startup.h"

#include "foundation/dir_list.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

int file_exists(const char* path)
{
    std::FILE* f = std::fopen(path, "r");
    if (!f)
        return 0;
    // A directory opens here but can't be read, so it is no file.
    struct stat st;
    int is_file = fstat(fileno(f), &st) == 0 && !S_ISDIR(st.st_mode);
    std::fclose(f);
    return is_file;
}

const char* find_extension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    if (!dot || std::strchr(dot, path_separator))
        return nullptr;
    return dot;
}

static const char* after_directory(const char* path)
{
    const char* slash = std::strrchr(path, path_separator);
    return slash ? slash + 1 : path;
}

std::string base_name(const char* path)
{
    const char* name = after_directory(path);
    const char* ext = find_extension(name);
    return ext ? std::string(name, ext) : std::string(name);
}

static void join_path(std::string& out, std::string_view dir, const char* file_name)
{
    out.assign(dir);
    if (!out.empty() && out.back() != path_separator)
        out += path_separator;
    out += file_name;
}

const char* search_path(const char* file_name, const char* variable)
{
    static std::string candidate;
    if (file_exists(file_name))
        return file_name;
    // The whole list is searched: a PATH cut short would miss the program.
    const bool found = for_each_dir(std::getenv(variable), [&](std::string_view dir) {
        join_path(candidate, dir, file_name);
        return file_exists(candidate.c_str()) != 0;
    });
    return found ? candidate.c_str() : nullptr;
}

// The program's directory as argv[0] gives it, or as the PATH search that
// started it finds it; then the program's name with the new extension.
static void locate_beside_program(std::string& out, const char* program_path, const char* extension)
{
    const char* path = program_path ? program_path : "";
    if (!std::strchr(path, path_separator)) {
        const char* found = search_path(path, "PATH");
        if (found && std::strchr(found, path_separator))
            path = found;
    }
    out.assign(path, after_directory(path));
    out += base_name(path);
    out += extension;
}

const char* locate_ini_file(const char* program_path)
{
    static std::string result;
    locate_beside_program(result, program_path, ".ini");
    return result.c_str();
}

const char* locate_help_file(const char* program_path)
{
    static std::string result;
    locate_beside_program(result, program_path, ".hlp");
    return result.c_str();
}

int open_in_dirs(const char* file_name, const char* dir_list, std::string& found_path, std::ifstream& in)
{
    return for_each_dir(dir_list, [&](std::string_view dir) {
        found_path.assign(dir);
        found_path += path_separator;
        found_path += file_name;
        in.close();
        in.clear();
        // A directory of that name opens but can't be read: the search goes
        // on to the next entry.
        struct stat st;
        in.open(found_path);
        return in.good() && !(stat(found_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    });
}

const char* temp_file_name()
{
    static std::string name;
    const char* dir = std::getenv("TMPDIR");
    name = dir && *dir ? dir : "/tmp";
    if (name.back() != path_separator)
        name += path_separator;
    name += "zjXXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0) {
        name.clear();
        return name.c_str();
    }
    close(fd);
    return name.c_str();
}

namespace {
struct rlimit started_open_files;
bool open_files_raised = false;
}

void raise_open_file_limit()
{
    if (getrlimit(RLIMIT_NOFILE, &started_open_files) != 0 ||
        started_open_files.rlim_cur == started_open_files.rlim_max)
        return;
    struct rlimit raised = started_open_files;
    raised.rlim_cur = raised.rlim_max;
    open_files_raised = setrlimit(RLIMIT_NOFILE, &raised) == 0;
}

void restore_open_file_limit()
{
    if (open_files_raised)
        (void)setrlimit(RLIMIT_NOFILE, &started_open_files);
}

int descriptors_short(int count)
{
    int opened[16];
    if (count > int(sizeof opened / sizeof opened[0]))
        count = int(sizeof opened / sizeof opened[0]);
    int n = 0;
    int reason = 0;
    for (; n < count; ++n) {
        opened[n] = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (opened[n] < 0) {
            if (errno == EMFILE || errno == ENFILE)
                reason = errno;
            break;
        }
    }
    while (n > 0)
        close(opened[--n]);
    return reason;
}

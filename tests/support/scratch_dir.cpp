#include "tests/support/scratch_dir.h"

#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

std::string temporary_folder()
{
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

namespace {

void remove_below(const std::string& path, dev_t device)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || st.st_dev != device)
        return;
    if (!S_ISDIR(st.st_mode)) {
        unlink(path.c_str());
        return;
    }
    chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    for (const std::string& name : names)
        remove_below(path + "/" + name, device);
    rmdir(path.c_str());
}

// Each directory is removed by the process that made it, at its end, so a
// child that exits (a death test, a save run as another user) does not take
// its parent's scratch away.
class ScratchDirs {
public:
    void add(const std::string& dir)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dirs_.emplace_back(dir, getpid());
    }
    ~ScratchDirs()
    {
        for (const auto& [dir, maker] : dirs_)
            if (maker == getpid())
                remove_tree(dir);
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, pid_t>> dirs_;
};

ScratchDirs& scratch_dirs()
{
    static ScratchDirs dirs;
    return dirs;
}

}  // namespace

void remove_tree(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0)
        remove_below(path, st.st_dev);
}

std::string make_scratch_dir()
{
    std::string templ = temporary_folder() + "/zjtest.XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    scratch_dirs().add(buf.data());
    return buf.data();
}

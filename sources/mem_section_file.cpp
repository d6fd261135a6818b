#include "sources/mem_section_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <vector>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Big files get their own mapping, with large pages where the system
// offers them, so reading them costs little beyond the copy.
inline constexpr std::size_t MAPPED_DATA_MIN = std::size_t(1) << 20;

unsigned char* allocate_data(std::size_t n)
{
    if (n < MAPPED_DATA_MIN)
        return static_cast<unsigned char*>(std::malloc(n));
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(p, n, MADV_HUGEPAGE);
#endif
    return static_cast<unsigned char*>(p);
}

void free_data(unsigned char* p, std::size_t n)
{
    if (!p)
        return;
    if (n < MAPPED_DATA_MIN)
        std::free(p);
    else
        munmap(p, n);
}

bool read_all(int fd, unsigned char* out, std::size_t n)
{
    while (n > 0) {
        const ssize_t got = read(fd, out, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        n -= std::size_t(got);
    }
    return true;
}

// Big files are read in a few parts at once: most of the cost of reading a
// file into fresh memory is the kernel clearing and filling its pages, and
// that spreads over processors.
inline constexpr std::size_t PARALLEL_READ_MIN = std::size_t(64) << 20;
inline constexpr unsigned PARALLEL_READ_PARTS = 4;
inline constexpr std::size_t READ_PART_ALIGN = std::size_t(2) << 20;

bool pread_all(int fd, unsigned char* out, std::size_t n, off_t at)
{
    while (n > 0) {
        const ssize_t got = pread(fd, out, n, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        at += got;
        n -= std::size_t(got);
    }
    return true;
}

bool read_file_data(int fd, unsigned char* out, std::size_t n)
{
    unsigned parts = std::min(PARALLEL_READ_PARTS, std::max(1u, std::thread::hardware_concurrency()));
    if (n < PARALLEL_READ_MIN || parts < 2)
        return read_all(fd, out, n);
    std::size_t part = (n / parts + READ_PART_ALIGN - 1) / READ_PART_ALIGN * READ_PART_ALIGN;
    std::atomic<bool> ok{true};
    std::vector<std::thread> readers;
    try {
        for (std::size_t at = part; at < n; at += part) {
            const std::size_t len = std::min(part, n - at);
            readers.emplace_back([&ok, fd, out, at, len] {
                if (!pread_all(fd, out + at, len, off_t(at)))
                    ok = false;
            });
        }
    } catch (...) {
        // No threads to be had: the rest is read here.
    }
    const std::size_t done_by_threads = readers.size() * part;
    const std::size_t first = std::min(part, n);
    bool here = pread_all(fd, out, first, 0);
    if (here && first + done_by_threads < n)
        here = pread_all(fd, out + first + done_by_threads, n - first - done_by_threads,
                         off_t(first + done_by_threads));
    for (auto& t : readers)
        t.join();
    return here && ok;
}

bool pwrite_all(int fd, const unsigned char* in, std::size_t n, off_t at)
{
    while (n > 0) {
        const ssize_t put = pwrite(fd, in, n, at);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        in += put;
        at += put;
        n -= std::size_t(put);
    }
    return true;
}

}  // namespace

MemSectionFile::MemSectionFile(const char* path, Number base_)
    : base(base_), size(0), data(nullptr), data_capacity(0), error_text(nullptr), modified(0)
{
    if (std::strlen(path) > std::size_t(MEM_FILE_PATH_MAX)) {
        path_name[0] = '\0';
        error_text = "file name too long";
        return;
    }
    std::strcpy(path_name, path);
    // Only a regular file is data to show: a directory, FIFO or device has
    // no size to read whole, and opening some of them waits or acts.
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_text = "can't open file";
        return;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        error_text = "can't open file";
        return;
    }
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0 || static_cast<unsigned long long>(end) >= MEM_FILE_SIZE_LIMIT ||
        static_cast<unsigned long long>(end) > static_cast<unsigned long long>(number_all_ones) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        error_text = "file is too big";
        return;
    }
    size = Number(end);
    // One byte more, so an empty file still has an array.
    data_capacity = std::size_t(size) + 1;
    data = allocate_data(data_capacity);
    if (!data) {
        close(fd);
        error_text = "out of memory";
        return;
    }
    if (!read_file_data(fd, data, std::size_t(size))) {
        free_data(data, data_capacity);
        data = nullptr;
        error_text = "error reading file";
    }
    close(fd);
}

MemSectionFile::~MemSectionFile()
{
    free_data(data, data_capacity);
}

int MemSectionFile::read_byte(unsigned char* out, Number address)
{
    const Number offset = address - base;
    if (offset >= size)
        return 0;
    *out = data[offset];
    return 1;
}

int MemSectionFile::write_byte(unsigned char value, Number address)
{
    const Number offset = address - base;
    if (offset >= size)
        return 0;
    data[offset] = value;
    modified = 1;
    return 1;
}

int MemSectionFile::save()
{
    if (!modified)
        return 1;
    // The bytes go into the file itself, never through a replacement: the
    // file's protection decides, and its owner, mode, inode and other names
    // stay as they were. A section never changes size, so nothing is cut;
    // a link saves its target. Not blocking keeps a FIFO put in the file's
    // place from hanging the save.
    const int fd = open(path_name, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 0;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ok = ok && pwrite_all(fd, data, std::size_t(size), 0) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok)
        return 0;
    modified = 0;
    return 1;
}

int MemSectionFile::set_options(const char*, const char** message)
{
    *message = "files have no changeable options";
    return 0;
}

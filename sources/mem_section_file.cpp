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

bool holds_bytes(mode_t mode)
{
    return S_ISREG(mode) || S_ISBLK(mode) || S_ISCHR(mode);
}

// A file made again is kept once its name is: best effort, as the bytes
// themselves are already on disk.
void sync_directory_of(const char* path)
{
    char dir[MEM_FILE_PATH_MAX + 1] = ".";
    if (const char* slash = std::strrchr(path, '/')) {
        const std::size_t length = slash == path ? 1 : std::size_t(slash - path);
        std::memcpy(dir, path, length);
        dir[length] = '\0';
    }
    const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)fsync(fd);
    close(fd);
}

}  // namespace

static_assert(MEM_FILE_SIZE_LIMIT <= (1ULL << 32), "section offsets are 32 bits");

MemSectionFile::MemSectionFile(const char* path, Number base_)
    : base(base_), size(0), data(nullptr), data_capacity(0), error_text(nullptr), modified(0)
{
    if (std::strlen(path) > std::size_t(MEM_FILE_PATH_MAX)) {
        path_name[0] = '\0';
        error_text = "file name too long";
        return;
    }
    std::strcpy(path_name, path);
    // A regular file or a device holds bytes to show; a directory has none,
    // and a FIFO (or a socket) has no end to read to and can keep the
    // open waiting.
    struct stat st;
    if (stat(path, &st) != 0 || !holds_bytes(st.st_mode)) {
        error_text = "can't open file";
        return;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 || fstat(fd, &st) != 0 || !holds_bytes(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        error_text = "can't open file";
        return;
    }
    // The very file read here is the one a save may write into.
    file_device = st.st_dev;
    file_inode = st.st_ino;
    file_mode = st.st_mode;
    file_owner = st.st_uid;
    file_group = st.st_gid;
    // A block device's end is its size; most character devices end at 0.
    // One that cannot seek at all (a terminal) has no size to read.
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0 && !S_ISREG(st.st_mode)) {
        close(fd);
        error_text = "can't open file";
        return;
    }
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
    changes.add(SectionOffset(offset));
    return 1;
}

int MemSectionFile::save()
{
    failure[0] = '\0';
    if (!modified)
        return 1;
    // A device is shown and edited in memory, but only a regular file is
    // written.
    if (!S_ISREG(file_mode)) {
        set_failure(" is not a regular file");
        return 0;
    }
    // The bytes go into the file itself, never through a replacement: the
    // file's protection decides, and its owner, mode, inode and other names
    // stay as they were; a link that still names the file saves its target.
    // Looking first keeps anything but the file read from being opened at
    // all; the test of the opened file is the one that counts, as the name
    // can change in between. Nothing is truncated, and not blocking keeps a
    // FIFO put in the file's place from hanging the save.
    struct stat st;
    if (stat(path_name, &st) != 0)
        return errno == ENOENT ? create_again() : 0;
    if (!is_file_read(st)) {
        set_failure(" is not the file that was read");
        return 0;
    }
    const int fd = open(path_name, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? create_again() : 0;
    if (fstat(fd, &st) != 0 || !is_file_read(st)) {
        close(fd);
        set_failure(" is not the file that was read");
        return 0;
    }
    bool ok = write_changes(fd) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok)
        return 0;
    saved();
    return 1;
}

int MemSectionFile::create_again()
{
    // Exclusive, so the file made is new and the section's own, never one
    // that a link left in the name points to.
    const int fd = open(path_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                        file_mode & 0777);
    if (fd < 0) {
        if (errno == EEXIST)
            set_failure(" is not the file that was read");
        return 0;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return 0;
    }
    // From here on this is the file: a save that fails below is retried
    // into it, with every byte.
    file_device = st.st_dev;
    file_inode = st.st_ino;
    write_whole = true;
    // The mode it had, which the umask may have cut; the set-id bits only
    // when the new file has the owner and group the old one had.
    mode_t mode = file_mode & 07777;
    if (st.st_uid != file_owner || st.st_gid != file_group)
        mode &= ~mode_t(S_ISUID | S_ISGID);
    (void)fchmod(fd, mode);
    file_owner = st.st_uid;
    file_group = st.st_gid;
    bool ok = write_changes(fd) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok)
        return 0;
    sync_directory_of(path_name);
    saved();
    return 1;
}

bool MemSectionFile::is_file_read(const struct stat& st) const
{
    return S_ISREG(st.st_mode) && st.st_dev == file_device && st.st_ino == file_inode;
}

bool MemSectionFile::write_changes(int fd) const
{
    if (write_whole)
        return pwrite_all(fd, data, std::size_t(size), 0);
    for (const ChangedRanges::Range& r : changes.ranges())
        if (!pwrite_all(fd, data + r.start, r.end - r.start, off_t(r.start)))
            return false;
    return true;
}

void MemSectionFile::saved()
{
    changes.clear();
    write_whole = false;
    modified = 0;
}

void MemSectionFile::set_failure(const char* reason)
{
    std::snprintf(failure, sizeof failure, "%s%s", path_name, reason);
}

int MemSectionFile::set_options(const char*, const char** message)
{
    *message = "files have no changeable options";
    return 0;
}

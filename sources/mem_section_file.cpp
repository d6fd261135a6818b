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

#include "foundation/file_access.h"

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

// A regular file stays open, for reading only, while any section of it
// lives: its inode then cannot be freed and its number given to a new file,
// so device and inode name this file and no other. Sections of one file
// share it, whatever names they were opened by.
struct MemSectionFile::HeldFile {
    int fd;  // -1 for a device, which is never written
    dev_t device;
    ino_t inode;
    mode_t mode;
    uid_t owner;
    gid_t group;
    std::vector<MemSectionFile*> sections;
    HeldFile* next;
};

MemSectionFile::HeldFile* MemSectionFile::held_files = nullptr;

void MemSectionFile::hold(int fd, const struct stat& st)
{
    for (HeldFile* h = held_files; h; h = h->next)
        if (h->device == st.st_dev && h->inode == st.st_ino && (h->mode & S_IFMT) == (st.st_mode & S_IFMT)) {
            close(fd);
            join(h);
            return;
        }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        fd = -1;
    }
    auto* h = new HeldFile{fd, st.st_dev, st.st_ino, st.st_mode, st.st_uid, st.st_gid, {}, held_files};
    held_files = h;
    join(h);
}

void MemSectionFile::join(HeldFile* held)
{
    held->sections.push_back(this);
    file = held;
}

void MemSectionFile::release()
{
    HeldFile* held = file;
    if (!held)
        return;
    file = nullptr;
    auto& users = held->sections;
    users.erase(std::remove(users.begin(), users.end(), this), users.end());
    if (!users.empty())
        return;
    for (HeldFile** link = &held_files; *link; link = &(*link)->next)
        if (*link == held) {
            *link = held->next;
            break;
        }
    if (held->fd >= 0)
        close(held->fd);
    delete held;
}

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
    if (fd < 0 && (errno == EMFILE || errno == ENFILE))
        descriptors_out = errno;
    if (fd < 0 || fstat(fd, &st) != 0 || !holds_bytes(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        error_text = "can't open file";
        return;
    }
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
        close(fd);
        error_text = "error reading file";
        return;
    }
    changes.set_size(std::size_t(size));
    // The very file read here is the one a save may write into.
    struct stat link_st;
    through_link = lstat(path, &link_st) == 0 && S_ISLNK(link_st.st_mode);
    hold(fd, st);
}

MemSectionFile::~MemSectionFile()
{
    release();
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
    if (!S_ISREG(file->mode))
        return refused(" is not a regular file");
    // The bytes go into the file itself, never through a replacement: the
    // file's protection decides, and its owner, mode, inode and other names
    // stay as they were; a link that still names the file saves its target.
    // Looking first keeps anything but the file read from being opened at
    // all; the test of the opened file is the one that counts, as the name
    // can change in between. Nothing is truncated, and not blocking keeps a
    // FIFO put in the file's place from hanging the save.
    struct stat st;
    if (stat(path_name, &st) != 0)
        return errno == ENOENT ? create_again() : failed(errno);
    if (!holds(st))
        return refused(" is not the file that was read");
    const int fd = open(path_name, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? create_again() : failed(errno);
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return failed(error);
    }
    if (!holds(st)) {
        close(fd);
        return refused(" is not the file that was read");
    }
    int error = write_changes(fd, st.st_size);
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error ? failed(error) : saved();
}

int MemSectionFile::create_again()
{
    // Exclusive, so the file made is new and the section's own, never one
    // that a link left in the name points to.
    const int fd = open(path_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                        file->mode & 0777);
    if (fd < 0) {
        if (errno != EEXIST)
            return failed(errno);
        if (!links_to_deleted_file())
            return refused(" is not the file that was read");
        // Never made through the link: the name would then be another file's.
        std::snprintf(failure, sizeof failure, "can't save %s: the file it links to was deleted", path_name);
        return 0;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return failed(error);
    }
    // The mode it had, which the umask may have cut; the set-id bits only
    // when the new file has the owner and group the old one had.
    mode_t mode = file->mode & 07777;
    if (st.st_uid != file->owner || st.st_gid != file->group)
        mode &= ~mode_t(S_ISUID | S_ISGID);
    (void)fchmod(fd, mode);
    // Held for reading like a file that was read, so it can be run and its
    // file system made read-only; only if that cannot be had is the
    // descriptor it is written through held instead.
    int held_fd = open(path_name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat held_st;
    if (held_fd >= 0 && (fstat(held_fd, &held_st) != 0 || held_st.st_dev != st.st_dev ||
                         held_st.st_ino != st.st_ino)) {
        close(held_fd);
        held_fd = -1;
    }
    auto* made = new HeldFile{held_fd >= 0 ? held_fd : fd, st.st_dev, st.st_ino, file->mode,
                              st.st_uid, st.st_gid, {}, held_files};
    held_files = made;
    // From here on this is the file of every section whose name reaches it;
    // a section by another name of the old file keeps that file. A save
    // that fails below is retried into the file made.
    HeldFile* old = file;
    const std::vector<MemSectionFile*> users = old->sections;
    for (MemSectionFile* s : users) {
        struct stat named;
        if (s == this ||
            (stat(s->path_name, &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino)) {
            s->release();
            s->join(made);
        }
    }
    // The file starts empty: every byte is written, in one run from the
    // start. Should that stop part of the way, the bytes it did not reach
    // are the ones past the file's end, and the retry writes only those and
    // this section's changes, never over what another section saved since.
    write_whole = true;
    int error = write_changes(fd, 0);
    write_whole = false;
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (held_fd >= 0 && close(fd) != 0 && error == 0)
        error = errno;
    if (error) {
        short_of_size = true;
        return failed(error);
    }
    sync_directory_of(path_name);
    return saved();
}

bool MemSectionFile::links_to_deleted_file() const
{
    struct stat st;
    return through_link && lstat(path_name, &st) == 0 && S_ISLNK(st.st_mode) && file->fd >= 0 &&
           fstat(file->fd, &st) == 0 && st.st_nlink == 0;
}

bool MemSectionFile::holds(const struct stat& st) const
{
    return file && st.st_dev == file->device && st.st_ino == file->inode &&
           (st.st_mode & S_IFMT) == (file->mode & S_IFMT);
}

int MemSectionFile::write_changes(int fd, off_t file_end) const
{
    const FileSizeSignalIgnored quiet;
    if (write_whole)
        return pwrite_all(fd, data, std::size_t(size), 0);
    // A run that starts past the file's end (another program shortened it)
    // is written from that end, so the bytes between are the ones shown
    // here and not a hole of zeros that nobody wrote.
    std::size_t end = std::size_t(file_end);
    int error = 0;
    changes.each_run([&](SectionOffset start, SectionOffset stop) {
        const std::size_t from = std::min(std::size_t(start), end);
        error = pwrite_all(fd, data + from, stop - from, off_t(from));
        end = std::max(end, std::size_t(stop));
        return error == 0;
    });
    if (error == 0 && short_of_size && end < std::size_t(size))
        error = pwrite_all(fd, data + end, std::size_t(size) - end, off_t(end));
    return error;
}

int MemSectionFile::saved()
{
    changes.clear();
    short_of_size = false;
    modified = 0;
    return 1;
}

int MemSectionFile::refused(const char* reason)
{
    std::snprintf(failure, sizeof failure, "%s%s", path_name, reason);
    return 0;
}

int MemSectionFile::failed(int error)
{
    std::snprintf(failure, sizeof failure, "can't save %s: %s", path_name, std::strerror(error));
    return 0;
}

int MemSectionFile::set_options(const char*, const char** message)
{
    *message = "files have no changeable options";
    return 0;
}

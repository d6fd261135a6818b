#include "foundation/file_access.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

FileSizeSignalIgnored::FileSizeSignalIgnored()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    restore = sigaction(SIGXFSZ, &ignore, &old) == 0;
}

FileSizeSignalIgnored::~FileSizeSignalIgnored()
{
    if (restore)
        sigaction(SIGXFSZ, &old, nullptr);
}

int open_without_waiting(const char* path, int flags, mode_t mode, struct stat* st)
{
    // Without a reader a FIFO refuses a write-only open here; with one, or
    // for reading, the open succeeds at once and the test below refuses it.
    const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0)
        return -1;
    if (fstat(fd, st) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    if (S_ISFIFO(st->st_mode) || S_ISSOCK(st->st_mode)) {
        close(fd);
        errno = ENXIO;
        return -1;
    }
    // A terminal or other device, named on purpose, is written as before.
    const int now = fcntl(fd, F_GETFL);
    if (now < 0 || fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

namespace {

// put(bytes, count, done) writes some of the bytes after done of them.
template <class Put>
int put_all(const void* data, std::size_t n, Put put)
{
    const auto* in = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = put(in + done, n - done, done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return EIO;
        done += std::size_t(got);
    }
    return 0;
}

}  // namespace

int write_all(int fd, const void* data, std::size_t n)
{
    return put_all(data, n, [fd](const unsigned char* in, std::size_t count, std::size_t) { return write(fd, in, count); });
}

int pwrite_all(int fd, const void* data, std::size_t n, off_t at)
{
    return put_all(data, n, [fd, at](const unsigned char* in, std::size_t count, std::size_t done) {
        return pwrite(fd, in, count, at + off_t(done));
    });
}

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

int write_all(int fd, const void* data, std::size_t n)
{
    const auto* in = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const ssize_t put = write(fd, in, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        if (put == 0)
            return EIO;
        in += put;
        n -= std::size_t(put);
    }
    return 0;
}

// Opening and writing the files that zj's commands name or make: none of
// them may end the program or keep it waiting.
#pragma once

#include <cstddef>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

// A write past the file-size limit fails with its reason (EFBIG) instead of
// ending the program. The old action is back before anything else runs, as
// an ignored signal would pass to the programs started from here.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored();
    ~FileSizeSignalIgnored();
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction old {};
    bool restore = false;
};

// Opens path (flags as for open; close-on-exec and no controlling terminal
// added) without waiting for a partner: a FIFO or a socket, which has no
// bytes of its own to read or keep, is refused. A regular file or a device
// opens as it always did and then blocks as usual. The descriptor, with what
// fstat found in st, or -1 with errno set (ENXIO for a refused FIFO).
int open_without_waiting(const char* path, int flags, mode_t mode, struct stat* st);

// Writes all n bytes; 0, or the reason it stopped.
int write_all(int fd, const void* data, std::size_t n);
// The same at offset at of the file, leaving the file's position alone.
int pwrite_all(int fd, const void* data, std::size_t n, off_t at);

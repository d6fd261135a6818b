#include "tests/support/waiting_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

int open_when_read(const std::string& fifo)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        // Without a reader a writer's open fails at once (ENXIO).
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || std::chrono::steady_clock::now() >= give_up)
            return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool let_go_on(int fd)
{
    if (fd < 0)
        return false;
    const bool written = write(fd, "\n", 1) == 1;
    close(fd);
    return written;
}

bool let_go_on(const std::string& fifo) { return let_go_on(open_when_read(fifo)); }

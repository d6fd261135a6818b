#include "foundation/polling.h"

#include <cerrno>
#include <ctime>

#include "foundation/console.h"

void loop_hook() {}

int break_requested()
{
    loop_hook();
    return console_break_pressed();
}

int sleep_ms(unsigned milliseconds)
{
    timespec left{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
        if (errno != EINTR)
            return -1;
    }
    return 0;
}

#include "foundation/polling.h"

#include <cerrno>
#include <ctime>

#include "foundation/console.h"

void loop_hook() {}

namespace {
int break_put_back = 0;
}

int break_requested()
{
    loop_hook();
    if (break_put_back) {
        break_put_back = 0;
        return 1;
    }
    return console_break_pressed();
}

void put_back_break() { break_put_back = 1; }

int break_within_step()
{
    if (!break_requested())
        return 0;
    put_back_break();
    return 1;
}

int sleep_ms(unsigned milliseconds)
{
    // Nothing is drawn during the wait: what the caller drew is shown first,
    // also while keys wait.
    console_flush();
    timespec left{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
        if (errno != EINTR)
            return -1;
    }
    return 0;
}

#include "foundation/polling.h"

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

void forget_breaks()
{
    loop_hook();
    break_put_back = 0;
    console_forget_break();
}

int sleep_ms(unsigned milliseconds)
{
    // Nothing is drawn during the wait but a screen the terminal lost: what
    // the caller drew is shown first, also while keys wait.
    console_pause(milliseconds);
    return 0;
}

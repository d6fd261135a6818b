// What long-running loops call on each step, and the wait between passes.
#pragma once

// Called once per step of every long loop; does nothing for now, so a
// single place can later watch them all.
void loop_hook();

// 1 once after each Ctrl-Break (or Ctrl-C), else 0.
int break_requested();

// Waits that many milliseconds.
int sleep_ms(unsigned milliseconds);

// What long-running loops call on each step, and the wait between passes.
#pragma once

// Called once per step of every long loop; does nothing for now, so a
// single place can later watch them all.
void loop_hook();

// 1 once after each Ctrl-Break (or Ctrl-C), else 0.
int break_requested();
// A break that stopped work inside one step is handed back, so the next
// break_requested answers 1 and the loop around the step stops too.
void put_back_break();
// For work inside one step of such a loop: 1 when a break has come, and the
// break is handed back so that the loop around stops too.
int break_within_step();

// For a loop that a break stops, as it starts: a break that came before
// must not stop it, and a Ctrl-C typed before it is the key it was typed as.
void forget_breaks();

// Shows the console, then waits that many milliseconds; a resized terminal
// is drawn again at once.
int sleep_ms(unsigned milliseconds);

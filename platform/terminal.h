// Stands in for the PC's monitor and keyboard: the user's terminal through
// ncurses. Leaves out mouse input and any output but the text screen.
#pragma once

#include <cstdint>

// Takes over the terminal (raw input, PC colours); false when there is no
// terminal to take. Gives its size.
bool terminal_open(int* columns, int* rows);
// Gives the terminal back exactly as it was found.
void terminal_close();
// What a signal that ends the process must still do once the terminal is
// given back (remove the program's own files); async-signal-safe. Null:
// nothing.
void terminal_set_ending_work(void (*work)());
// A command that had the terminal (given back to it) has ended. What was
// typed while it ran and it did not read is dropped; from now until the next
// open the terminal keeps keys as typed and makes no break signals, and the
// settings the command left are the user's, given back by the next close or
// at exit. False when the terminal was never ours or is open.
bool terminal_hold_keys();
// Reads the answer to a question shown on the user's screen while keys are
// held: first the keys read ahead of the command (take_key gives those of
// the machine's buffer, oldest first), then those typed, up to the first
// Enter, Ctrl-J, Ctrl-C, Ctrl-\ or caught signal. Echoes the answer and ends
// its line; the keys after it stay, in order, for the machine. False when
// keys are not held.
bool terminal_read_answer(bool (*take_key)(std::uint16_t* word));
// Draws the PC's text screen and cursor. While keys wait to be taken (a
// paste) and the machine goes on taking them, each screen would be replaced
// by the next at once: the show is put off until the machine waits, or
// takes no key for a moment (at work on something else, whose progress
// shows).
void terminal_show();
// The machine is at work on other things than keys (a break check): a show
// put off is drawn once it has taken no key for that moment.
void terminal_busy();
// Draws the screen, whatever keys wait, then waits that many milliseconds
// without reading the terminal; a resize or a continue is drawn at once.
void terminal_pause(int milliseconds);
// Work that a break stops starts: every Ctrl-C typed before it, read or
// not, is a key that no break check takes.
void terminal_keep_break_keys();
// Waits up to timeout_ms (-1: without end) for terminal input and turns what
// came into BIOS key words and break signals. Draws the screen before it
// waits, whatever keys were taken, and repaints after a resize. Reads
// nothing while terminal_key_queue_capacity keys wait for the machine's
// buffer: what comes after them waits in the tty.
void terminal_wait_input(int timeout_ms);
void terminal_beep();
// The machine took keys from its buffer: what the terminal sent beyond the
// buffer's size moves in behind them. Nothing the terminal sent is dropped.
void terminal_keys_taken();
// Takes the oldest Ctrl-C that raised the break out of what waits for the
// machine's buffer; false when none waits there.
bool terminal_drop_break_key();

// Another machine than the emulated PC behind the terminal: what it shows,
// and what it makes of each key event the terminal decodes. Null (the start)
// puts the emulated PC back.
struct PcScreenView;
struct TerminalKeyEvent;
struct TerminalMachine {
    PcScreenView (*view)();
    // Raises at once the signals the event stands for; true when it also
    // leaves a key for the keyboard buffer.
    bool (*signal_event)(const TerminalKeyEvent& event);
    // The key into the keyboard buffer; false while the buffer is full.
    bool (*buffer_event)(const TerminalKeyEvent& event);
    // Keys in the keyboard buffer, not yet taken.
    int (*keys_waiting)();
};
void terminal_attach(const TerminalMachine* machine);

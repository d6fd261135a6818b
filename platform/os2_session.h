// Stands in for the OS/2 session behind the VIO and KBD stand-ins: its
// screen, cursor, keyboard buffer and status, a log of the services called,
// and the user's terminal that shows them. Leaves out other sessions and
// the session manager.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/os2_kbd.h"
#include "platform/os2_vio.h"

struct TerminalKeyEvent;

struct Os2Session {
    bool started = false;
    bool test_session = false;  // started by a test: memory only, no terminal
    bool shown = false;         // the terminal shows it now
    int columns = 0, rows = 0;
    std::vector<unsigned char> cells;  // character, attribute
    int cursor_row = 0, cursor_column = 0;
    VioCursorInfo cursor{};
    std::deque<KbdKeyInfo> keys;
    KbdStatus keyboard{};
    int beeps = 0;
    std::vector<std::string> log;  // names of the services called, in a test session
};

// For the stand-ins themselves.
Os2Session& os2_session();
// The session's scan lines a cell, by its row count.
int os2_cell_height(int rows);
// Makes the screen columns by rows, blank in attribute 07h.
void os2_resize_screen(int columns, int rows);
// Shows the screen now, when a terminal shows it.
void os2_show();
// Waits for terminal input (timeout_ms -1: without end) when a terminal
// shows the session.
void os2_wait_input(int timeout_ms);
// Shows the screen and waits that many milliseconds, taking no input; a
// resized terminal is drawn again at once.
void os2_pause(int milliseconds);

// Starts a test session of that size: screen blank, cursor an underline at
// the top left, keyboard echoing in ASCII mode, no keys, empty log. It never
// takes the terminal.
void os2_session_start(int columns, int rows);
// A key event as the terminal decodes it (Ctrl-C, Ctrl-Break, key words):
// raises the signal it stands for; true when it is also a key.
bool os2_signal_key_event(const TerminalKeyEvent& event);
// Both: the signal, and the key into the buffer where there is room.
void os2_take_key_event(const TerminalKeyEvent& event);
// A key record in the buffer; false when the buffer is full.
bool os2_push_key(std::uint8_t character, std::uint8_t scan);
// Notes a service call in the log. Only a test session keeps one: behind
// the terminal it would grow with every key for as long as the program runs.
void os2_log_service(const char* name);
const std::vector<std::string>& os2_log();
void os2_clear_log();

// The session's screen comes to the user's terminal, which it takes over;
// false when there is none. A test session needs none. The first take sizes
// the screen to the terminal, within the largest that VioSetMode sets.
bool os2_screen_take();
// The terminal back exactly as it was found.
void os2_screen_give_back();
// Around a command run while the screen is given back, as the PC's
// pc_keyboard_hold and pc_keyboard_read_answer: the session's keyboard
// buffer holds the keys read ahead.
bool os2_keyboard_hold();
bool os2_keyboard_read_answer();
// Whether a screen of that size shows whole in the terminal showing the
// session; always when none does.
bool os2_screen_fits(int columns, int rows);
// What the keyboard driver does between service calls: takes waiting
// terminal input, so that Ctrl-Break is seen while the program computes,
// and shows the screen.
void os2_keyboard_interrupt();

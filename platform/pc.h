// Stands in for the PC under the DOS host: BIOS video and keyboard services,
// adapter ports, the first megabyte of memory and the screen behind them.
// Leaves out everything the console does not touch (disks, timers, DOS).
#pragma once

#include <cstdint>

// Registers of an interrupt call, in the int86 form: word and byte views of
// the same storage (little-endian, as on the PC).
struct PcWordRegs {
    std::uint16_t ax, bx, cx, dx, si, di;
    std::uint16_t cflag;  // carry: nonzero when set
    std::uint16_t flags;  // FLAGS image; pc_zero_flag marks ZF
};
struct PcByteRegs {
    std::uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
union PcRegs {
    PcWordRegs x;
    PcByteRegs h;
};
inline constexpr std::uint16_t pc_zero_flag = 0x40;

// Software interrupt with registers in and out; returns the AX that comes back.
int pc_int86(int interrupt, const PcRegs* in, PcRegs* out);

void pc_outp(std::uint16_t port, std::uint8_t value);
// A 16-bit OUT: low byte to port, high byte to port + 1.
void pc_outpw(std::uint16_t port, std::uint16_t value);
std::uint8_t pc_inp(std::uint16_t port);

// The first megabyte, mapped one to one as the DOS extender does.
inline constexpr std::uint32_t pc_memory_size = 0x100000;
unsigned char* pc_flat_pointer(std::uint32_t flat_address);

// The screen behind the PC. Taking it shows the PC's text screen in the
// user's terminal, false when there is none (a machine powered on by a test
// has memory only and always succeeds); giving it back restores the terminal
// exactly as it was. Show makes the video memory visible now.
// columns and rows are the size the console is about to ask for, 0 for the
// size the screen has: the first take powers the machine on to suit the
// terminal and that size, a terminal beyond 132 by 150 as if it were no
// larger (the screen then at its top left, the rest blank). The take
// fails, after a message on standard error where the user's settings are
// at fault, when the screen asked for (or the one the machine has) is
// larger than the terminal, so nothing is ever drawn outside it; the size
// the screen had at the last take is taken again whatever the terminal's
// size now, showing its top left.
bool pc_screen_take(int columns = 0, int rows = 0);
void pc_screen_give_back();
void pc_screen_show();
// Around a command run while the screen is given back: at its end the
// keyboard is the machine's again, dropping what was typed at the command's
// screen (false when no terminal was ever taken); the answer to the question
// then shown takes the keys waiting in the BIOS buffer first, then those
// typed, up to Enter or a break key (false when the keyboard is not held).
bool pc_keyboard_hold();
bool pc_keyboard_read_answer();

// What the keyboard interrupt would do between BIOS calls: takes waiting
// terminal input into the BIOS buffer, so break keys are seen while the
// program computes.
void pc_keyboard_interrupt();
// Shows the screen and waits that many milliseconds, taking no key; a
// resized terminal is drawn again at once.
void pc_screen_pause(unsigned milliseconds);

// The DOS environment: the process's own, except that the start-up of a
// machine whose BIOS has a mode of the terminal's size describes it in
// VQ_VSUPP_USER.
const char* pc_getenv(const char* name);

// What the break check does on DOS: the Ctrl-C that raised the break is taken
// out of the key buffer, so it is not read again as a key.
void pc_take_break_key();
// For work that a break stops, as it starts: every Ctrl-C typed before it
// stays a key, which no break check takes.
void pc_keep_break_keys();

// Break signal of Ctrl-Break; this machine has no SIGBREAK of its own.
#include <csignal>
#ifndef SIGBREAK
#define SIGBREAK SIGQUIT
#endif

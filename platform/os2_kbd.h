// Stands in for OS/2's keyboard services (KBDCALLS) on the session's
// keyboard, handle 0: key records from the user's terminal. Leaves out
// string input, echo, code pages, shift reports and other handles.
#pragma once

#include <csignal>
#include <cstdint>

using HKBD = std::uint16_t;
using KbdResult = std::uint16_t;  // 0 on success

inline constexpr KbdResult KBD_ERROR_INVALID_HANDLE = 439;
inline constexpr KbdResult KBD_ERROR_INVALID_LENGTH = 376;
inline constexpr KbdResult KBD_ERROR_PARAMETER = 373;

struct KbdKeyInfo {
    std::uint8_t character;
    std::uint8_t scan;
    std::uint8_t status;  // bit 6: a whole key is here; 0: nothing
    std::uint8_t nls_shift;
    std::uint16_t shift_state;
    std::uint32_t time;
};
inline constexpr std::uint8_t kbd_final_character = 0x40;

inline constexpr std::uint16_t kbd_wait = 0, kbd_no_wait = 1;

struct KbdStatus {
    std::uint16_t length;  // 10
    std::uint16_t mask;
    std::uint16_t turnaround;
    std::uint16_t interim;
    std::uint16_t shift_state;
};
inline constexpr std::uint16_t kbd_status_length = 10;
// Mask bits.
inline constexpr std::uint16_t kbd_echo_on = 1, kbd_echo_off = 2, kbd_binary = 4, kbd_ascii = 8;

// Takes the next key, waiting for one unless told not to (status 0 then).
// In ASCII mode Ctrl-C is no key but the SIGINT signal; in binary mode it
// is character 3. Ctrl-Break is always SIGBREAK, never a key.
KbdResult KbdCharIn(KbdKeyInfo* key, std::uint16_t wait, HKBD handle);
// The next key without taking it; status 0 when none is waiting.
KbdResult KbdPeek(KbdKeyInfo* key, HKBD handle);
KbdResult KbdGetStatus(KbdStatus* status, HKBD handle);
// Echo and input mode change only where the mask names one of each pair.
KbdResult KbdSetStatus(const KbdStatus* status, HKBD handle);

// Ctrl-Break's signal; this machine has no SIGBREAK of its own.
#ifndef SIGBREAK
#define SIGBREAK SIGQUIT
#endif

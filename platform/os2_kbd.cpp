// Stands in for OS/2's keyboard services on handle 0 over the session's key
// buffer; leaves out string input, echo and shift reports.
#include "platform/os2_kbd.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os2_session.h"
#include "platform/terminal.h"

namespace {

// Logs the service before checking, so refused calls are logged too. Only handle 0 of a started
// session passes.
bool enter(const char* name, HKBD handle) {
    os2_log_service(name);
    const Os2Session& s = os2_session();
    return handle == 0 && s.started;
}

}  // namespace

KbdResult KbdCharIn(KbdKeyInfo* key, std::uint16_t wait, HKBD handle) {
    if (!enter("KbdCharIn", handle)) return KBD_ERROR_INVALID_HANDLE;
    if (wait != kbd_wait && wait != kbd_no_wait) return KBD_ERROR_PARAMETER;
    Os2Session& s = os2_session();
    if (s.keys.empty()) {
        if (wait == kbd_no_wait) {
            os2_wait_input(0);
        } else if (!s.shown) {
            // Nothing can ever type on a session without a terminal.
            std::fprintf(stderr, "OS/2 session: a key was awaited but none can come\n");
            std::abort();
        } else {
            // The screen is shown before the wait, not while keys still come.
            while (s.keys.empty()) os2_wait_input(-1);
        }
    }
    if (s.keys.empty()) {
        *key = KbdKeyInfo{};
        return 0;
    }
    *key = s.keys.front();
    s.keys.pop_front();
    if (s.shown) terminal_keys_taken();
    return 0;
}

KbdResult KbdPeek(KbdKeyInfo* key, HKBD handle) {
    if (!enter("KbdPeek", handle)) return KBD_ERROR_INVALID_HANDLE;
    Os2Session& s = os2_session();
    // Looks for new input only when no key is queued. The key stays in the queue, so the next
    // KbdCharIn returns the same one.
    if (s.keys.empty()) {
        os2_show();
        os2_wait_input(0);
    }
    if (s.keys.empty()) {
        // Only status is cleared; the record's other fields keep what the caller had in them.
        key->status = 0;
        return 0;
    }
    *key = s.keys.front();
    return 0;
}

KbdResult KbdGetStatus(KbdStatus* status, HKBD handle) {
    if (!enter("KbdGetStatus", handle)) return KBD_ERROR_INVALID_HANDLE;
    // The caller must set length before the call, although the structure is otherwise output.
    if (status->length < kbd_status_length) return KBD_ERROR_INVALID_LENGTH;
    *status = os2_session().keyboard;
    status->length = kbd_status_length;
    return 0;
}

KbdResult KbdSetStatus(const KbdStatus* status, HKBD handle) {
    if (!enter("KbdSetStatus", handle)) return KBD_ERROR_INVALID_HANDLE;
    if (status->length < kbd_status_length) return KBD_ERROR_INVALID_LENGTH;
    std::uint16_t m = status->mask;
    bool both_echo = (m & kbd_echo_on) && (m & kbd_echo_off);
    bool both_modes = (m & kbd_binary) && (m & kbd_ascii);
    // Refused before anything is changed.
    if (both_echo || both_modes) return KBD_ERROR_PARAMETER;
    KbdStatus& k = os2_session().keyboard;
    std::uint16_t keep = 0xFFFF;
    if (m & (kbd_echo_on | kbd_echo_off)) keep &= static_cast<std::uint16_t>(~(kbd_echo_on | kbd_echo_off));
    if (m & (kbd_binary | kbd_ascii)) keep &= static_cast<std::uint16_t>(~(kbd_binary | kbd_ascii));
    // Replaces only the pairs the mask names. With echo on and ASCII (9) and a mask of 4, keep is
    // FFF3h: 9 leaves 1, and adding 4 gives 5. Mask bits outside the two pairs are dropped.
    k.mask = static_cast<std::uint16_t>((k.mask & keep) | (m & ~keep));
    // These three are taken over on every successful call, whatever the mask names.
    k.turnaround = status->turnaround;
    k.interim = status->interim;
    k.shift_state = status->shift_state;
    return 0;
}

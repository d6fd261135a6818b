// Stands in for the PC keyboard's scan codes: terminal bytes to BIOS key
// words; leaves out key releases and shift states.
#include "platform/terminal_keys.h"

#include <climits>
#include <cstring>

#include "platform/cp437.h"

namespace {

// Turns the bytes a terminal sends into 16-bit key words, scan code in the high byte and character
// in the low. feed only appends to bytes_; each call to next takes bytes off the front until one
// event comes out or nothing decodable is left. Sequences given to define are tried first, then
// escape sequences, control bytes, ASCII, and last UTF-8 through cp437_byte. The table helpers
// answer 0 for "no such key", which lets their callers try another reading. With final false, an
// unfinished prefix stays in bytes_ for a later feed to complete.
constexpr std::uint16_t word(int scan, int ch) { return static_cast<std::uint16_t>(scan << 8 | ch); }

// US-layout scan code of each printable ASCII character.
int scan_of(unsigned char c) {
    // Each row holds the plain character, the shifted one and their shared scan code. The code
    // must stay last in its literal, since a \x escape swallows every hex digit that follows it.
    static const char* const rows[] = {
        "1!\x02", "2@\x03", "3#\x04", "4$\x05", "5%\x06", "6^\x07", "7&\x08", "8*\x09", "9(\x0A",
        "0)\x0B", "-_\x0C", "=+\x0D", "qQ\x10", "wW\x11", "eE\x12", "rR\x13", "tT\x14", "yY\x15",
        "uU\x16", "iI\x17", "oO\x18", "pP\x19", "[{\x1A", "]}\x1B", "aA\x1E", "sS\x1F", "dD\x20",
        "fF\x21", "gG\x22", "hH\x23", "jJ\x24", "kK\x25", "lL\x26", ";:\x27", "'\"\x28", "`~\x29",
        "\\|\x2B", "zZ\x2C", "xX\x2D", "cC\x2E", "vV\x2F", "bB\x30", "nN\x31", "mM\x32", ",<\x33",
        ".>\x34", "/?\x35", "  \x39",
    };
    for (const char* r : rows)
        if (r[0] == c || r[1] == c) return static_cast<unsigned char>(r[2]);
    return 0;
}

// Alt with a character key; 0 when the BIOS has no such key.
std::uint16_t alt_word(unsigned char c) {
    // Alt with a digit has its own run of codes: '1' gives 7800h and '9' gives 8000h.
    if (c >= '1' && c <= '9') return word(0x78 + (c - '1'), 0);
    if (c == '0') return word(0x81, 0);
    if (c == '-') return word(0x82, 0);
    if (c == '=') return word(0x83, 0);
    if (c == 0x7F) return word(0x0E, 0);  // Alt-Backspace
    if (c == 0x0D) return word(0x1C, 0);  // Alt-Enter
    if (c == 0x09) return word(0xA5, 0);  // Alt-Tab
    if (c == ' ') return word(0x39, 0x20);
    // Shifted number-row signs share a scan code with their digit, so without this test Alt-!
    // would come out as 0200h. They get 0 instead, and next then delivers an Esc and the sign as
    // two keys.
    if (c > ' ' && c < 0x7F && std::strchr("!@#$%^&*()_+", c) == nullptr) {
        int scan = scan_of(c);
        if (scan) return word(scan, 0);
    }
    return 0;
}

std::uint16_t control_word(unsigned char c) {
    switch (c) {
    case 0x00: return word(0x03, 0);     // Ctrl-2 / Ctrl-Space
    case 0x08: return word(0x0E, 0x7F);  // terminals send ^H for Ctrl-Backspace
    case 0x09: return word(0x0F, 0x09);
    case 0x0A: return word(0x1C, 0x0A);  // Ctrl-Enter
    case 0x0D: return word(0x1C, 0x0D);
    case 0x1B: return word(0x01, 0x1B);
    case 0x1D: return word(0x1B, 0x1D);
    case 0x1E: return word(0x07, 0x1E);
    case 0x1F: return word(0x0C, 0x1F);
    case 0x7F: return word(0x0E, 0x08);  // and ^? for Backspace
    // 01h maps back to 'a', whose scan code is 1Eh, so the word is 1E01h.
    default: return word(scan_of(static_cast<unsigned char>('a' + c - 1)), c);  // Ctrl-letter
    }
}

// The bits are those of xterm's modifier parameter less one, so parse_sequence can OR that number
// in directly.
enum Modifier { shift = 1, alt = 2, ctrl = 4 };

// Indexes the three tables in nav_word; the order here and there must stay in step.
enum Nav { up, down, left, right, home, end, pgup, pgdn, ins, del };

std::uint16_t nav_word(Nav n, int mods) {
    static const int plain[] = {0x48, 0x50, 0x4B, 0x4D, 0x47, 0x4F, 0x49, 0x51, 0x52, 0x53};
    static const int with_ctrl[] = {0x8D, 0x91, 0x73, 0x74, 0x77, 0x75, 0x84, 0x76, 0x92, 0x93};
    static const int with_alt[] = {0x98, 0xA0, 0x9B, 0x9D, 0x97, 0x9F, 0x99, 0xA1, 0xA2, 0xA3};
    // Alt wins over Ctrl, and Shift changes nothing for these keys. Alt words have a zero
    // character byte, the others E0h.
    if (mods & alt) return word(with_alt[n], 0);
    if (mods & ctrl) return word(with_ctrl[n], 0xE0);
    return word(plain[n], 0xE0);  // the grey keys of the enhanced keyboard
}

// Takes n from 1 to 12 and tests Alt, then Ctrl, then Shift, so only the strongest modifier
// counts. F1 to F10 lie in runs of ten, while F11 and F12 have codes in pairs further up: F1 is
// 3B00h, F12 is 8600h.
std::uint16_t function_word(int n, int mods) {
    if (n <= 10) {
        if (mods & alt) return word(0x67 + n, 0);
        if (mods & ctrl) return word(0x5D + n, 0);
        if (mods & shift) return word(0x53 + n, 0);
        return word(0x3A + n, 0);
    }
    int k = n - 11;
    if (mods & alt) return word(0x8B + k, 0);
    if (mods & ctrl) return word(0x89 + k, 0);
    if (mods & shift) return word(0x87 + k, 0);
    return word(0x85 + k, 0);
}

// The keypad in application mode (SS3 and a letter): its keys with Num Lock
// on, the digit or sign with the keypad's own scan code.
std::uint16_t keypad_word(char final) {
    static const struct {
        char final;
        std::uint16_t word;
    } keypad[] = {{'p', 0x5230}, {'q', 0x4F31}, {'r', 0x5032}, {'s', 0x5133}, {'t', 0x4B34}, {'u', 0x4C35},
                  {'v', 0x4D36}, {'w', 0x4737}, {'x', 0x4838}, {'y', 0x4939}, {'n', 0x532E}, {'j', 0x372A},
                  {'k', 0x4E2B}, {'m', 0x4A2D}, {'o', 0xE02F}, {'l', 0x332C}, {'X', 0x0D3D}};
    for (const auto& k : keypad)
        if (k.final == final) return k.word;
    // No keypad key: parse_sequence then tries sequence_word, which is how Esc O A still becomes
    // the up arrow.
    return 0;
}

// Final byte and first parameter of an escape sequence to a key word;
// 0 for a sequence that names no key.
std::uint16_t sequence_word(char final, int p1, int mods) {
    switch (final) {
    case 'E':  // keypad 5 without Num Lock: xterm, and the Linux console
    case 'G': return terminal_keypad_centre_word;
    case 'A': return nav_word(up, mods);
    case 'B': return nav_word(down, mods);
    case 'C': return nav_word(right, mods);
    case 'D': return nav_word(left, mods);
    case 'H': return nav_word(home, mods);
    case 'F': return nav_word(end, mods);
    case 'P': return function_word(1, mods);
    case 'Q': return function_word(2, mods);
    case 'R': return function_word(3, mods);
    case 'S': return function_word(4, mods);
    case 'Z': return word(0x0F, 0);  // Shift-Tab
    case 'M': return mods & alt ? word(0x1C, 0) : word(0x1C, 0x0D);  // keypad Enter
    case '~':
    case '^':
    case '$':
    case '@':
        // rxvt marks modifiers by the final byte instead of a parameter. With '@' both bits are
        // set, and Ctrl decides in function_word.
        if (final == '^') mods |= ctrl;
        if (final == '$') mods |= shift;
        if (final == '@') mods |= ctrl | shift;
        switch (p1) {
        case 1: case 7: return nav_word(home, mods);
        case 2: return nav_word(ins, mods);
        case 3: return nav_word(del, mods);
        case 4: case 8: return nav_word(end, mods);
        case 5: return nav_word(pgup, mods);
        case 6: return nav_word(pgdn, mods);
        // The numbering skips 16 and 22, hence a different offset for each run: 15 is F5, 17 is
        // F6, 21 is F10 and 23 is F11.
        case 11: case 12: case 13: case 14: case 15: return function_word(p1 - 10, mods);
        case 17: case 18: case 19: case 20: case 21: return function_word(p1 - 11, mods);
        case 23: case 24: return function_word(p1 - 12, mods);
        }
    }
    return 0;
}

// incomplete leaves length unset, so the caller must not use it. garbage sets length, and the
// bytes are dropped without an event; done sets the key word as well.
enum Parse { incomplete, garbage, done };

// An escape sequence from its introducer ('[' or 'O') at bytes[at]; sets
// length to the bytes it takes, Esc included.
Parse parse_sequence(const std::string& b, std::size_t at, int mods, std::size_t* length, std::uint16_t* out) {
    std::size_t i = at + 1;
    if (b[at] == '[' && i < b.size() && b[i] == '[') {  // Linux console F1-F5
        if (i + 1 >= b.size()) return incomplete;
        *length = i + 2;
        char c = b[i + 1];
        if (c < 'A' || c > 'E') return garbage;
        *out = function_word(c - 'A' + 1, mods);
        return done;
    }
    int params[4] = {0, 0, 0, 0};
    int count = 0;
    bool too_big = false;  // a number past an int names no key, as any unknown sequence
    for (;; ++i) {
        if (i >= b.size()) return incomplete;
        if (i - at > 24) {
            *length = i;
            return garbage;
        }
        unsigned char c = static_cast<unsigned char>(b[i]);
        if (c >= '0' && c <= '9') {
            if (count < 4 && !too_big) {
                if (params[count] > (INT_MAX - (c - '0')) / 10) too_big = true;
                else params[count] = params[count] * 10 + (c - '0');
            }
        } else if (c == ';') {
            ++count;
        } else if (c >= 0x20 && c <= 0x3F) {
            // other parameter or intermediate bytes: not a key we know
        } else {
            *length = i + 1;
            if (c < 0x40 || c > 0x7E || too_big) return garbage;
            int p1 = params[0];
            if (count >= 1 && params[1] >= 2) mods |= (params[1] - 1) & 7;
            else if (b[at] == 'O' && p1 >= 2 && count == 0) mods |= (p1 - 1) & 7;  // SS3 with modifier
            *out = b[at] == 'O' && count == 0 && p1 == 0 ? keypad_word(static_cast<char>(c)) : 0;
            if (!*out) *out = sequence_word(static_cast<char>(c), p1, mods);
            return *out ? done : garbage;
        }
    }
}

// A UTF-8 character at bytes[0]: its length, 0 when unfinished, and code.
std::size_t utf8_length(const std::string& b, char32_t* code) {
    unsigned char c = static_cast<unsigned char>(b[0]);
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (n == 1) {
        *code = 0xFFFD;  // a stray continuation byte
        return 1;
    }
    if (b.size() < n) return 0;
    // Keeps the payload bits of the lead byte: five, four or three for lengths two, three and
    // four. C3h A9h starts as 3 and ends as E9h.
    char32_t v = c & (0x3F >> (n - 1));
    for (std::size_t i = 1; i < n; ++i) {
        unsigned char d = static_cast<unsigned char>(b[i]);
        if ((d & 0xC0) != 0x80) {
            *code = 0xFFFD;
            // Stops before the byte that broke the character, so that byte is decoded by itself:
            // C3h 41h still yields the 'A'.
            return i;
        }
        v = v << 6 | (d & 0x3F);
    }
    *code = v;
    return n;
}

}  // namespace

std::uint16_t terminal_function_key_word(int number) {
    // 63 ends the sixth group after F3, so the group index below stays within 0 to 5.
    if (number < 1 || number > 63) return 0;
    // Number 13 becomes n = 1 in group 1, Shift-F1, 5400h.
    int n = (number - 1) % 12 + 1;
    static const int mods_of_group[] = {0, shift, ctrl, ctrl | shift, alt, alt | shift};
    return function_word(n, mods_of_group[(number - 1) / 12]);
}

void TerminalKeyDecoder::define(const std::string& sequence, std::uint16_t word) {
    if (sequence.empty() || word == 0) return;
    unsigned char first = static_cast<unsigned char>(sequence[0]);
    // Definitions are matched before anything else, so one starting with a printable byte would
    // capture typed text, and one starting with 03h or 1Ch would hide a break signal.
    if ((first >= 0x20 && first != 0x7F) || first == 0x03 || first == 0x1C) return;
    defined_.emplace_back(sequence, word);
}

void TerminalKeyDecoder::feed(const unsigned char* bytes, std::size_t count) {
    bytes_.append(reinterpret_cast<const char*>(bytes), count);
}

// Every pass that does not return removes at least one byte, so the loop ends.
bool TerminalKeyDecoder::next(TerminalKeyEvent* event, bool final) {
    while (!bytes_.empty()) {
        const std::string& b = bytes_;
        unsigned char c = static_cast<unsigned char>(b[0]);
        std::size_t take = 1;
        std::uint16_t w = 0;
        bool have = false;
        // What the terminal defines comes first; the longest match wins, and
        // what may still grow into a longer definition waits.
        std::size_t matched = 0;
        bool may_grow = false;
        for (const auto& [sequence, defined_word] : defined_) {
            if (sequence.size() <= b.size()) {
                // The strict comparison lets the earlier of two equal definitions win.
                if (sequence.size() > matched && b.compare(0, sequence.size(), sequence) == 0) {
                    matched = sequence.size();
                    w = defined_word;
                }
            } else if (sequence.compare(0, b.size(), b) == 0) {
                may_grow = true;
            }
        }
        // Waits even when a shorter definition already matches; once final is set, that shorter
        // match is taken.
        if (may_grow && !final) return false;
        if (matched) {
            bytes_.erase(0, matched);
            *event = {TerminalKeyEvent::key, w};
            return true;
        }
        if (c == 0x1B) {
            if (b.size() == 1) {
                if (!final) return false;
                w = control_word(c);
                have = true;
            } else if (b[1] == '[' || b[1] == 'O') {
                std::size_t length = 0;
                Parse p = parse_sequence(b, 1, 0, &length, &w);
                if (p == incomplete) {
                    if (!final) return false;
                    // take stays 1, so only the Esc goes.
                    w = control_word(c);  // an Esc, then the rest as typed
                    have = true;
                } else {
                    take = length;
                    have = p == done;
                }
            } else if (b[1] == 0x1B && b.size() >= 3 && (b[2] == '[' || b[2] == 'O')) {
                std::size_t length = 0;
                // A second Esc in front means Alt: Esc Esc [ A gives 9800h. The length covers both
                // Esc bytes.
                Parse p = parse_sequence(b, 2, alt, &length, &w);
                if (p == incomplete && !final) return false;
                if (p == incomplete) {
                    w = control_word(c);
                    have = true;
                } else {
                    take = length;
                    have = p == done;
                }
            } else if (b[1] == 0x1B && b.size() == 2 && !final) {
                return false;  // may be Alt with a sequence
            } else if (std::uint16_t a = alt_word(static_cast<unsigned char>(b[1]))) {
                w = a;
                take = 2;
                have = true;
            } else {
                // No Alt key fits, so Esc is delivered alone and the byte after it is decoded on
                // the next call.
                w = control_word(c);
                have = true;
            }
        } else if (c == 0x03) {
            bytes_.erase(0, 1);
            *event = {TerminalKeyEvent::interrupt, word(0x2E, 0x03)};
            return true;
        } else if (c == 0x1C) {
            bytes_.erase(0, 1);
            *event = {TerminalKeyEvent::brk, 0};
            return true;
        } else if (c < 0x20 || c == 0x7F) {
            w = control_word(c);
            have = true;
        } else if (c < 0x7F) {
            w = word(scan_of(c), c);
            have = true;
        } else {
            char32_t code = 0;
            take = utf8_length(b, &code);
            if (take == 0) {
                if (!final) return false;
                // Nothing more is coming, so the unfinished character is dropped without a key.
                take = b.size();
            } else {
                int byte = cp437_byte(code);
                if (byte > 0) {
                    // Only the character byte is set; the scan code is zero. A result of zero or
                    // less gives no key, and the character's bytes are dropped.
                    w = static_cast<std::uint16_t>(byte);
                    have = true;
                }
            }
        }
        bytes_.erase(0, take);
        // Bytes that gave no key are gone by now, and the loop goes on to what follows them.
        if (have) {
            *event = {TerminalKeyEvent::key, w};
            return true;
        }
    }
    return false;
}

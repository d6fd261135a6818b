// Stands in for the PC keyboard's scan codes: turns the bytes a terminal
// sends into BIOS key words (enhanced keyboard). Leaves out key releases and
// the shift-state byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TerminalKeyEvent {
    enum Kind { key, interrupt, brk } kind;
    std::uint16_t word;  // the BIOS key word (0000h for a break)
};

class TerminalKeyDecoder {
public:
    void feed(const unsigned char* bytes, std::size_t count);
    void feed(const std::string& bytes) {
        feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
    // The next event. Bytes that may begin a longer sequence (a lone Esc, a
    // part of an escape sequence or of a UTF-8 character) are held back
    // unless final says no more will come soon.
    bool next(TerminalKeyEvent* event, bool final);
    bool holding() const { return !bytes_.empty(); }
    std::size_t held() const { return bytes_.size(); }

    // A key as the terminal's description or tty settings name it; taken
    // before the sequences decoded by rule. Sequences that begin with a
    // printable character or a break key are not taken.
    void define(const std::string& sequence, std::uint16_t word);
    void forget_definitions() { defined_.clear(); }

private:
    std::string bytes_;
    std::vector<std::pair<std::string, std::uint16_t>> defined_;
};

// The key word of function key number (1-63) as terminal descriptions count
// them: F1-F12, then shifted, with Ctrl, with Ctrl and Shift, with Alt, with
// Alt and Shift; 0 beyond.
std::uint16_t terminal_function_key_word(int number);
inline constexpr std::uint16_t terminal_backspace_word = 0x0E08;
inline constexpr std::uint16_t terminal_keypad_centre_word = 0x4C00;  // keypad 5 without Num Lock

// Stands in for the PC keyboard's scan codes: turns the bytes a terminal
// sends into BIOS key words (enhanced keyboard). Leaves out key releases and
// the shift-state byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

private:
    std::string bytes_;
};

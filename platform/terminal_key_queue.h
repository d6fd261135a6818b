// Stands in for the keys typed ahead of the machine's keyboard buffer: what
// the terminal sent that the buffer has no room for yet, in the order typed,
// in a ring of fixed size. Leaves out all of a key but its word and kind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/terminal_keys.h"

// Enough for a long paste to flow without pause; what comes beyond it waits
// in the terminal itself, which then holds the writer back.
inline constexpr std::size_t terminal_key_queue_capacity = 4096;

class TerminalKeyQueue {
public:
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == terminal_key_queue_capacity; }
    std::size_t size() const { return count_; }
    std::size_t room() const { return terminal_key_queue_capacity - count_; }

    // False, and nothing kept, when full.
    bool push(const TerminalKeyEvent& event);
    // The oldest; only when not empty.
    TerminalKeyEvent front() const;
    void pop();
    // Takes out the oldest Ctrl-C, keeping the order of the rest; false
    // when none waits.
    bool drop_first_interrupt();
    // Every Ctrl-C waiting becomes a key like any other, which no break
    // check takes.
    void keep_interrupts_as_keys();

private:
    // A key in four bytes: the BIOS word and the event's kind.
    struct Entry {
        std::uint16_t word;
        std::uint8_t kind;
    };
    std::size_t at(std::size_t n) const { return (first_ + n) % terminal_key_queue_capacity; }

    std::array<Entry, terminal_key_queue_capacity> entries_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

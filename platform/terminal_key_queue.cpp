// Stands in for the keys typed ahead of the machine's keyboard buffer, in a
// ring of fixed size; leaves out all of a key but its word and kind.
#include "platform/terminal_key_queue.h"

bool TerminalKeyQueue::push(const TerminalKeyEvent& event) {
    if (full()) return false;
    entries_[at(count_)] = {event.word, static_cast<std::uint8_t>(event.kind)};
    ++count_;
    return true;
}

TerminalKeyEvent TerminalKeyQueue::front() const {
    const Entry& e = entries_[first_];
    return {static_cast<TerminalKeyEvent::Kind>(e.kind), e.word};
}

void TerminalKeyQueue::pop() {
    if (empty()) return;
    first_ = at(1);
    --count_;
}

bool TerminalKeyQueue::drop_first_interrupt() {
    for (std::size_t n = 0; n < count_; ++n) {
        if (entries_[at(n)].kind != TerminalKeyEvent::interrupt) continue;
        for (std::size_t m = n; m + 1 < count_; ++m) entries_[at(m)] = entries_[at(m + 1)];
        --count_;
        return true;
    }
    return false;
}

void TerminalKeyQueue::keep_interrupts_as_keys() {
    for (std::size_t n = 0; n < count_; ++n)
        if (entries_[at(n)].kind == TerminalKeyEvent::interrupt) entries_[at(n)].kind = TerminalKeyEvent::key;
}

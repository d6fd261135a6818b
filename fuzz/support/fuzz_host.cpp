#include "fuzz/support/fuzz_host.h"

#include <cstdint>

#include "foundation/console.h"

namespace {
long break_polls = 0;
constexpr long scan_budget = 200000;
}  // namespace

void reset_break_budget() { break_polls = 0; }

std::int32_t console_break_pressed() { return ++break_polls > scan_budget ? 1 : 0; }
std::int32_t console_displayable(std::int32_t code) { return code >= 0x20 && code < 0x7F; }
// Waits show the console first; there is nothing to show.
void console_flush() {}
void console_forget_break() {}
void console_pause(std::uint32_t) {}

// Terminal input is whatever the terminal (or a paste) sends: the decoder
// must take every byte string in any split without looping or overrunning.
#include <cstddef>
#include <cstdint>

#include "platform/terminal_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TerminalKeyDecoder d;
    // Definitions as terminal descriptions give them, overlapping the rules.
    d.define("\x08", terminal_backspace_word);
    d.define("\x1b[25~", terminal_function_key_word(13));
    d.define("\x1b[G", terminal_keypad_centre_word);
    d.define("\x1b[1;2", terminal_function_key_word(61));
    TerminalKeyEvent e;
    // The first byte splits the input in two feeds, as two reads would.
    std::size_t split = size ? data[0] % (size + 1) : 0;
    d.feed(data, split);
    while (d.next(&e, false)) {
    }
    d.feed(data + split, size - split);
    while (d.next(&e, false)) {
    }
    while (d.next(&e, true)) {
    }
    if (d.holding()) __builtin_trap();  // a final pass must take everything
    return 0;
}

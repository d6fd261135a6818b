// console_echo [columns rows]: opens the console (0 0 keeps the size), shows
// every byte value as a 16x16 grid from row 2 in every attribute, writes the
// code of each key read in hex on row 0, counts breaks (Ctrl-C, Ctrl-Break)
// on row 1 beside the size, and ends after two Esc in a row.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/console.h"

int main(int argc, char** argv) {
    std::int32_t columns = argc > 1 ? std::atoi(argv[1]) : 0;
    std::int32_t rows = argc > 2 ? std::atoi(argv[2]) : 0;
    if (!console_open(0, columns, rows)) {
        std::fprintf(stderr, "console_echo: cannot open the console\n");
        return 1;
    }
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", console_columns, console_rows);
    console_goto_row(1);
    console_put_string(size);
    for (int byte = 0; byte < 256; ++byte) {
        // The attribute is the byte: foregrounds change across a row,
        // backgrounds (and the top bit) down the grid.
        console_goto(byte % 16, 2 + byte / 16);
        console_set_attribute(byte);
        console_put_char(byte);
    }
    console_set_attribute(0x07);
    std::string codes;
    int escapes = 0;
    console_goto(0, 0);
    int breaks = 0;
    while (escapes < 2) {
        console_flush();
        // Polled, so that a break shows while no key comes.
        while (!console_poll_key()) {
            if (console_break_pressed()) {
                char text[64];
                std::snprintf(text, sizeof text, "%s break %d", size, ++breaks);
                console_goto_row(1);
                console_put_string(text);
                console_goto(static_cast<std::int32_t>(codes.size()), 0);
                console_flush();
            }
            usleep(20000);
        }
        std::int32_t code = console_read_key();
        escapes = code == key::esc ? escapes + 1 : 0;
        char hex[16];
        std::snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(code));
        codes += hex;
        // The newest codes stay in view.
        while (static_cast<std::int32_t>(codes.size()) >= console_columns) codes.erase(0, 5);
        console_goto_row(0);
        console_clear_to_eol();
        console_put_string(codes.c_str());
    }
    console_close();
    return 0;
}

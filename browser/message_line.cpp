#include "browser/message_line.h"

#include <cstring>
#include <string>

#include "foundation/console.h"

void show_text_clipped(const char* text)
{
    const std::size_t width = console_columns > 0 ? static_cast<std::size_t>(console_columns) : 0;
    if (std::strlen(text) < width) {
        console_put_string(text);
        console_clear_to_eol();
    } else {
        console_put_string(std::string(text, width).c_str());
    }
}

void show_message(const char* text)
{
    console_goto(0, message_row);
    show_text_clipped(text);
}

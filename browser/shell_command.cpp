#include "browser/shell_command.h"

#include <cstdint>
#include <cstdlib>

#include "browser/colour_schemes.h"
#include "foundation/console.h"
#include "foundation/shell.h"

int run_shell_command(const char* command, int wait, int* started)
{
    const std::int32_t columns = console_columns, rows = console_rows;
    console_close();
    const int result = shell_out(command, wait, started);
    // Without a screen there is nothing left to show even an error on.
    if (!console_open(0, columns, rows))
        std::exit(1);
    console_set_cursor_type(CURSOR_HIDDEN);
    console_set_attribute(scheme_colour(COLOUR_HEADER));
    return result;
}

/*
 * Turns four control codes into cursor movement; the row is not checked against the screen, so
 * that is left to the caller.
 */
#include "foundation/console.h"

bool console_tty_move(std::int32_t code, std::int32_t columns, std::int32_t& column, std::int32_t& row)
{
    switch (code) {
    case 8:
        if (column > 0) {
            --column;
        } else {
            column = columns - 1;
            --row;
        }
        return true;
    case 9:
        // With 80 columns, 75 gives 83 & 0xF8 = 80, which wraps to column 0 below.
        column = (column + 8) & 0xF8;
        if (column == columns) {
            column = 0;
            ++row;
        }
        return true;
    case 10:
        column = 0;
        ++row;
        return true;
    case 13:
        column = 0;
        return true;
    default:
        return false;
    }
}

// Stands in for OS/2's video services on handle 0 over the session's cells;
// leaves out graphics, fonts and logical video buffers.
#include "platform/os2_vio.h"

#include <cstring>

#include "platform/os2_session.h"
#include "platform/terminal.h"

namespace {

// Logs the call; false for any handle but the screen's.
bool enter(const char* name, HVIO handle) {
    // The call is logged before it is checked, so a test session's log also holds calls that are
    // then refused.
    os2_log_service(name);
    const Os2Session& s = os2_session();
    // Before a session starts its screen has no cells, so a false here must stop the caller before
    // it computes a cell address.
    return handle == 0 && s.started;
}

// The arguments are unsigned, so the upper bounds are enough. Callers check this before they turn
// a position into an index into the cells.
bool inside(std::uint16_t row, std::uint16_t column) {
    const Os2Session& s = os2_session();
    return row < s.rows && column < s.columns;
}

// Meant for a position that inside has already refused. The row is tested first: row 30, column 90
// on an 80x25 screen gives VIO_ERROR_ROW.
VioResult position_error(std::uint16_t row) {
    return row >= os2_session().rows ? VIO_ERROR_ROW : VIO_ERROR_COLUMN;
}

// Counts cells, not bytes, so users of the cell array double it. At 80 columns, row 2, column 5 is
// cell 165, held in bytes 330 and 331.
std::size_t cell_index(std::uint16_t row, std::uint16_t column) {
    return static_cast<std::size_t>(row) * os2_session().columns + column;
}

// Makes no range check of its own; n must be below columns times rows.
void put_cell(std::size_t n, std::uint8_t character, std::uint8_t attribute) {
    Os2Session& s = os2_session();
    s.cells[2 * n] = character;
    s.cells[2 * n + 1] = attribute;
}

// All four edges are inside the rectangle, so its height is bottom - top + 1.
struct Rectangle {
    int top, left, bottom, right;
};

// Clips bottom and right to the screen; false when nothing is left.
bool clip(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right, Rectangle* r) {
    const Os2Session& s = os2_session();
    r->top = top;
    r->left = left;
    // An edge of 0xFFFF becomes the last row. A top or left past the screen is kept as it is and
    // so fails the test below.
    r->bottom = bottom < s.rows ? bottom : s.rows - 1;
    r->right = right < s.columns ? right : s.columns - 1;
    return r->top <= r->bottom && r->left <= r->right;
}

void copy_row_part(int from_row, int to_row, const Rectangle& r) {
    Os2Session& s = os2_session();
    // With a scroll of 0 lines the source and the target are the same row, which memmove allows
    // and memcpy does not.
    std::memmove(&s.cells[2 * cell_index(static_cast<std::uint16_t>(to_row), static_cast<std::uint16_t>(r.left))],
                 &s.cells[2 * cell_index(static_cast<std::uint16_t>(from_row), static_cast<std::uint16_t>(r.left))],
                 2 * static_cast<std::size_t>(r.right - r.left + 1));
}

void fill_row_part(int row, const Rectangle& r, const unsigned char* cell) {
    for (int c = r.left; c <= r.right; ++c)
        put_cell(cell_index(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(c)), cell[0], cell[1]);
}

VioResult scroll(bool up, std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                 std::uint16_t lines, const unsigned char* cell) {
    Rectangle r;
    if (!cell || !clip(top, left, bottom, right, &r)) return VIO_ERROR_PARAMETER;
    int height = r.bottom - r.top + 1;
    // For a rectangle 5 rows high, 0xFFFF lines become 5: the copy loop then does nothing and the
    // fill loop blanks all 5. With 0 lines each row is copied onto itself and none is filled.
    int n = lines >= height ? height : lines;
    if (up) {
        // Goes from the top down, because each row is read from below the one written; the other
        // way would overwrite rows still to be copied. Rows 0 to 4 moved up by 2: 2 to 0, 3 to 1,
        // 4 to 2, then 3 and 4 are filled.
        for (int row = r.top; row + n <= r.bottom; ++row) copy_row_part(row + n, row, r);
        for (int row = r.bottom - n + 1; row <= r.bottom; ++row) fill_row_part(row, r, cell);
    } else {
        // Goes from the bottom up for the same reason, since here the source lies above the
        // target.
        for (int row = r.bottom; row - n >= r.top; --row) copy_row_part(row - n, row, r);
        for (int row = r.top; row < r.top + n; ++row) fill_row_part(row, r, cell);
    }
    return 0;
}

}  // namespace

VioResult VioGetMode(VioModeInfo* mode, HVIO handle) {
    if (!enter("VioGetMode", handle)) return VIO_ERROR_INVALID_HANDLE;
    // The caller sets length before the call; a longer record is accepted, but only the fields up
    // to rows are filled in.
    if (mode->length < vio_mode_info_length) return VIO_ERROR_INVALID_LENGTH;
    const Os2Session& s = os2_session();
    mode->type = 1;
    mode->colour_bits = 4;
    mode->columns = static_cast<std::uint16_t>(s.columns);
    mode->rows = static_cast<std::uint16_t>(s.rows);
    return 0;
}

VioResult VioSetMode(const VioModeInfo* mode, HVIO handle) {
    if (!enter("VioSetMode", handle)) return VIO_ERROR_INVALID_HANDLE;
    if (mode->length < vio_mode_info_length) return VIO_ERROR_INVALID_LENGTH;
    // All tests come before the resize, so a refused mode leaves the screen and its contents as
    // they were. The number of colour bits asked for is not looked at.
    if ((mode->type & 2) || mode->columns < 1 || mode->columns > vio_max_columns || mode->rows < 1 ||
        mode->rows > vio_max_rows || !os2_screen_fits(mode->columns, mode->rows))
        return VIO_ERROR_MODE;
    // Blanks the screen even when the size stays the same.
    os2_resize_screen(mode->columns, mode->rows);
    return 0;
}

VioResult VioGetCurPos(std::uint16_t* row, std::uint16_t* column, HVIO handle) {
    if (!enter("VioGetCurPos", handle)) return VIO_ERROR_INVALID_HANDLE;
    *row = static_cast<std::uint16_t>(os2_session().cursor_row);
    *column = static_cast<std::uint16_t>(os2_session().cursor_column);
    return 0;
}

VioResult VioSetCurPos(std::uint16_t row, std::uint16_t column, HVIO handle) {
    if (!enter("VioSetCurPos", handle)) return VIO_ERROR_INVALID_HANDLE;
    // A refused position leaves the cursor where it was.
    if (!inside(row, column)) return position_error(row);
    os2_session().cursor_row = row;
    os2_session().cursor_column = column;
    return 0;
}

VioResult VioGetCurType(VioCursorInfo* cursor, HVIO handle) {
    if (!enter("VioGetCurType", handle)) return VIO_ERROR_INVALID_HANDLE;
    *cursor = os2_session().cursor;
    return 0;
}

VioResult VioSetCurType(const VioCursorInfo* cursor, HVIO handle) {
    if (!enter("VioSetCurType", handle)) return VIO_ERROR_INVALID_HANDLE;
    // The shape is kept as given, with no check against the cell height.
    os2_session().cursor = *cursor;
    return 0;
}

VioResult VioReadCellStr(unsigned char* cells, std::uint16_t* length, std::uint16_t row, std::uint16_t column,
                         HVIO handle) {
    if (!enter("VioReadCellStr", handle)) return VIO_ERROR_INVALID_HANDLE;
    if (!inside(row, column)) return position_error(row);
    const Os2Session& s = os2_session();
    std::size_t from = 2 * cell_index(row, column);
    // Bytes from the position to the end of the screen, at least one cell after the check above.
    // On 80x25, row 24, column 70 starts at byte 3980 of 4000, so 20 remain.
    std::size_t n = s.cells.size() - from;
    // An odd length is not rounded, so the last cell read may give its character without its
    // attribute.
    if (*length < n) n = *length;
    std::memcpy(cells, &s.cells[from], n);
    *length = static_cast<std::uint16_t>(n);
    return 0;
}

VioResult VioWrtCellStr(const unsigned char* cells, std::uint16_t length, std::uint16_t row,
                        std::uint16_t column, HVIO handle) {
    if (!enter("VioWrtCellStr", handle)) return VIO_ERROR_INVALID_HANDLE;
    if (!inside(row, column)) return position_error(row);
    Os2Session& s = os2_session();
    std::size_t from = 2 * cell_index(row, column);
    std::size_t n = s.cells.size() - from;
    // What would run past the last cell is dropped, and the call still succeeds.
    if (length < n) n = length;
    std::memcpy(&s.cells[from], cells, n);
    return 0;
}

VioResult VioWrtCharStrAtt(const char* text, std::uint16_t length, std::uint16_t row, std::uint16_t column,
                           const std::uint8_t* attribute, HVIO handle) {
    if (!enter("VioWrtCharStrAtt", handle)) return VIO_ERROR_INVALID_HANDLE;
    if (!inside(row, column)) return position_error(row);
    std::size_t first = cell_index(row, column);
    std::size_t end = os2_session().cells.size() / 2;
    // Wrapping needs no code of its own, as the last cell of a row and the first of the next have
    // adjoining indexes.
    for (std::size_t i = 0; i < length && first + i < end; ++i)
        put_cell(first + i, static_cast<std::uint8_t>(text[i]), *attribute);
    return 0;
}

VioResult VioWrtTTY(const char* text, std::uint16_t length, HVIO handle) {
    if (!enter("VioWrtTTY", handle)) return VIO_ERROR_INVALID_HANDLE;
    Os2Session& s = os2_session();
    for (std::uint16_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 7) {
            // Counted even when no terminal is there to sound it.
            ++s.beeps;
            if (s.shown) terminal_beep();
        } else if (c == 13) {
            s.cursor_column = 0;
        } else if (c == 10) {
            // On the last row a line feed leaves the cursor in place; nothing scrolls.
            if (s.cursor_row + 1 < s.rows) ++s.cursor_row;
        } else if (s.cursor_row < s.rows && s.cursor_column < s.columns) {
            std::size_t n = cell_index(static_cast<std::uint16_t>(s.cursor_row),
                                       static_cast<std::uint16_t>(s.cursor_column));
            // Writes the cell's own attribute back, so only the character changes.
            put_cell(n, c, s.cells[2 * n + 1]);
            // At the end of the last row the column stays equal to columns, for instance 80. The
            // test above then skips further characters until a CR or VioSetCurPos brings the
            // cursor back.
            if (++s.cursor_column == s.columns && s.cursor_row + 1 < s.rows) {
                s.cursor_column = 0;
                ++s.cursor_row;
            }
        }
    }
    return 0;
}

VioResult VioScrollUp(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                      std::uint16_t lines, const unsigned char* cell, HVIO handle) {
    if (!enter("VioScrollUp", handle)) return VIO_ERROR_INVALID_HANDLE;
    return scroll(true, top, left, bottom, right, lines, cell);
}

VioResult VioScrollDn(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                      std::uint16_t lines, const unsigned char* cell, HVIO handle) {
    if (!enter("VioScrollDn", handle)) return VIO_ERROR_INVALID_HANDLE;
    return scroll(false, top, left, bottom, right, lines, cell);
}

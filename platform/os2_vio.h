// Stands in for OS/2's video services (VIOCALLS) on the session's screen,
// handle 0: a text screen of cells shown in the user's terminal. Leaves out
// graphics modes, fonts, palettes, logical video buffers and other handles.
#pragma once

#include <cstdint>

using HVIO = std::uint16_t;
using VioResult = std::uint16_t;  // 0 on success

inline constexpr VioResult VIO_ERROR_INVALID_HANDLE = 436;
inline constexpr VioResult VIO_ERROR_INVALID_LENGTH = 438;
inline constexpr VioResult VIO_ERROR_ROW = 358;
inline constexpr VioResult VIO_ERROR_COLUMN = 359;
inline constexpr VioResult VIO_ERROR_PARAMETER = 421;
inline constexpr VioResult VIO_ERROR_MODE = 355;

// The first 8 bytes of the video mode record; length says how many of them
// the caller's record has.
struct VioModeInfo {
    std::uint16_t length;
    std::uint8_t type;         // bit 0 not monochrome, bit 1 graphics
    std::uint8_t colour_bits;  // 4: 16 colours
    std::uint16_t columns;
    std::uint16_t rows;
};
inline constexpr std::uint16_t vio_mode_info_length = 8;

struct VioCursorInfo {
    std::uint16_t start_line;
    std::uint16_t end_line;
    std::uint16_t width;
    std::uint16_t attribute;  // 0FFFFh: hidden
};

// The largest text screen VioSetMode sets: 132 columns is the widest text
// mode of PC display adapters. It sets none larger than the terminal
// showing the session, whose own size, within these, the session starts
// with.
inline constexpr int vio_max_columns = 132;
inline constexpr int vio_max_rows = 150;

VioResult VioGetMode(VioModeInfo* mode, HVIO handle);
// Sets a colour text mode of that size: blank cells in attribute 07h, the
// cursor at the top left, its shape kept.
VioResult VioSetMode(const VioModeInfo* mode, HVIO handle);
VioResult VioGetCurPos(std::uint16_t* row, std::uint16_t* column, HVIO handle);
VioResult VioSetCurPos(std::uint16_t row, std::uint16_t column, HVIO handle);
VioResult VioGetCurType(VioCursorInfo* cursor, HVIO handle);
VioResult VioSetCurType(const VioCursorInfo* cursor, HVIO handle);
// Cells are two bytes, character then attribute; lengths count bytes. Reads
// and writes go on across rows and stop at the end of the screen; a read
// gives back in length the bytes it read.
VioResult VioReadCellStr(unsigned char* cells, std::uint16_t* length, std::uint16_t row, std::uint16_t column,
                         HVIO handle);
VioResult VioWrtCellStr(const unsigned char* cells, std::uint16_t length, std::uint16_t row,
                        std::uint16_t column, HVIO handle);
// The characters in one attribute, wrapping at the ends of rows.
VioResult VioWrtCharStrAtt(const char* text, std::uint16_t length, std::uint16_t row, std::uint16_t column,
                           const std::uint8_t* attribute, HVIO handle);
// Teletype output at the cursor: bell sounds, CR and LF move the cursor,
// anything else is written in the attribute under the cursor.
VioResult VioWrtTTY(const char* text, std::uint16_t length, HVIO handle);
// Moves the rectangle's contents up (down) by lines and fills what they leave
// with cell; lines at least its height, or 0FFFFh, blank it all. A bottom row
// or right column past the screen means the screen's last.
VioResult VioScrollUp(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                      std::uint16_t lines, const unsigned char* cell, HVIO handle);
VioResult VioScrollDn(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                      std::uint16_t lines, const unsigned char* cell, HVIO handle);

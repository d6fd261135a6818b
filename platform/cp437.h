// Stands in for the PC's character generator: the glyph of each code page
// 437 byte as Unicode. Leaves out other code pages.
#pragma once

#include <cstdint>

// The glyph of a cell's byte; 0 shows as a blank.
char32_t cp437_glyph(unsigned char byte);
// The byte whose glyph is code, or -1 when code page 437 has none.
int cp437_byte(char32_t code);

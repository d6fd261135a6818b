// Stands in for the PC's character generator: the glyph of each code page
// 437 byte as Unicode. Leaves out other code pages.
#pragma once

#include <cstdint>
#include <string>

// The glyph of a cell's byte; 0 shows as a blank.
char32_t cp437_glyph(unsigned char byte);
// The byte whose glyph is code, or -1 when code page 437 has none.
int cp437_byte(char32_t code);

// Text in code page 437, as typed at the console, in the encoding of the
// user's locale, for a file name or a command; a character the encoding
// lacks keeps its byte. ASCII and control codes pass unchanged.
std::string cp437_to_locale(const std::string& text);
// Text in the locale's encoding, such as a name read from the system, in
// code page 437 for the screen; a character code page 437 lacks, and a
// byte that begins no character, show as '?'.
std::string cp437_from_locale(const std::string& text);

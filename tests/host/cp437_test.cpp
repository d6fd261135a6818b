#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace {

TEST(Cp437, EveryByteHasItsOwnGlyphAndComesBackFromIt) {
    for (int b = 1; b < 255; ++b) {
        char32_t g = cp437_glyph(static_cast<unsigned char>(b));
        EXPECT_GE(g, U' ') << b;  // never a control character
        EXPECT_NE(g, 0x7F) << b;
        EXPECT_EQ(cp437_byte(g), b) << b;
    }
    EXPECT_EQ(cp437_glyph(0), U' ');
    EXPECT_EQ(cp437_byte(U'\u00A0'), 0xFF);
    EXPECT_EQ(cp437_byte(U'€'), -1);
}

TEST(Cp437, KnownGlyphs) {
    struct Case {
        unsigned char byte;
        char32_t glyph;
    } cases[] = {{0x01, U'☺'}, {0x1B, U'←'}, {0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'Ç'},
                 {0xB3, U'│'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xFE, U'■'}};
    for (const Case& c : cases) EXPECT_EQ(cp437_glyph(c.byte), c.glyph) << int(c.byte);
}

}  // namespace

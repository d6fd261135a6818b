#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

// The C locale knows only ASCII: names are then taken as UTF-8, as the
// screen takes the terminal. The locale is read once, before the first
// conversion.
class Cp437Locale : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("LC_ALL", "C", 1); }
    static void TearDownTestSuite() { unsetenv("LC_ALL"); }
};

TEST_F(Cp437Locale, TypedTextBecomesTheLocalesEncoding) {
    struct Case {
        std::string typed, system;
    } cases[] = {
        {"\x82.bin", "é.bin"},
        {"plain name.txt", "plain name.txt"},
        {"\x8e\x99\x9a\xe1", "ÄÖÜß"},
        {"\xc9\xcd\xbb", "╔═╗"},
        {"\xff", "\u00a0"},
        // Control codes stay what was typed.
        {std::string("a\x01\x1b\x7f", 4), std::string("a\x01\x1b\x7f", 4)},
    };
    for (const Case& c : cases) EXPECT_EQ(cp437_to_locale(c.typed), c.system) << c.typed;
}

TEST_F(Cp437Locale, SystemNamesBecomeCodePage437) {
    struct Case {
        std::string system, shown;
    } cases[] = {
        {"é.bin", "\x82.bin"},
        {"ÄÖÜß", "\x8e\x99\x9a\xe1"},
        {"/tmp/plain", "/tmp/plain"},
        {"price €5", "price ?5"},      // no such glyph
        {"日本", "??"},
        {"bad\xff\xfe.bin", "bad??.bin"},  // no characters at all
        {"cut\xc3", "cut?"},           // a character cut short
        {"\xc3\xa9\xc3", "\x82?"},
    };
    for (const Case& c : cases) EXPECT_EQ(cp437_from_locale(c.system), c.shown) << c.system;
}

TEST_F(Cp437Locale, EveryByteComesBackFromTheLocale) {
    for (int b = 1; b < 256; ++b) {
        const std::string typed(1, static_cast<char>(b));
        EXPECT_EQ(cp437_from_locale(cp437_to_locale(typed)), typed) << b;
    }
}

}  // namespace

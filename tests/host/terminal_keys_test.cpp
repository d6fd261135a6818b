#include <string>
#include <vector>

#include "platform/terminal_keys.h"
#include "tests/host/pc_fixture.h"

namespace {

// A word has the scan code in its high byte and the character in its low byte. An ordinary
// character gives its low byte as the code, 0x1E61 becoming 0x61. With a low byte of 0 or E0h the
// scan code counts, 0x73E0 becoming 0x7300, but 0x00E0 has no scan code and stays the character
// E0h.
struct KeyCase {
    const char* name;
    std::string bytes;
    std::vector<std::uint16_t> words;
    std::vector<std::int32_t> codes;  // as console_read_key gives them
};

// By default the bytes are taken as final, so an escape at the end becomes the Esc key instead of
// being held for more.
std::vector<TerminalKeyEvent> decode(const std::string& bytes, bool final = true) {
    TerminalKeyDecoder d;
    d.feed(bytes);
    std::vector<TerminalKeyEvent> events;
    TerminalKeyEvent e;
    while (d.next(&e, final)) events.push_back(e);
    return events;
}

class TerminalKeys : public PcTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TerminalKeys, BecomeBiosWordsAndKeyCodes) {
    const KeyCase& c = GetParam();
    std::vector<std::uint16_t> words;
    for (const TerminalKeyEvent& e : decode(c.bytes)) {
        // The table can hold ordinary keys only; the break keys have other kinds and their own
        // test below.
        EXPECT_EQ(e.kind, TerminalKeyEvent::key);
        words.push_back(e.word);
    }
    EXPECT_EQ(words, c.words);

    // The second half starts from a fresh machine and an open console, so the codes come only from
    // the words pushed here.
    pc_power_on(PcAdapter::vga);
    ASSERT_EQ(console_open(0, 0, 0), 1);
    for (std::uint16_t w : words) pc_push_key(w);
    std::vector<std::int32_t> codes;
    while (pc_keys_waiting() > 0) codes.push_back(console_read_key());
    EXPECT_EQ(codes, c.codes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalKeys,
    ::testing::Values(
        KeyCase{"letter", "a", {0x1E61}, {0x61}}, KeyCase{"capital", "Z", {0x2C5A}, {0x5A}},
        KeyCase{"digit", "7", {0x0837}, {0x37}}, KeyCase{"enter", "\r", {0x1C0D}, {13}},
        KeyCase{"backspace", "\x7f", {0x0E08}, {8}}, KeyCase{"ctrl_backspace", "\b", {0x0E7F}, {127}},
        KeyCase{"tab", "\t", {0x0F09}, {9}}, KeyCase{"shift_tab", "\x1b[Z", {0x0F00}, {0x0F00}},
        KeyCase{"esc_alone", "\x1b", {0x011B}, {27}}, KeyCase{"two_escs", "\x1b\x1b", {0x011B, 0x011B}, {27, 27}},
        KeyCase{"ctrl_s", "\x13", {0x1F13}, {0x13}}, KeyCase{"ctrl_q", "\x11", {0x1011}, {0x11}},
        KeyCase{"ctrl_z", "\x1a", {0x2C1A}, {0x1A}}, KeyCase{"ctrl_v", "\x16", {0x2F16}, {0x16}},
        KeyCase{"alt_x", "\x1bx", {0x2D00}, {0x2D00}}, KeyCase{"alt_shift_x", "\x1bX", {0x2D00}, {0x2D00}},
        KeyCase{"alt_1", "\x1b" "1", {0x7800}, {0x7800}}, KeyCase{"alt_0", "\x1b" "0", {0x8100}, {0x8100}},
        KeyCase{"up", "\x1b[A", {0x48E0}, {key::up}}, KeyCase{"down_app", "\x1bOB", {0x50E0}, {key::down}},
        KeyCase{"ctrl_left", "\x1b[1;5D", {0x73E0}, {0x7300}}, KeyCase{"ctrl_right", "\x1b[1;5C", {0x74E0}, {0x7400}},
        KeyCase{"alt_up", "\x1b[1;3A", {0x9800}, {0x9800}}, KeyCase{"esc_prefix_up", "\x1b\x1b[A", {0x9800}, {0x9800}},
        KeyCase{"home", "\x1b[H", {0x47E0}, {key::home}}, KeyCase{"end_vt", "\x1b[4~", {0x4FE0}, {key::end}},
        KeyCase{"home_vt", "\x1b[1~", {0x47E0}, {key::home}}, KeyCase{"ctrl_home", "\x1b[1;5H", {0x77E0}, {0x7700}},
        KeyCase{"ctrl_end", "\x1b[1;5F", {0x75E0}, {0x7500}}, KeyCase{"pgup", "\x1b[5~", {0x49E0}, {key::pgup}},
        KeyCase{"ctrl_pgdn", "\x1b[6;5~", {0x76E0}, {0x7600}}, KeyCase{"ctrl_pgup", "\x1b[5;5~", {0x84E0}, {0x8400}},
        KeyCase{"insert", "\x1b[2~", {0x52E0}, {key::insert}}, KeyCase{"ctrl_delete", "\x1b[3;5~", {0x93E0}, {0x9300}},
        KeyCase{"f1", "\x1bOP", {0x3B00}, {key::f1}}, KeyCase{"f1_linux", "\x1b[[A", {0x3B00}, {key::f1}},
        KeyCase{"shift_f1", "\x1b[1;2P", {0x5400}, {0x5400}}, KeyCase{"f5", "\x1b[15~", {0x3F00}, {key::f5}},
        KeyCase{"ctrl_f5", "\x1b[15;5~", {0x6200}, {0x6200}}, KeyCase{"alt_f10", "\x1b[21;3~", {0x7100}, {0x7100}},
        KeyCase{"f11", "\x1b[23~", {0x8500}, {key::f11}}, KeyCase{"shift_f11", "\x1b[23;2~", {0x8700}, {0x8700}},
        KeyCase{"ctrl_f12", "\x1b[24;5~", {0x8A00}, {0x8A00}}, KeyCase{"alt_f12", "\x1b[24;3~", {0x8C00}, {0x8C00}},
        KeyCase{"e_acute", "\xc3\xa9", {0x0082}, {0x82}}, KeyCase{"alpha", "\xce\xb1", {0x00E0}, {0xE0}},
        // The keypad: application mode gives its digits and signs, keypad 5
        // without Num Lock its own key.
        KeyCase{"keypad_7_application", "\x1bOw", {0x4737}, {0x37}},
        KeyCase{"keypad_plus_application", "\x1bOk", {0x4E2B}, {0x2B}},
        KeyCase{"keypad_slash_application", "\x1bOo", {0xE02F}, {0x2F}},
        KeyCase{"keypad_5_xterm", "\x1b[E", {0x4C00}, {0x4C00}},
        KeyCase{"keypad_5_linux", "\x1b[G", {0x4C00}, {0x4C00}},
        KeyCase{"unknown_sequence_dropped", "\x1b[99x" "b", {0x3062}, {0x62}},
        // Numbers past 32 bits that wrap to Insert and to an Alt modifier.
        KeyCase{"number_past_32_bits_dropped", "\x1b[4294967298~" "b", {0x3062}, {0x62}},
        KeyCase{"modifier_past_32_bits_dropped", "\x1b[1;4294967299A" "b", {0x3062}, {0x62}},
        KeyCase{"typed_text", "ab\r", {0x1E61, 0x3062, 0x1C0D}, {0x61, 0x62, 13}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every prefix, even one that is a key by itself such as the lone escape, must wait while more
// bytes may come.
TEST(TerminalKeyDecoder, HoldsAnEscapeUntilItsSequenceIsComplete) {
    TerminalKeyDecoder d;
    TerminalKeyEvent e;
    d.feed(std::string("\x1b"));
    EXPECT_FALSE(d.next(&e, false));
    d.feed(std::string("["));
    EXPECT_FALSE(d.next(&e, false));
    // Digits and semicolons are parameters; only the final letter completes the sequence.
    d.feed(std::string("1;5"));
    EXPECT_FALSE(d.next(&e, false));
    d.feed(std::string("A"));
    ASSERT_TRUE(d.next(&e, false));
    EXPECT_EQ(e.word, 0x8DE0);  // Ctrl-Up
    // The finished sequence must leave no byte behind, or it would be joined to the next key.
    EXPECT_FALSE(d.holding());
}

TEST(TerminalKeyDecoder, HoldsAPartOfAUtf8Character) {
    TerminalKeyDecoder d;
    TerminalKeyEvent e;
    // E2h announces a character of three bytes, so two of them are not enough to decode.
    d.feed(std::string("\xe2\x96"));
    EXPECT_FALSE(d.next(&e, false));
    d.feed(std::string("\x88"));  // U+2588 full block
    ASSERT_TRUE(d.next(&e, false));
    // The full block is DBh in code page 437, and having no key of its own it gets scan code 0.
    EXPECT_EQ(e.word, 0x00DB);
}

TEST(TerminalKeyDecoder, BreakKeysBecomeSignalsWithTheirBufferEntries) {
    // The bytes are Ctrl-C and Ctrl-\, the second standing for Ctrl-Break. The kind tells the
    // receiver to raise a break, while the word is what goes with it into the keyboard buffer.
    std::vector<TerminalKeyEvent> events = decode("\x03\x1c");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, TerminalKeyEvent::interrupt);
    EXPECT_EQ(events[0].word, 0x2E03);
    EXPECT_EQ(events[1].kind, TerminalKeyEvent::brk);
    EXPECT_EQ(events[1].word, 0x0000);
}

}  // namespace

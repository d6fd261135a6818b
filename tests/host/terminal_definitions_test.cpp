// Keys the terminal's description defines, taken before the sequences the
// decoder knows by rule, and function keys numbered as descriptions do.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/terminal_keys.h"

namespace {

// Each definition pairs a byte sequence with the key word it must give; words lists what the whole
// of bytes must decode to, in order.
struct DefinedCase {
    const char* name;
    std::vector<std::pair<std::string, std::uint16_t>> definitions;
    std::string bytes;
    std::vector<std::uint16_t> words;
};

class DefinedKeys : public ::testing::TestWithParam<DefinedCase> {};

TEST_P(DefinedKeys, ComeBeforeTheSequencesDecodedByRule) {
    const DefinedCase& c = GetParam();
    TerminalKeyDecoder d;
    // All definitions are in place before the first byte is fed. In longest_match the shorter
    // sequence is defined first, and the longer one still wins.
    for (const auto& [sequence, word] : c.definitions) d.define(sequence, word);
    d.feed(c.bytes);
    std::vector<std::uint16_t> words;
    TerminalKeyEvent e;
    while (d.next(&e, true)) words.push_back(e.word);
    EXPECT_EQ(words, c.words);
}

// Bytes without a definition still go by rule: in the second row 0x52E0 is the Insert key, decoded
// right after the defined F13.
INSTANTIATE_TEST_SUITE_P(
    Table, DefinedKeys,
    ::testing::Values(
        DefinedCase{"backspace_as_ctrl_h", {{"\b", terminal_backspace_word}}, "\b\x7f", {0x0E08, 0x0E08}},
        DefinedCase{"linux_f13_is_shift_f1", {{"\x1b[25~", terminal_function_key_word(13)}}, "\x1b[25~\x1b[2~",
                    {0x5400, 0x52E0}},
        DefinedCase{"longest_match", {{"\x1b[1", 0x1111}, {"\x1b[1;2P", 0x2222}}, "\x1b[1;2P", {0x2222}},
        // Printable characters and the break keys keep their meaning.
        DefinedCase{"printable_not_taken", {{"a", 0x1234}}, "a", {0x1E61}},
        DefinedCase{"ctrl_c_not_taken", {{"\x03", 0x1234}}, "\x03", {0x2E03}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalKeyDecoder, HoldsWhatMayGrowIntoADefinedSequence) {
    TerminalKeyDecoder d;
    d.define("\x08\x08", 0x1234);
    TerminalKeyEvent e;
    d.feed(std::string("\x08"));
    // One 08h could be a Backspace byte of its own or the start of the defined pair, so nothing
    // comes out until more bytes arrive.
    EXPECT_FALSE(d.next(&e, false));
    d.feed(std::string("\x08"));
    ASSERT_TRUE(d.next(&e, false));
    EXPECT_EQ(e.word, 0x1234);
    d.feed(std::string("\x08"));
    // With true as the last argument the decoder stops waiting, and the single byte falls back to
    // its rule, 0x0E7F.
    ASSERT_TRUE(d.next(&e, true));
    EXPECT_EQ(e.word, 0x0E7F);
}

// Numbers run in blocks of twelve: 13 is Shift-F1, 25 and 37 both give the word of Ctrl-F1, 49 is
// Alt-F1 and 63 Alt-F3. Just outside the range, 0 and 64 give 0.
TEST(TerminalKeyDecoder, FunctionKeysNumberedAsTerminalDescriptionsCountThem) {
    const std::pair<int, std::uint16_t> cases[] = {{1, 0x3B00},  {12, 0x8600}, {13, 0x5400}, {24, 0x8800},
                                                   {25, 0x5E00}, {37, 0x5E00}, {49, 0x6800}, {63, 0x6A00},
                                                   {0, 0},       {64, 0}};
    for (auto [number, word] : cases) EXPECT_EQ(terminal_function_key_word(number), word) << number;
}

}  // namespace

/*
 * Checks how a terminal's size, an optional adapter name and an optional user mode text turn into
 * a choice of emulated machine or into a refusal. One table lists settings that must succeed, with
 * the adapter, mode and size expected; the other lists settings that must fail, with the exact
 * message. Each row makes one call of pc_machine_for_terminal, which fills the choice and the
 * message through its last two arguments. The tests power no machine on, so they cover the
 * decision alone.
 */
#include <string>

#include "platform/pc_machine.h"
#include "tests/host/pc_fixture.h"

namespace {

// The first four fields go in, a null adapter or user text meaning that the setting is absent; the
// others are what must come out.
struct ChoiceCase {
    int columns, rows;
    const char* adapter;
    const char* user;
    PcAdapter chosen;
    int mode, columns_after, rows_after;
    std::uint16_t segment;  // of a user's or screen-sized mode
    bool terminal_mode;
};

class MachineChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(MachineChoice, FitsTheScreenExactlyOrTakesTheLargestModeOfTheCard) {
    const ChoiceCase& c = GetParam();
    PcMachineChoice m{};
    std::string why;
    // A refusal ends the test here and prints its reason, since comparing a choice that was not
    // made would only bury that reason under mismatches.
    ASSERT_TRUE(pc_machine_for_terminal(c.columns, c.rows, c.adapter, c.user, &m, &why)) << why;
    EXPECT_EQ(m.adapter, c.chosen);
    EXPECT_EQ(m.mode, c.mode);
    EXPECT_EQ(m.columns, c.columns_after);
    EXPECT_EQ(m.rows, c.rows_after);
    EXPECT_EQ(m.terminal_mode, c.terminal_mode);
    // The segment is compared for the user adapter alone, so the 0 in the rows of other cards is a
    // filler.
    if (m.adapter == PcAdapter::user) {
        EXPECT_EQ(m.user.segment, c.segment);
        // This binds only a screen-sized mode. A user's own mode may be 132 columns wide while
        // mode 3 with 80 columns is chosen.
        EXPECT_EQ(m.user.columns, c.terminal_mode ? c.columns_after : m.user.columns);
        EXPECT_TRUE(pc_user_mode_fits(m.user));
    }
}

constexpr int screen_mode = pc_terminal_mode_number;

// A cell takes two bytes: 132x150 needs 39,600, more than the 32,768 from B8000h, while 255x128
// needs 65,280 and just fits the 65,536 from B0000h. A card takes a mode no larger than the
// terminal, so a VGA on 80x24 gets 21 rows, not 25.
INSTANTIATE_TEST_SUITE_P(
    Terminals, MachineChoice,
    ::testing::Values(ChoiceCase{80, 25, nullptr, nullptr, PcAdapter::user, screen_mode, 80, 25, 0xB800, true},
                      ChoiceCase{80, 24, nullptr, nullptr, PcAdapter::user, screen_mode, 80, 24, 0xB800, true},
                      ChoiceCase{40, 6, nullptr, nullptr, PcAdapter::user, screen_mode, 40, 6, 0xB800, true},
                      ChoiceCase{100, 30, nullptr, nullptr, PcAdapter::user, screen_mode, 100, 30, 0xB800, true},
                      // Beyond the 32 KB from B8000h the mode lies at B0000h.
                      ChoiceCase{132, 150, nullptr, nullptr, PcAdapter::user, screen_mode, 132, 150, 0xB000, true},
                      // What a BIOS cannot name or the memory cannot hold is
                      // cut, still too large for the browser.
                      ChoiceCase{300, 200, nullptr, nullptr, PcAdapter::user, screen_mode, 255, 128, 0xB000, true},
                      ChoiceCase{20, 5, nullptr, nullptr, PcAdapter::user, screen_mode, 20, 5, 0xB800, true},
                      // A card asked for keeps its own modes.
                      ChoiceCase{132, 60, "cga", nullptr, PcAdapter::cga, 3, 80, 25, 0, false},
                      ChoiceCase{80, 24, "vga", nullptr, PcAdapter::vga, 3, 80, 21, 0, false},
                      ChoiceCase{132, 60, "trident", nullptr, PcAdapter::trident, 0x5A, 132, 60, 0, false},
                      ChoiceCase{300, 200, "tseng", nullptr, PcAdapter::tseng, 0x21, 132, 60, 0, false},
                      ChoiceCase{100, 40, "tseng", nullptr, PcAdapter::tseng, 0x2A, 100, 40, 0, false},
                      // The user's own mode makes the card a VGA with that mode.
                      ChoiceCase{132, 150, nullptr, "0x55,132,43,0xB800", PcAdapter::user, 0x55, 132, 43, 0xB800, false},
                      ChoiceCase{80, 25, nullptr, "0x55,132,43,0xB800", PcAdapter::user, 3, 80, 25, 0xB800, false},
                      ChoiceCase{132, 60, "user", "0x55,132,43,0xB800", PcAdapter::user, 0x55, 132, 43, 0xB800, false},
                      // A user's screen beyond the text memory is not taken.
                      ChoiceCase{132, 150, nullptr, "0x70,132,150,0xB800", PcAdapter::user, screen_mode, 132, 150,
                                 0xB000, true}));

struct RefusalCase {
    int columns, rows;
    const char* adapter;
    const char* user;
    const char* why;
};

class MachineRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MachineRefusal, SaysWhy) {
    const RefusalCase& c = GetParam();
    PcMachineChoice m{};
    std::string why;
    EXPECT_FALSE(pc_machine_for_terminal(c.columns, c.rows, c.adapter, c.user, &m, &why));
    // The whole text is compared, so a new adapter name or a changed order in the list must be
    // carried into these rows.
    EXPECT_EQ(why, c.why);
}

// Adapter names are matched by case: "VGA" is refused where "vga" is taken. A terminal of 80x24 is
// one row short of the 25 that mono needs. With a usable user mode given, a terminal too small for
// it is refused and gets no screen-sized mode.
INSTANTIATE_TEST_SUITE_P(
    Settings, MachineRefusal,
    ::testing::Values(RefusalCase{80, 25, "hercules", nullptr,
                                  "unknown video adapter \"hercules\" in ZJ_PC_ADAPTER (one of mono, cga, ega, vga, "
                                  "tseng, paradise, video7, ahead, ati31, ati32, trident, oak, user)"},
                      RefusalCase{80, 25, "VGA", nullptr,
                                  "unknown video adapter \"VGA\" in ZJ_PC_ADAPTER (one of mono, cga, ega, vga, "
                                  "tseng, paradise, video7, ahead, ati31, ati32, trident, oak, user)"},
                      RefusalCase{80, 25, "user", nullptr,
                                  "ZJ_PC_ADAPTER=user needs a mode in VQ_VSUPP_USER (mode,columns,rows,segment)"},
                      RefusalCase{40, 6, "cga", nullptr, "no text mode of the cga adapter fits in 40x6"},
                      RefusalCase{80, 24, "mono", nullptr, "no text mode of the mono adapter fits in 80x24"},
                      RefusalCase{30, 20, nullptr, "0x55,132,43,0xB800",
                                  "no text mode of the user adapter fits in 30x20"}));

}  // namespace

/*
 * Runs the adapter detection on a simulated PC: pc_power_on chooses the adapter, the detection
 * probes it, and the tests look at the class found, the registers and the logged accesses. A probe
 * has to write to registers to recognise a chip, so the tests also check that the old values are
 * back afterwards. The log is cleared after power-on so that it holds the detection's own
 * accesses. Further tests cover VQ_VSUPP_USER, which adds a text mode to text_mode_table and takes
 * precedence over the adapter tests.
 */
#include <cstdio>
#include <map>

#include "tests/host/pc_fixture.h"

namespace {

struct DetectionCase {
    PcAdapter adapter;
    std::uint16_t expected;
};

class Detection : public PcTest, public ::testing::WithParamInterface<DetectionCase> {};

// Every indexed register the detection may touch, with its value.
std::map<int, int> probed_registers() {
    // The key joins port and index, as in 3C40Eh for index 0Eh at port 3C4h. An index stays below
    // 100h, so keys cannot collide.
    std::map<int, int> values;
    for (int index : {0x00, 0x0E}) values[0x3C4 << 8 | index] = pc_indexed_register(0x3C4, index);
    values[0x3DE << 8 | 0x11] = pc_indexed_register(0x3DE, 0x11);
    return values;
}

TEST_P(Detection, FindsTheClassAndLeavesProbedRegistersAsTheyWere) {
    pc_power_on(GetParam().adapter);
    std::map<int, int> before = probed_registers();
    pc_clear_log();
    EXPECT_EQ(console_adapter_class(), GetParam().expected);
    // Compares the whole snapshot, so a register left changed fails the test even when the class
    // is right.
    EXPECT_EQ(probed_registers(), before);
}

// The lambda names the cases after their adapters; gtest needs such names to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryAdapter, Detection,
    ::testing::Values(DetectionCase{PcAdapter::mono, ADAPTER_MONO}, DetectionCase{PcAdapter::cga, ADAPTER_CGA},
                      DetectionCase{PcAdapter::ega, ADAPTER_EGA}, DetectionCase{PcAdapter::vga, ADAPTER_VGA},
                      DetectionCase{PcAdapter::tseng, ADAPTER_TSENG},
                      DetectionCase{PcAdapter::paradise, ADAPTER_PARADISE},
                      DetectionCase{PcAdapter::video7, ADAPTER_VIDEO7},
                      DetectionCase{PcAdapter::ahead, ADAPTER_AHEAD},
                      DetectionCase{PcAdapter::ati31, ADAPTER_ATI31},
                      DetectionCase{PcAdapter::ati32, ADAPTER_ATI32},
                      DetectionCase{PcAdapter::trident, ADAPTER_TRIDENT},
                      DetectionCase{PcAdapter::oak, ADAPTER_OAK}),
    [](const auto& info) { return std::string(pc_adapter_name(info.param.adapter)); });

// The port accesses of the log, as text.
std::string port_log() {
    // Interrupts are left out. A byte 5Ah read from port 3DFh becomes "in 3DF 5A", and entries are
    // joined by "; ".
    std::string text;
    char item[32];
    for (const PcLogEntry& e : pc_log()) {
        if (e.kind == PcLogEntry::interrupt) continue;
        const char* kind = e.kind == PcLogEntry::out_byte ? "out" : e.kind == PcLogEntry::out_word ? "outw" : "in";
        std::snprintf(item, sizeof item, "%s%s %03X %X", text.empty() ? "" : "; ", kind, e.number, e.value);
        text += item;
    }
    return text;
}

TEST_F(PcTest, OakProbeWritesTheOldValueBackLast) {
    pc_power_on(PcAdapter::oak);
    // The probe must put back this value. In a word written to 3DEh the low byte is the index and
    // the high byte the data: FF11 stores FFh in register 11h, 11 stores 0, and 5A11 restores 5Ah.
    // The reads in between show that the register holds what was written.
    ASSERT_EQ(pc_indexed_register(0x3DE, 0x11), 0x5A);
    pc_clear_log();
    ASSERT_EQ(console_detect_adapter(), ADAPTER_OAK);
    // The sequencer register 0Eh of the Trident test does not exist here.
    EXPECT_EQ(port_log(),
              "out 3C4 E; in 3C5 FF; out 3C5 0; in 3C5 FF; out 3C5 2; "
              "out 3DE 11; in 3DF 5A; outw 3DE FF11; out 3DE 11; in 3DF FF; "
              "outw 3DE 11; out 3DE 11; in 3DF 0; outw 3DE 5A11");
}

TEST_F(PcTest, TridentProbeRestoresTheSequencerRegister) {
    pc_power_on(PcAdapter::trident);
    std::uint8_t old = pc_indexed_register(0x3C4, 0x0E);
    pc_clear_log();
    ASSERT_EQ(console_detect_adapter(), ADAPTER_TRIDENT);
    // This register does not read back what was written: after 0 it reads 2. The probe therefore
    // ends by writing 2, after which the register reads as it did at the start.
    EXPECT_EQ(port_log(), "out 3C4 E; in 3C5 0; out 3C5 0; in 3C5 2; out 3C5 2");
    EXPECT_EQ(pc_indexed_register(0x3C4, 0x0E), old);
}

TEST_F(PcTest, TheUsersModeStopsEveryAdapterTest) {
    setenv("VQ_VSUPP_USER", "0x55,132,43,0xB800", 1);
    pc_power_on(PcAdapter::user, -1, {0x55, 132, 43, 0xB800});
    pc_clear_log();
    EXPECT_EQ(console_adapter_class(), ADAPTER_USER);
    // An empty log means that neither a port nor a BIOS interrupt was used to reach the answer.
    EXPECT_TRUE(pc_log().empty());
    // The table starts with 48 modes, so the user's mode lands at index 48. The text supplies mode
    // number, columns, rows and segment, in that order; colour is not part of it.
    ASSERT_EQ(text_mode_count, 49);
    const TextMode& m = text_mode_table[48];
    EXPECT_EQ(m.mode_number, 0x55);
    EXPECT_EQ(m.columns, 132);
    EXPECT_EQ(m.rows, 43);
    EXPECT_EQ(m.colour, 1);
    EXPECT_EQ(m.segment, 0xB800);
    EXPECT_EQ(m.adapter_mask, ADAPTER_USER);
}

struct UserModeCase {
    const char* text;
    bool taken;
};

class UserModeText : public PcTest, public ::testing::WithParamInterface<UserModeCase> {};

TEST_P(UserModeText, IsTakenOnlyWhenWellFormedAndInsideTextMemory) {
    pc_power_on(PcAdapter::vga);
    setenv("VQ_VSUPP_USER", GetParam().text, 1);
    EXPECT_EQ(console_user_text_mode(), GetParam().taken ? 1 : 0);
    EXPECT_EQ(text_mode_count, GetParam().taken ? 49 : 48);
    // A mode that is not taken leaves the adapter tests to decide.
    EXPECT_EQ(console_detect_adapter(), GetParam().taken ? ADAPTER_USER : ADAPTER_VGA);
}

// A screen takes columns * rows * 2 bytes. The 39600 bytes of 132 by 150 end at B9AAFh when they
// start at B0000h, but from B8000h they would run past BFFFFh. Blanks before the first number and
// text after the last are accepted; a blank before a comma is not.
INSTANTIATE_TEST_SUITE_P(
    Texts, UserModeText,
    ::testing::Values(UserModeCase{"0x55,132,43,0xB800", true}, UserModeCase{"85,132,43,47104", true},
                      UserModeCase{" 0x55,132,43,0xB800 and more", true},
                      UserModeCase{"0x55,0204,43,0xB800", true},  // octal 132
                      UserModeCase{"0x70,132,150,0xB000", true},   // 39600 bytes from B0000h
                      UserModeCase{"0x55,132,43", false}, UserModeCase{"0x55 132,43,0xB800", false},
                      UserModeCase{"0x55,132,43 ,0xB800", false}, UserModeCase{"", false},
                      // Screens outside B0000h-BFFFFh or of no cells.
                      UserModeCase{"0x70,132,150,0xB800", false}, UserModeCase{"0x13,80,25,0xA000", false},
                      UserModeCase{"0x55,132,43,0xB8000", false}, UserModeCase{"0x55,0,25,0xB800", false},
                      UserModeCase{"0x55,-80,25,0xB800", false}));

TEST_F(PcTest, EachDetectionAddsTheUsersModeUntilTheTableIsFull) {
    pc_power_on(PcAdapter::vga);
    setenv("VQ_VSUPP_USER", "0x55,132,43,0xB800", 1);
    // The count may not pass the capacity, yet the answer stays ADAPTER_USER on each call.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(console_detect_adapter(), ADAPTER_USER);
    EXPECT_EQ(text_mode_count, text_mode_capacity);
}

}  // namespace

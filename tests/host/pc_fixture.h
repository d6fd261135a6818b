// Puts the emulated PC and the DOS host into a known state for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/console.h"
#include "host/dos/text_modes.h"
#include "platform/pc.h"
#include "platform/pc_machine.h"

class PcTest : public ::testing::Test {
protected:
    void SetUp() override {
        console_close();
        unsetenv("VQ_VSUPP_USER");
        console_reset_text_modes();
        console_break_flag = 0;
    }
    void TearDown() override {
        console_close();
        unsetenv("VQ_VSUPP_USER");
    }
    // Powers the machine on and detects its adapter as an open would.
    void power_on(PcAdapter adapter, int mode = -1, PcQuirks quirks = {}) {
        pc_power_on(adapter, mode, {}, quirks);
        adapter_class = console_adapter_class();
        pc_clear_log();
    }
    void power_on_user(const char* user_text) {
        setenv("VQ_VSUPP_USER", user_text, 1);
        PcUserMode user{0x55, 132, 43, 0xB800};
        pc_power_on(PcAdapter::user, -1, user);
        adapter_class = console_adapter_class();
        pc_clear_log();
    }
};

// Interrupt 10h calls of the log, as their AX values.
inline std::string video_calls() {
    std::string text;
    char item[16];
    for (const PcLogEntry& e : pc_log())
        if (e.kind == PcLogEntry::interrupt && e.number == 0x10) {
            std::snprintf(item, sizeof item, "%s%04X", text.empty() ? "" : " ", e.value);
            text += item;
        }
    return text;
}

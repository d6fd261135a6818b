// Stands in for the hardware set-up of the emulated PC: which adapter it has,
// its mode at power-on, its keyboard buffer and a log of BIOS calls and port
// accesses. Used by tests and by the terminal start-up; leaves out timing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class PcAdapter {
    mono,
    cga,
    ega,
    vga,
    tseng,
    paradise,
    video7,
    ahead,
    ati31,
    ati32,
    trident,
    oak,
    user,  // a VGA with one more mode: the user's, or one of the terminal's size
};

struct PcUserMode {
    int mode = 0, columns = 0, rows = 0;
    std::uint16_t segment = 0;
};

// Quirks of individual BIOSes.
struct PcQuirks {
    bool refuses_scan_lines = false;  // AH=12h BL=30h leaves AL unchanged
    bool plain_keyboard = false;      // no enhanced keyboard functions
};

// Resets the machine: memory, ports, BIOS state, keys and log. The adapter
// starts in mode (7 for monochrome unless given) with its default rows.
void pc_power_on(PcAdapter adapter, int mode = -1, PcUserMode user = {}, PcQuirks quirks = {});
PcAdapter pc_adapter();
const char* pc_adapter_name(PcAdapter adapter);
bool pc_adapter_by_name(const std::string& name, PcAdapter* adapter);

// One BIOS call or port access, in the order the program made them; only a
// machine powered on by a test keeps them.
struct PcLogEntry {
    enum Kind { interrupt, out_byte, out_word, in_byte } kind;
    int number;           // interrupt number or port
    std::uint16_t value;  // interrupt: AX in; port: the value moved
    std::uint16_t bx, cx, dx;  // interrupt: registers in
    std::uint16_t ax_out, bx_out, cx_out, dx_out;
};
const std::vector<PcLogEntry>& pc_log();
void pc_clear_log();
// The value held by an indexed register (port, index) of the adapter.
std::uint8_t pc_indexed_register(std::uint16_t port, std::uint8_t index);

// Keyboard: BIOS key words (scan code << 8 | character). False while the
// buffer is full. raised_break marks a Ctrl-C that raised the break.
bool pc_push_key(std::uint16_t word, bool raised_break = false);
int pc_keys_waiting();

// Display state, as the BIOS keeps it.
int pc_video_mode();
int pc_video_columns();
int pc_video_rows();
std::uint16_t pc_video_segment();
int pc_cursor_column();
int pc_cursor_row();
int pc_cursor_start();
int pc_cursor_end();
int pc_beeps();

// A mode the BIOS offers: its number and size at power-on, and whether its
// row count follows the scan lines and font.
struct PcModeInfo {
    int mode, columns, rows;
    std::uint16_t segment;
    bool font_rows;
    bool graphics = false;
};
std::vector<PcModeInfo> pc_modes(PcAdapter adapter, PcUserMode user = {});

// The machine to put behind a screen of columns by rows (the terminal's
// size within 132 by 150, or another when one is asked for). Without a card named,
// a VGA whose BIOS has one more mode of exactly that size, which the PC's
// start-up describes in the DOS environment's VQ_VSUPP_USER; with a user's own VQ_VSUPP_USER, a VGA that also
// has that mode; a card named, that card. The named or described card
// starts in the largest of its modes (with its scan lines and font, where
// they set the row count) that fits. adapter_name and user_mode_text are
// the user's choices (a name above; a VQ_VSUPP_USER text), either may be
// null. False, with the reason in why, for an unknown name or a card none
// of whose modes fits.
struct PcMachineChoice {
    PcAdapter adapter;
    int mode;
    PcUserMode user;
    int columns, rows;
    int scan_lines, font_height;  // 0: the mode's own rows
    bool terminal_mode;           // the mode of the screen's own size
};
bool pc_machine_for_terminal(int columns, int rows, const char* adapter_name, const char* user_mode_text,
                             PcMachineChoice* choice, std::string* why);
// The BIOS mode number of the screen-sized mode.
inline constexpr int pc_terminal_mode_number = 0x70;
// The VQ_VSUPP_USER text that describes a user mode.
std::string pc_user_mode_text(const PcUserMode& user);
// A user mode whose screen lies within the text video memory.
bool pc_user_mode_fits(const PcUserMode& user);

// What the terminal shows: the current mode's cells and the BIOS cursor.
struct PcScreenView {
    const unsigned char* cells;
    int columns, rows;
    int cursor_column, cursor_row, cursor_start, cursor_end;
    int cell_height;  // scan lines of a character cell
    long cell_count;  // cells from the first to the end of memory
};
PcScreenView pc_screen_view();

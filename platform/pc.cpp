// Stands in for the PC's BIOS video and keyboard services, the display
// adapters' ports and ROMs and the first megabyte of memory, for a mono, CGA,
// EGA, VGA or vendor card. Leaves out graphics modes, pages other than 0 and
// every BIOS function the console does not call.
#include "platform/pc.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "platform/pc_machine.h"
#include "platform/terminal.h"

namespace {

// Keeps one emulated PC in memory: interrupts, port accesses and direct memory accesses all act on
// a single Machine, whose text cells the terminal shows. pc_int86 hands each call to the video or
// keyboard service on a copy of the registers, while ports work as index and data pairs. The
// machine must be powered on before use: tests ask for a memory-only one, pc_screen_take builds
// one that fits the terminal, and otherwise the first interrupt or memory access starts a VGA.
// Keys enter a small buffer through pc_push_key and leave it through the keyboard service.
struct VendorMode {
    int mode, columns, rows;
    std::uint16_t segment;
};

// Extended text modes each card's BIOS offers beyond the standard ones.
const std::map<PcAdapter, std::vector<VendorMode>>& vendor_modes() {
    // The same number can mean different screens on different cards: 0x21 is 132x60 on tseng but
    // 132x44 on paradise. So a mode has to be looked up by adapter first.
    static const std::map<PcAdapter, std::vector<VendorMode>> modes = {
        {PcAdapter::tseng,
         {{0x21, 132, 60, 0xB800}, {0x22, 132, 44, 0xB800}, {0x23, 132, 25, 0xB800},
          {0x24, 132, 28, 0xB800}, {0x18, 132, 44, 0xB000}, {0x19, 132, 25, 0xB000},
          {0x1A, 132, 28, 0xB000}, {0x26, 80, 60, 0xB800}, {0x2A, 100, 40, 0xB800}}},
        {PcAdapter::paradise,
         {{0x21, 132, 44, 0xB800}, {0x51, 80, 30, 0xB800}, {0x54, 132, 43, 0xB800},
          {0x55, 132, 25, 0xB800}}},
        {PcAdapter::video7,
         {{0x40, 80, 43, 0xB800}, {0x41, 132, 25, 0xB800}, {0x42, 132, 43, 0xB800},
          {0x43, 80, 60, 0xB800}, {0x44, 100, 60, 0xB800}, {0x4D, 120, 25, 0xB800},
          {0x4E, 120, 43, 0xB800}, {0x4F, 132, 25, 0xB800}}},
        {PcAdapter::ahead, {{0x22, 132, 44, 0xB800}, {0x23, 132, 25, 0xB800}, {0x24, 132, 28, 0xB800}}},
        {PcAdapter::ati31, {{0x08, 132, 25, 0xB800}}},
        {PcAdapter::ati32, {{0x23, 132, 25, 0xB800}, {0x33, 132, 44, 0xB800}, {0x58, 80, 33, 0xB800}}},
        {PcAdapter::trident,
         {{0x50, 80, 30, 0xB800}, {0x51, 80, 43, 0xB800}, {0x52, 80, 60, 0xB800},
          {0x57, 132, 25, 0xB800}, {0x58, 132, 30, 0xB800}, {0x59, 132, 43, 0xB800},
          {0x5A, 132, 60, 0xB800}, {0x53, 132, 25, 0xB800}, {0x54, 132, 30, 0xB800},
          {0x55, 132, 43, 0xB800}, {0x56, 132, 60, 0xB800}}},
        {PcAdapter::oak, {{0x50, 132, 25, 0xB800}, {0x51, 132, 43, 0xB800}}},
    };
    return modes;
}

// Indexed by the PcAdapter value, so the order must be that of the enum; pc_adapter_by_name also
// counts on user being the last.
const char* const adapter_names[] = {"mono", "cga", "ega", "vga", "tseng", "paradise", "video7",
                                     "ahead", "ati31", "ati32", "trident", "oak", "user"};

// The user adapter counts as one too, and so has font-dependent modes and a video ROM.
bool is_ega_or_better(PcAdapter a) { return a != PcAdapter::mono && a != PcAdapter::cga; }
bool is_vga_family(PcAdapter a) { return is_ega_or_better(a) && a != PcAdapter::ega; }

struct Machine {
    bool powered = false;
    bool test_machine = false;  // powered on by a test: memory only, never a terminal
    bool headless = true;       // no terminal behind it now
    int taken_columns = 0, taken_rows = 0;  // the screen's size at the last take
    PcAdapter adapter = PcAdapter::vga;
    PcUserMode user;
    PcQuirks quirks;
    // The index is the flat address. A power-on replaces the buffer, so pointers from
    // pc_flat_pointer do not outlive it.
    std::vector<unsigned char> memory = std::vector<unsigned char>(pc_memory_size);

    int mode = 3, columns = 80, rows = 25;
    std::uint16_t segment = 0xB800;
    bool font_rows = true;       // the row count follows scan lines and font
    int scan_lines = 400;        // selected for the next mode set
    int mode_scan_lines = 400;   // of the current mode
    int font_height = 16;
    int cursor_column = 0, cursor_row = 0;
    int cursor_start = 6, cursor_end = 7;
    int page = 0;
    int beeps = 0;

    struct BufferedKey {
        std::uint16_t word;
        bool raised_break;  // a Ctrl-C that raised the break as it came
    };
    std::deque<BufferedKey> keys;
    std::map<int, std::uint8_t> registers;  // (port << 8 | index) -> value
    std::map<int, std::uint8_t> port_index;  // index port -> selected index
    std::vector<PcLogEntry> log;
    std::string user_mode_text;  // VQ_VSUPP_USER as the start-up set it
};

// Built on first use, so it is ready even for calls made while other globals are being
// initialised.
Machine& pc() {
    static Machine m;
    return m;
}

// The BIOS buffer as a program could see it; what the terminal sends beyond
// it waits in the terminal until keys are taken.
constexpr std::size_t keyboard_buffer_size = 16;

// The offset counts from C0000h. The ending zero is not copied; the text ends because build_rom
// has zeroed the area first.
void put_rom_text(std::uint32_t offset, const char* text) {
    std::memcpy(&pc().memory[0xC0000 + offset], text, std::strlen(text));
}

// Builds the one list that mode setting, pc_modes and the choice of a machine all use. find_mode
// takes the first entry with a number, so the order of the groups decides between equal numbers.
std::vector<PcModeInfo> modes_of(PcAdapter a, const PcUserMode& user) {
    std::vector<PcModeInfo> modes;
    if (a == PcAdapter::mono) {
        modes.push_back({7, 80, 25, 0xB000, false});
        return modes;
    }
    bool font = is_ega_or_better(a);
    // Modes 0 and 1 have 40 columns, 2 and 3 have 80. Where font is true, the 25 rows are only the
    // start and load_font may change them.
    for (int m = 0; m <= 3; ++m) modes.push_back({m, m < 2 ? 40 : 80, 25, 0xB800, font});
    auto v = vendor_modes().find(a);
    if (v != vendor_modes().end())
        for (const VendorMode& vm : v->second) modes.push_back({vm.mode, vm.columns, vm.rows, vm.segment, false});
    // A user mode without a size adds nothing; pc_machine_for_terminal also takes zero columns to
    // mean no user mode.
    if (a == PcAdapter::user && user.columns > 0 && user.rows > 0)
        modes.push_back({user.mode, user.columns, user.rows, user.segment, false});
    // One graphics mode, so that a program can find the screen in a mode
    // that is not text.
    if (is_vga_family(a)) modes.push_back({0x13, 40, 25, 0xA000, false, true});
    else modes.push_back({0x04, 40, 25, 0xB800, false, true});
    return modes;
}

// Reads the machine's adapter and user mode, so power_on must store both before it sets a mode.
// The result is a copy, as the list exists only during the search.
std::optional<PcModeInfo> find_mode(int mode) {
    for (const PcModeInfo& m : modes_of(pc().adapter, pc().user))
        if (m.mode == mode) return m;
    return std::nullopt;
}

void clear_video(std::uint16_t segment) {
    std::uint32_t base = static_cast<std::uint32_t>(segment) * 16;
    // Blanks 32 KB, or less where memory ends sooner. A cell is two bytes, so the second one must
    // lie inside too.
    for (std::uint32_t a = base; a + 1 < base + 0x8000 && a + 1 < pc_memory_size; a += 2) {
        pc().memory[a] = ' ';
        pc().memory[a + 1] = 0x07;
    }
}

void set_mode(int mode) {
    Machine& m = pc();
    // Bit 7 is not part of the number but asks to keep the screen's contents: 0x83 sets mode 3
    // without clearing.
    std::optional<PcModeInfo> info = find_mode(mode & 0x7F);
    if (!info) return;  // the BIOS ignores modes it lacks
    m.mode = info->mode;
    m.columns = info->columns;
    m.segment = info->segment;
    m.font_rows = info->font_rows;
    // Scan lines selected earlier through function 12h take effect only here. The EGA has no such
    // choice and stays at 350.
    m.mode_scan_lines = m.adapter == PcAdapter::ega ? 350 : m.scan_lines;
    m.rows = info->rows;
    // Picks the font that gives 25 rows: 400 lines need height 16, 350 need 14 and 200 need 8.
    if (m.font_rows) m.font_height = m.mode_scan_lines / 25;
    m.cursor_column = m.cursor_row = 0;
    m.page = 0;
    // The cursor is an underline near the bottom of the cell, and its lines are numbered for the
    // taller mono character.
    if (m.adapter == PcAdapter::mono) {
        m.cursor_start = 11;
        m.cursor_end = 12;
    } else {
        m.cursor_start = 6;
        m.cursor_end = 7;
    }
    if (!(mode & 0x80)) clear_video(m.segment);
}

void load_font(int height) {
    Machine& m = pc();
    // Modes with a fixed row count ignore font changes.
    if (!m.font_rows) return;
    // The EGA has no 16-line font, so the request changes nothing.
    if (m.adapter == PcAdapter::ega && height == 16) return;
    m.font_height = height;
    // Only whole rows count: 350 lines with an 8-line font give 43, 400 with 14 give 28. The mode
    // and the memory stay as they are.
    m.rows = m.mode_scan_lines / height;
}

void teletype(std::uint8_t ch) {
    Machine& m = pc();
    if (ch == 7) {
        // The bell returns early, so it neither writes a cell nor moves the cursor.
        ++m.beeps;
        if (!m.headless) terminal_beep();
        return;
    }
    if (ch == 13) {
        m.cursor_column = 0;
    } else if (ch == 10) {
        // On the last row the cursor stays where it is; the text above does not scroll.
        if (m.cursor_row + 1 < m.rows) ++m.cursor_row;
    } else if (ch == 8) {
        // Backspace only moves the cursor and stops at the left edge; the character stays.
        if (m.cursor_column > 0) --m.cursor_column;
    } else {
        // Address of the character byte; the attribute after it is left alone. In mode 3, row 1,
        // column 5 is cell 85, so B8000h + 170 = B80AAh.
        std::uint32_t a = m.segment * 16u + 2u * (m.cursor_row * m.columns + m.cursor_column);
        // Function 02h stores any row and column unchecked, so the address is tested before the
        // write.
        if (a < pc_memory_size) m.memory[a] = ch;
        // Tests with >= because function 02h may have put the column beyond the row's end.
        if (++m.cursor_column >= m.columns) {
            m.cursor_column = 0;
            if (m.cursor_row + 1 < m.rows) ++m.cursor_row;
        }
    }
}

// Works on the caller's register copy in place. A function the adapter lacks leaves the registers
// as they came, which is how a program tells that the card does not have it.
void video_service(PcRegs& r) {
    Machine& m = pc();
    bool ega = is_ega_or_better(m.adapter);
    bool vga = is_vga_family(m.adapter);
    switch (r.h.ah) {
    case 0x00: set_mode(r.h.al); break;
    case 0x01:
        m.cursor_start = r.h.ch;
        m.cursor_end = r.h.cl;
        break;
    case 0x02:
        // A cursor set for another page is ignored, as only page 0 has one.
        if (r.h.bh == 0) {
            m.cursor_row = r.h.dh;
            m.cursor_column = r.h.dl;
        }
        break;
    case 0x03:
        r.h.dh = static_cast<std::uint8_t>(m.cursor_row);
        r.h.dl = static_cast<std::uint8_t>(m.cursor_column);
        r.h.ch = static_cast<std::uint8_t>(m.cursor_start);
        r.h.cl = static_cast<std::uint8_t>(m.cursor_end);
        break;
    // Only remembered for function 0Fh to report; the cells shown do not change.
    case 0x05: m.page = r.h.al; break;
    case 0x0E: teletype(r.h.al); break;
    case 0x0F:
        r.h.al = static_cast<std::uint8_t>(m.mode);
        r.h.ah = static_cast<std::uint8_t>(m.columns);
        r.h.bh = static_cast<std::uint8_t>(m.page);
        break;
    case 0x10:
        // Other cards leave AL at F1h, so the changed value identifies this one.
        if (r.h.al == 0xF1 && m.adapter == PcAdapter::tseng) r.h.al = 0x10;
        break;
    case 0x11:
        if (!ega) break;
        switch (r.h.al) {
        // These only change the font height and the rows that follow from it; no character shapes
        // are kept.
        case 0x01: case 0x11: load_font(14); break;
        case 0x02: case 0x12: load_font(8); break;
        case 0x04: case 0x14: load_font(16); break;
        case 0x30:
            r.x.cx = static_cast<std::uint16_t>(m.font_height);
            // Reports the number of the last row, so 25 rows give 24.
            r.h.dl = static_cast<std::uint8_t>(m.rows - 1);
            break;
        }
        break;
    case 0x12:
        if (!ega) break;
        // On a mono or CGA machine BL comes back still holding 10h, because of the test above.
        if (r.h.bl == 0x10) {
            r.h.bh = 0;     // colour display
            r.h.bl = 3;     // 256 KB
            r.h.ch = 0;
            r.h.cl = 9;     // switches of an enhanced colour display
        } else if (r.h.bl == 0x30 && vga && !m.quirks.refuses_scan_lines) {
            static const int lines[] = {200, 350, 400};
            // AL 0, 1 or 2 selects 200, 350 or 400 lines for the next mode set, and AL = 12h
            // confirms it. A larger AL is returned unchanged and selects nothing.
            if (r.h.al <= 2) {
                m.scan_lines = lines[r.h.al];
                r.h.al = 0x12;
            }
        }
        break;
    case 0x1A:
        // Only the VGA family answers with 1Ah in AL; on an EGA or older card AL stays 0.
        if (vga && r.h.al == 0x00) {
            r.h.al = 0x1A;
            r.h.bl = 0x08;  // VGA with analog colour display
            r.h.bh = 0x00;
        }
        break;
    case 0x55:
        if (r.x.ax == 0x5555 && m.adapter == PcAdapter::ati31) r.x.ax = 0xAAAA;
        break;
    case 0x6F:
        if (r.h.al == 0x00 && m.adapter == PcAdapter::video7) r.x.bx = 0x5637;
        break;
    }
}

// The calls an older keyboard BIOS lacks; with the plain_keyboard quirk they return without
// touching the registers.
bool enhanced_function(std::uint8_t ah) { return ah == 0x10 || ah == 0x11 || ah == 0x12; }

// The plain functions know nothing of the grey keys' E0h character.
std::uint16_t plain_form(std::uint16_t word) {
    // The low byte is the character, the high byte the scan code: 47E0h becomes 4700h. With scan
    // code 0, as in 00E0h, it is a typed character and stays.
    if ((word & 0xFF) == 0xE0 && (word >> 8) != 0) return static_cast<std::uint16_t>(word & 0xFF00);
    return word;
}

void wait_for_key() {
    Machine& m = pc();
    if (!m.keys.empty()) return;
    if (m.headless) {
        // Nothing can ever type on a machine without a terminal.
        std::fprintf(stderr, "emulated PC: a key was awaited but none can come\n");
        std::abort();
    }
    // The screen is shown before the wait, not while keys still come.
    while (m.keys.empty()) terminal_wait_input(-1);
}

void keyboard_service(PcRegs& r) {
    Machine& m = pc();
    if (m.quirks.plain_keyboard && enhanced_function(r.h.ah)) return;
    switch (r.h.ah) {
    case 0x00:
    case 0x10:
        wait_for_key();
        r.x.ax = r.h.ah == 0x00 ? plain_form(m.keys.front().word) : m.keys.front().word;
        m.keys.pop_front();
        // Tells the terminal there is room again, so that keys it held back can follow.
        if (!m.headless) terminal_keys_taken();
        break;
    case 0x01:
    case 0x11:
        // Polls without waiting, and only when the buffer is empty, so a key already there costs
        // no terminal call.
        if (m.keys.empty() && !m.headless) terminal_wait_input(0);
        if (m.keys.empty()) {
            // The zero flag means no key, and AX then keeps what the caller passed.
            r.x.flags |= pc_zero_flag;
        } else {
            r.x.flags &= static_cast<std::uint16_t>(~pc_zero_flag);
            // The key is only looked at; it stays in the buffer until function 00h or 10h takes
            // it.
            r.x.ax = r.h.ah == 0x01 ? plain_form(m.keys.front().word) : m.keys.front().word;
        }
        break;
    case 0x02:
        if (m.quirks.plain_keyboard) break;
        r.h.al = 0;  // no shift key down
        break;
    }
}

// Only a test machine keeps a log: behind the terminal it would grow with
// every key and every cursor move for as long as the program runs.
void log_entry(const PcLogEntry& entry) {
    if (pc().test_machine) pc().log.push_back(entry);
}

void log_port(PcLogEntry::Kind kind, std::uint16_t port, std::uint16_t value) {
    log_entry({kind, port, value, 0, 0, 0, 0, 0, 0, 0});
}

// Index/data pairs: an OUT to the index port selects, the data port reads
// and writes the selected register.
bool index_port(std::uint16_t port) { return port == 0x3C4 || port == 0x3CE || port == 0x3D4 || port == 0x3DE; }

// Decides both what write_data stores and what read_data answers, so reads and writes agree on
// which registers a card has.
bool register_exists(std::uint16_t index_port_number, std::uint8_t index) {
    PcAdapter a = pc().adapter;
    switch (index_port_number) {
    case 0x3C4:
        if (!is_vga_family(a) && a != PcAdapter::ega) return false;
        // The standard sequencer registers are 0 to 4; index 0Eh is there only on trident.
        return index <= 4 || (a == PcAdapter::trident && index == 0x0E);
    case 0x3DE: return a == PcAdapter::oak;
    default: return is_ega_or_better(a);
    }
}

void write_data(std::uint16_t data_port, std::uint8_t value) {
    // The data port follows its index port, so 3C5h belongs to 3C4h.
    std::uint16_t ip = static_cast<std::uint16_t>(data_port - 1);
    std::uint8_t index = pc().port_index[ip];
    if (!register_exists(ip, index)) return;
    // Trident's mode control register 1 inverts bit 1 of what is written.
    if (ip == 0x3C4 && index == 0x0E) value ^= 0x02;
    // Port and index form one key: port 3C4h with index 0Eh gives 3C40Eh.
    pc().registers[ip << 8 | index] = value;
}

std::uint8_t read_data(std::uint16_t data_port) {
    std::uint16_t ip = static_cast<std::uint16_t>(data_port - 1);
    std::uint8_t index = pc().port_index[ip];
    // A missing register reads as all ones, as a port with nothing behind it does. One that exists
    // but was never written reads as 0.
    if (!register_exists(ip, index)) return 0xFF;
    return pc().registers[ip << 8 | index];
}

// Ports outside the four pairs are ignored.
void out_byte(std::uint16_t port, std::uint8_t value) {
    if (index_port(port)) {
        pc().port_index[port] = value;
    } else if (index_port(static_cast<std::uint16_t>(port - 1))) {
        write_data(port, value);
    }
}

void build_rom() {
    Machine& m = pc();
    std::memset(&m.memory[0xC0000], 0, 0x8000);
    if (!is_ega_or_better(m.adapter)) return;  // no video BIOS ROM
    // An adapter ROM starts with 55h AAh and its length in blocks of 512 bytes: 40h is 64 blocks,
    // or 8000h bytes, the size zeroed above.
    m.memory[0xC0000] = 0x55;
    m.memory[0xC0001] = 0xAA;
    m.memory[0xC0002] = 0x40;
    put_rom_text(0x0100, "VIDEO BIOS (C) EMULATED PC");
    // Puts in place the text by which a program can tell these cards apart. The two ATI cards
    // share one string and differ in the digits at 40h.
    switch (m.adapter) {
    case PcAdapter::paradise: put_rom_text(0x7D, "VGA="); break;
    case PcAdapter::ahead: put_rom_text(0x25, "AHEAD"); break;
    case PcAdapter::ati31:
        put_rom_text(0x31, "761295520");
        put_rom_text(0x40, "31");
        break;
    case PcAdapter::ati32:
        put_rom_text(0x31, "761295520");
        put_rom_text(0x40, "32");
        break;
    default: break;
    }
}

}  // namespace

namespace {
void power_on(PcAdapter adapter, int mode, PcUserMode user, PcQuirks quirks, bool test_machine) {
    Machine& m = pc();
    // Drops everything from before: memory, keys, log and registers.
    m = Machine{};
    m.powered = true;
    m.test_machine = test_machine;
    m.adapter = adapter;
    m.user = user;
    m.quirks = quirks;
    build_rom();
    // Stored straight into the map, not through write_data, which would invert bit 1.
    if (adapter == PcAdapter::trident) m.registers[0x3C4 << 8 | 0x0E] = 0x00;
    if (adapter == PcAdapter::oak) m.registers[0x3DE << 8 | 0x11] = 0x5A;
    m.registers[0x3C4 << 8 | 0x00] = 0x03;
    // A negative mode asks for the adapter's usual text mode.
    if (mode < 0) mode = adapter == PcAdapter::mono ? 7 : 3;
    // Must come after the adapter and user mode are set, since both decide which modes exist. An
    // unknown mode leaves the Machine's initial 80x25 values.
    set_mode(mode);
}
}  // namespace

void pc_power_on(PcAdapter adapter, int mode, PcUserMode user, PcQuirks quirks) {
    // Marks it a test machine: calls are logged and pc_screen_take leaves the terminal alone.
    power_on(adapter, mode, user, quirks, true);
}

PcAdapter pc_adapter() { return pc().adapter; }

const char* pc_adapter_name(PcAdapter adapter) { return adapter_names[static_cast<int>(adapter)]; }

// The name must match exactly, in lower case; when none does, *adapter is left untouched.
bool pc_adapter_by_name(const std::string& name, PcAdapter* adapter) {
    for (int i = 0; i <= static_cast<int>(PcAdapter::user); ++i)
        if (name == adapter_names[i]) {
            *adapter = static_cast<PcAdapter>(i);
            return true;
        }
    return false;
}

std::vector<PcModeInfo> pc_modes(PcAdapter adapter, PcUserMode user) { return modes_of(adapter, user); }

const std::vector<PcLogEntry>& pc_log() { return pc().log; }
void pc_clear_log() { pc().log.clear(); }

// Looks the value up without logging or adding an entry, and gives 0 where nothing was stored. It
// shows the stored form, so trident's index 0Eh has bit 1 inverted against what was written.
std::uint8_t pc_indexed_register(std::uint16_t port, std::uint8_t index) {
    auto it = pc().registers.find(port << 8 | index);
    return it == pc().registers.end() ? 0 : it->second;
}

bool pc_push_key(std::uint16_t word, bool raised_break) {
    // A full buffer refuses the key, and the caller has to keep it if it is not to be lost.
    if (pc().keys.size() >= keyboard_buffer_size) return false;
    pc().keys.push_back({word, raised_break});
    return true;
}

void pc_take_break_key() {
    Machine& m = pc();
    for (auto it = m.keys.begin(); it != m.keys.end(); ++it)
        if (it->raised_break) {
            // Erasing makes the iterator invalid, so the function must return at once; only the
            // oldest such key goes.
            m.keys.erase(it);
            if (!m.headless) terminal_keys_taken();
            return;
        }
    // No such key is in the buffer, so it may still be waiting in the terminal.
    if (!m.headless) terminal_drop_break_key();
}

void pc_keep_break_keys() {
    Machine& m = pc();
    if (!m.headless) terminal_keep_break_keys();
    for (auto& k : m.keys) k.raised_break = false;
}

int pc_keys_waiting() { return static_cast<int>(pc().keys.size()); }
int pc_video_mode() { return pc().mode; }
int pc_video_columns() { return pc().columns; }
int pc_video_rows() { return pc().rows; }
std::uint16_t pc_video_segment() { return pc().segment; }
int pc_cursor_column() { return pc().cursor_column; }
int pc_cursor_row() { return pc().cursor_row; }
int pc_cursor_start() { return pc().cursor_start; }
int pc_cursor_end() { return pc().cursor_end; }
int pc_beeps() { return pc().beeps; }

int pc_int86(int interrupt, const PcRegs* in, PcRegs* out) {
    Machine& m = pc();
    // A program may call before it takes a screen. This machine is not a test one, so
    // pc_screen_take can still put it on the terminal later.
    if (!m.powered) power_on(PcAdapter::vga, -1, {}, {}, false);
    // Working on a copy lets in and out be the same record; for that reason the log entry, which
    // needs the old values, is also made before *out is written.
    PcRegs r = *in;
    r.x.cflag = 0;
    if (interrupt == 0x10) video_service(r);
    else if (interrupt == 0x16) keyboard_service(r);
    log_entry({PcLogEntry::interrupt, interrupt, in->x.ax, in->x.bx, in->x.cx, in->x.dx, r.x.ax, r.x.bx, r.x.cx,
               r.x.dx});
    *out = r;
    return r.x.ax;
}

void pc_outp(std::uint16_t port, std::uint8_t value) {
    log_port(PcLogEntry::out_byte, port, value);
    out_byte(port, value);
}

void pc_outpw(std::uint16_t port, std::uint16_t value) {
    log_port(PcLogEntry::out_word, port, value);
    // Low byte first, as it selects the register that the high byte then fills: 0204h to port 3C4h
    // writes 02h into register 4.
    out_byte(port, static_cast<std::uint8_t>(value & 0xFF));
    out_byte(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

std::uint8_t pc_inp(std::uint16_t port) {
    std::uint8_t value = 0xFF;
    // An index port reads back the index last selected.
    if (index_port(port)) value = pc().port_index[port];
    else if (index_port(static_cast<std::uint16_t>(port - 1))) value = read_data(port);
    log_port(PcLogEntry::in_byte, port, value);
    return value;
}

unsigned char* pc_flat_pointer(std::uint32_t flat_address) {
    if (!pc().powered) power_on(PcAdapter::vga, -1, {}, {}, false);
    // Only the first address is checked; the caller must keep within memory from there on.
    if (flat_address >= pc_memory_size) return nullptr;
    return &pc().memory[flat_address];
}

namespace {

std::string unknown_adapter(const char* name) {
    std::string names;
    for (const char* known : adapter_names) names += std::string(names.empty() ? "" : ", ") + known;
    return std::string("unknown video adapter \"") + name + "\" in ZJ_PC_ADAPTER (one of " + names + ")";
}

void tell_user(const std::string& why) { std::fprintf(stderr, "emulated PC: %s\n", why.c_str()); }

// The largest screen the machine is powered on for: 132 columns, the widest
// text mode of any card, and 150 rows. A larger terminal shows it at its
// top left.
constexpr int suited_columns_max = 132, suited_rows_max = 150;

// A setting left empty counts as none.
const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

bool pc_screen_take(int columns, int rows) {
    Machine& m = pc();
    if (m.test_machine) return true;
    const char* adapter_name = setting("ZJ_PC_ADAPTER");
    PcAdapter named;
    if (!m.powered && adapter_name && !pc_adapter_by_name(adapter_name, &named)) {
        // Before the terminal is taken, so the message stays readable.
        tell_user(unknown_adapter(adapter_name));
        return false;
    }
    int terminal_columns = 0, terminal_rows = 0;
    if (!terminal_open(&terminal_columns, &terminal_rows)) return false;
    auto refuse = [](const std::string& why) {
        terminal_close();
        if (!why.empty()) tell_user(why);
        return false;
    };
    if (!m.powered) {
        int wanted_columns = columns > 0 ? columns : std::min(terminal_columns, suited_columns_max);
        int wanted_rows = rows > 0 ? rows : std::min(terminal_rows, suited_rows_max);
        if (wanted_columns > terminal_columns || wanted_rows > terminal_rows) return refuse("");
        PcMachineChoice c;
        std::string why;
        if (!pc_machine_for_terminal(wanted_columns, wanted_rows, adapter_name, setting("VQ_VSUPP_USER"), &c, &why))
            return refuse(why);
        power_on(c.adapter, c.mode, c.user, {}, false);
        if (c.scan_lines) {
            pc().scan_lines = c.scan_lines;
            set_mode(c.mode);
            load_font(c.font_height);
        }
        if (c.terminal_mode) pc().user_mode_text = pc_user_mode_text(c.user);
    }
    // The screen asked for, or the one the machine has, must show whole;
    // the size it had when last taken stays whatever the terminal's size now
    // (after a command run on a shrunk terminal), shown at its top left as
    // after any shrink.
    int asked_columns = columns > 0 ? columns : pc().columns, asked_rows = rows > 0 ? rows : pc().rows;
    bool shown_before = asked_columns == pc().taken_columns && asked_rows == pc().taken_rows;
    if (!shown_before && (asked_columns > terminal_columns || asked_rows > terminal_rows)) return refuse("");
    pc().taken_columns = asked_columns;
    pc().taken_rows = asked_rows;
    pc().headless = false;
    terminal_show();
    return true;
}

const char* pc_getenv(const char* name) {
    // The pointer goes into the machine's own string and holds until the next power-on.
    if (std::strcmp(name, "VQ_VSUPP_USER") == 0 && !pc().user_mode_text.empty()) return pc().user_mode_text.c_str();
    return std::getenv(name);
}

void pc_screen_give_back() {
    // Without a terminal there is nothing to close, so a second call does no harm.
    if (pc().headless) return;
    terminal_close();
    pc().headless = true;
}

bool pc_keyboard_hold() { return !pc().test_machine && terminal_hold_keys(); }

bool pc_keyboard_read_answer() {
    if (pc().test_machine) return false;
    return terminal_read_answer([](std::uint16_t* word) {
        if (pc().keys.empty()) return false;
        *word = pc().keys.front().word;
        pc().keys.pop_front();
        return true;
    });
}

void pc_screen_show() {
    if (!pc().headless) terminal_show();
}

void pc_keyboard_interrupt() {
    if (!pc().powered || pc().headless) return;
    terminal_busy();
    // Often enough for a break key to feel immediate, seldom enough that a
    // long search polling every line does not pay a system call each time.
    static std::chrono::steady_clock::time_point last;
    auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(10)) return;
    last = now;
    terminal_wait_input(0);
}

// Without a terminal this is a plain wait.
void pc_screen_pause(unsigned milliseconds) { terminal_pause(static_cast<int>(milliseconds)); }

// For the terminal: what it shows.
PcScreenView pc_screen_view() {
    Machine& m = pc();
    PcScreenView v;
    // Points straight into the machine's memory, so cells a program wrote through pc_flat_pointer
    // show without any call.
    v.cells = &m.memory[m.segment * 16u];
    v.columns = m.columns;
    v.rows = m.rows;
    v.cursor_column = m.cursor_column;
    v.cursor_row = m.cursor_row;
    v.cursor_start = m.cursor_start;
    v.cursor_end = m.cursor_end;
    // Counts the cells up to the end of memory, not those of one screen, as a bound for reading
    // from cells.
    v.cell_count = static_cast<long>(pc_memory_size - m.segment * 16u) / 2;
    v.cell_height = m.font_rows ? m.font_height : (m.adapter == PcAdapter::mono ? 14 : 8);
    return v;
}

namespace {

// Row counts the VGA font rules give a 40- or 80-column mode: scan lines,
// font height.
struct FontRows {
    int rows, scan_lines, font_height;
};
// Each row count is scan lines divided by font height, rounded down, as in load_font: 350 / 16 =
// 21 and 200 / 16 = 12.
constexpr FontRows font_rows_table[] = {{12, 200, 16}, {14, 200, 14}, {21, 350, 16}, {25, 400, 16},
                                        {28, 400, 14}, {43, 350, 8},  {50, 400, 8}};

// A screen-sized mode: the BIOS names columns and the last row in a byte,
// and the text memory from B0000h holds 64 KB, the colour one from B8000h
// 32 KB.
constexpr int max_bios_columns = 255;
constexpr int max_bios_rows = 254;
constexpr long text_memory_cells = 0x10000 / 2;
constexpr long colour_text_bytes = 0x8000;

// VQ_VSUPP_USER: mode, columns, rows, segment, each a C integer, the first
// three followed by a comma.
bool parse_user_mode(const char* text, PcUserMode* user) {
    if (!text) return false;
    long v[4];
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        // Base 0 takes decimal, 0x and octal forms. A missing number reads as 0, and text after
        // the fourth is ignored.
        v[i] = std::strtol(p, &end, 0);
        if (i < 3) {
            if (*end != ',') return false;
            ++end;
        }
        p = end;
    }
    // The result is written only after all four parts are read, so a failure leaves *user as it
    // was.
    user->mode = static_cast<int>(v[0]);
    user->columns = static_cast<int>(v[1]);
    user->rows = static_cast<int>(v[2]);
    user->segment = static_cast<std::uint16_t>(v[3]);
    return true;
}

}  // namespace

bool pc_user_mode_fits(const PcUserMode& user) {
    // The limit of 255 also keeps the product below small, at most 65025 cells.
    if (user.columns <= 0 || user.rows <= 0 || user.columns > 255 || user.rows > 255) return false;
    std::uint32_t start = user.segment * 16u;
    // One past the last byte: 132x60 at segment B800h takes 15840 bytes and ends at BBDE0h.
    std::uint32_t end = start + 2u * static_cast<std::uint32_t>(user.columns * user.rows);
    // The end may equal C0000h, where the video ROM begins.
    return start >= 0xB0000 && end <= 0xC0000;
}

std::string pc_user_mode_text(const PcUserMode& user) {
    char text[64];
    // Must stay in the form parse_user_mode reads: three commas, with 0x before the hexadecimal
    // parts.
    std::snprintf(text, sizeof text, "0x%X,%d,%d,0x%X", static_cast<unsigned>(user.mode), user.columns, user.rows,
                  static_cast<unsigned>(user.segment));
    return text;
}

bool pc_machine_for_terminal(int columns, int rows, const char* adapter_name, const char* user_text,
                             PcMachineChoice* choice, std::string* why) {
    PcUserMode user;
    // A text that is malformed or does not fit counts as none, and zero columns mark that from
    // here on.
    if (!parse_user_mode(user_text, &user) || !pc_user_mode_fits(user)) user = PcUserMode{};
    PcAdapter adapter = PcAdapter::user;
    if (adapter_name) {
        if (!pc_adapter_by_name(adapter_name, &adapter)) {
            *why = unknown_adapter(adapter_name);
            return false;
        }
        if (adapter == PcAdapter::user && !user.columns) {
            *why = "ZJ_PC_ADAPTER=user needs a mode in VQ_VSUPP_USER (mode,columns,rows,segment)";
            return false;
        }
    } else if (!user.columns) {
        // No card asked for: the screen is the terminal's own. Rows and
        // columns a BIOS cannot name, or beyond the text memory, are cut;
        // the front end refuses such a screen anyway.
        user.mode = pc_terminal_mode_number;
        user.columns = std::min(columns, max_bios_columns);
        // The memory limit depends on the width: 200 columns leave 32768 / 200 = 163 rows.
        user.rows = std::min({rows, max_bios_rows, static_cast<int>(text_memory_cells / user.columns)});
        // 80x25 needs 4000 bytes and stays at B800h; 200x100 needs 40000, more than 32 KB, and so
        // starts at B000h.
        user.segment = 2L * user.columns * user.rows <= colour_text_bytes ? 0xB800 : 0xB000;
        *choice = {PcAdapter::user, user.mode, user, user.columns, user.rows, 0, 0, true};
        return true;
    }

    std::vector<PcMachineChoice> all;
    for (const PcModeInfo& m : modes_of(adapter, user)) {
        // Modes 0 and 2 have the same sizes as 1 and 3, so leaving them out loses no screen size.
        if (m.graphics || m.mode == 0 || m.mode == 2) continue;  // colour off
        if (m.font_rows && is_vga_family(adapter)) {
            for (const FontRows& f : font_rows_table)
                all.push_back({adapter, m.mode, user, m.columns, f.rows, f.scan_lines, f.font_height, false});
        } else if (m.font_rows && adapter == PcAdapter::ega) {
            // Zero scan lines mean that a plain mode set is enough: 350 lines with font 14 already
            // give 25 rows. The 43-row form needs the 8-line font loaded afterwards.
            all.push_back({adapter, m.mode, user, m.columns, 25, 0, 0, false});
            all.push_back({adapter, m.mode, user, m.columns, 43, 350, 8, false});
        } else {
            all.push_back({adapter, m.mode, user, m.columns, m.rows, 0, 0, false});
        }
    }
    // Takes the mode with the most cells that fits both ways; on a tie the earlier one stays. A
    // vga in a 100x30 terminal gets 80x28, because 43 and 50 rows are too high. best points into
    // all, so the list must not change during the search.
    const PcMachineChoice* best = nullptr;
    for (const PcMachineChoice& c : all)
        if (c.columns <= columns && c.rows <= rows && (!best || c.columns * c.rows > best->columns * best->rows))
            best = &c;
    // Happens when the terminal is smaller than each mode in the list, for instance below 80
    // columns with the mono adapter.
    if (!best) {
        *why = std::string("no text mode of the ") + pc_adapter_name(adapter) + " adapter fits in " +
               std::to_string(columns) + "x" + std::to_string(rows);
        return false;
    }
    *choice = *best;
    return true;
}

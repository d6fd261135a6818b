// Adapter detection and text-mode switching through the BIOS video services,
// the video ROM and the adapters' ports.
#include "host/dos/text_modes.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/pc.h"

namespace {

// Lookups take the first row that fits, so the order matters.
constexpr TextMode initial_table[] = {
    {0x00, 40, 25, 0, 0xB800, 0x7FFE},  {0x01, 40, 25, 1, 0xB800, 0x7FFE},
    {0x02, 80, 25, 0, 0xB800, 0x7FFE},  {0x03, 80, 25, 1, 0xB800, 0x7FFE},
    {0x07, 80, 25, 0, 0xB000, 0x7FFF},  {0x07, 80, 25, 1, 0xB000, 0x7FFF},
    {0x14, 132, 25, 1, 0xB800, 0x10},   {0x21, 132, 60, 1, 0xB800, 0x20},
    {0x22, 132, 44, 1, 0xB800, 0x20},   {0x23, 132, 25, 1, 0xB800, 0x20},
    {0x24, 132, 28, 1, 0xB800, 0x20},   {0x18, 132, 44, 1, 0xB000, 0x20},
    {0x19, 132, 25, 1, 0xB000, 0x20},   {0x1A, 132, 28, 1, 0xB000, 0x20},
    {0x26, 80, 60, 1, 0xB800, 0x20},    {0x2A, 100, 40, 1, 0xB800, 0x20},
    {0x21, 132, 44, 1, 0xB800, 0x40},   {0x51, 80, 30, 1, 0xB800, 0x40},
    {0x54, 132, 43, 1, 0xB800, 0x40},   {0x55, 132, 25, 1, 0xB800, 0x40},
    {0x40, 80, 43, 1, 0xB800, 0x80},    {0x41, 132, 25, 1, 0xB800, 0x80},
    {0x42, 132, 43, 1, 0xB800, 0x80},   {0x43, 80, 60, 1, 0xB800, 0x80},
    {0x44, 100, 60, 1, 0xB800, 0x80},   {0x4D, 120, 25, 1, 0xB800, 0x80},
    {0x4E, 120, 43, 1, 0xB800, 0x80},   {0x4F, 132, 25, 1, 0xB800, 0x80},
    {0x22, 132, 44, 1, 0xB800, 0x100},  {0x23, 132, 25, 1, 0xB800, 0x100},
    {0x24, 132, 28, 1, 0xB800, 0x100},  {0x08, 132, 25, 1, 0xB800, 0x200},
    {0x23, 132, 25, 1, 0xB800, 0x400},  {0x33, 132, 44, 1, 0xB800, 0x400},
    {0x58, 80, 33, 1, 0xB800, 0x400},   {0x50, 80, 30, 1, 0xB800, 0x800},
    {0x51, 80, 43, 1, 0xB800, 0x800},   {0x52, 80, 60, 1, 0xB800, 0x800},
    {0x57, 132, 25, 1, 0xB800, 0x800},  {0x58, 132, 30, 1, 0xB800, 0x800},
    {0x59, 132, 43, 1, 0xB800, 0x800},  {0x5A, 132, 60, 1, 0xB800, 0x800},
    {0x53, 132, 25, 1, 0xB800, 0x800},  {0x54, 132, 30, 1, 0xB800, 0x800},
    {0x55, 132, 43, 1, 0xB800, 0x800},  {0x56, 132, 60, 1, 0xB800, 0x800},
    {0x50, 132, 25, 1, 0xB800, 0x1000}, {0x51, 132, 43, 1, 0xB800, 0x1000},
};
// The 48 built-in rows leave 12 of the table's 60 places for modes added at run time.
constexpr std::int32_t initial_count = sizeof initial_table / sizeof initial_table[0];

// Where the text video memory lies; a user's mode must keep within it.
constexpr std::uint32_t text_memory_start = 0xB0000;
constexpr std::uint32_t text_memory_end = 0xC0000;
// Rows the BIOS cursor position can name (DH is a byte).
constexpr long max_user_rows = 254;

// Registers the caller does not name go in as zero, and the answer comes back in the returned
// copy.
PcRegs int10(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    PcRegs r{};
    r.x.ax = ax;
    r.x.bx = bx;
    r.x.cx = cx;
    r.x.dx = dx;
    pc_int86(0x10, &r, &r);
    return r;
}

// 0xC0000 is where the video ROM is mapped. A null mapping counts as no match.
bool rom_text(std::uint32_t offset, const char* text) {
    const unsigned char* rom = pc_flat_pointer(0xC0000 + offset);
    return rom && std::memcmp(rom, text, std::strlen(text)) == 0;
}

// A row may serve many classes, but adapter_class is one bit: mask 0x7FFE serves every class
// except ADAPTER_MONO.
bool serves(const TextMode& m) { return (m.adapter_mask & adapter_class) != 0; }

// Row counts reached by loading another font into a 25-row mode. Keep them in step with the rules
// in console_vga_set_rows.
bool is_font_row_count(std::int32_t rows) {
    return rows == 12 || rows == 14 || rows == 21 || rows == 28 || rows == 43 || rows == 50;
}

}  // namespace

namespace {
constexpr std::array<TextMode, text_mode_capacity> filled_table() {
    std::array<TextMode, text_mode_capacity> t{};
    for (std::int32_t i = 0; i < initial_count; ++i) t[i] = initial_table[i];
    return t;
}
}  // namespace

std::array<TextMode, text_mode_capacity> text_mode_table = filled_table();
std::int32_t text_mode_count = initial_count;
// Detection returns its finding without storing it here, so lookups filter for CGA until a caller
// assigns the result.
std::uint16_t adapter_class = ADAPTER_CGA;

// Rows past the count keep their old contents, but lookups stop at text_mode_count and no longer
// see them.
void console_reset_text_modes() {
    for (std::int32_t i = 0; i < initial_count; ++i) text_mode_table[i] = initial_table[i];
    text_mode_count = initial_count;
}

std::int32_t console_bios_video_mode() { return int10(0x0F00).h.al; }

// The mask keeps AH at zero, which selects the mode-set service.
void console_bios_set_mode(std::int32_t mode) { int10(static_cast<std::uint16_t>(mode & 0xFF)); }

// A full table drops the mode silently. New rows go last, so a built-in row that also fits wins: a
// user's colour 80x25 still resolves to mode 3.
void console_add_text_mode(std::int32_t mode, std::int32_t columns, std::int32_t rows, std::int32_t colour,
                           std::uint16_t segment, std::uint16_t adapter_mask) {
    if (text_mode_count >= text_mode_capacity) return;
    text_mode_table[text_mode_count++] = {mode, columns, rows, colour, segment, adapter_mask};
}

// VQ_VSUPP_USER := mode "," columns "," rows "," segment
// (each a C integer: decimal, 0x hexadecimal or 0 octal)
std::int32_t console_user_text_mode() {
    const char* text = pc_getenv("VQ_VSUPP_USER");
    if (!text) return 0;
    long value[4];
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        // Base 0 accepts all three notations: "0x54,132,43,0xB800" gives 84, 132, 43 and 47104.
        // Text after the fourth number is not looked at.
        value[i] = std::strtol(p, &end, 0);
        if (i < 3) {
            if (*end != ',') return 0;
            ++end;
        }
        p = end;
    }
    long columns = value[1], rows = value[2];
    std::uint16_t segment = static_cast<std::uint16_t>(value[3]);
    // A screen that would reach outside the text video memory would have
    // the console write over other memory: such a mode is not taken.
    if (columns <= 0 || rows <= 0 || columns > 255 || rows > max_user_rows) return 0;
    std::uint32_t start = static_cast<std::uint32_t>(segment) * 16;
    // Two bytes per cell: 132x43 at 0xB800 takes 11352 bytes from 0xB8000 and ends at 0xBAC58, so
    // it is accepted.
    if (start < text_memory_start || start + 2 * static_cast<std::uint32_t>(columns * rows) > text_memory_end)
        return 0;
    console_add_text_mode(static_cast<std::int32_t>(value[0]), static_cast<std::int32_t>(columns),
                          static_cast<std::int32_t>(rows), 1, segment, ADAPTER_USER);
    return 1;
}

// One 16-bit write sends the low byte to the index port and the high byte to the data port after
// it.
void console_write_indexed_port(std::uint16_t port, std::uint8_t index, std::uint8_t value) {
    pc_outpw(port, static_cast<std::uint16_t>(value << 8 | index));
}

std::uint8_t console_read_indexed_port(std::uint16_t port, std::uint8_t index) {
    pc_outp(port, index);
    return pc_inp(static_cast<std::uint16_t>(port + 1));
}

// The bits must read back both as ones and as zeros, since a missing register may return a
// constant. The whole register is overwritten meanwhile, so the old value is put back on either
// outcome.
std::int32_t console_indexed_bits_writable(std::uint16_t port, std::uint8_t index, std::uint8_t bits) {
    std::uint8_t old = console_read_indexed_port(port, index);
    std::int32_t result = 1;
    console_write_indexed_port(port, index, bits);
    if ((console_read_indexed_port(port, index) & bits) != bits) {
        result = 0;
    } else {
        console_write_indexed_port(port, index, 0);
        if ((console_read_indexed_port(port, index) & bits) != 0) result = 0;
    }
    console_write_indexed_port(port, index, old);
    return result;
}

// The order matters: the user's mode overrides the hardware, then the probes go from EGA to VGA to
// particular VGA families, with plain VGA as the last resort. A valid user mode also adds a table
// row on each call. ADAPTER_VGA132 is never returned.
std::uint16_t console_detect_adapter() {
    if (console_user_text_mode()) return ADAPTER_USER;

    // A BIOS without this service leaves BL at 10h, which fails the FCh test and so ends as CGA.
    PcRegs r = int10(0x1200, 0x0010);
    if ((r.h.bl & 0xFC) != 0 || r.h.cl != 9) return ADAPTER_CGA;

    // A BIOS that knows this VGA service echoes 1Ah in AL.
    if (int10(0x1A00).h.al != 0x1A) return ADAPTER_EGA;
    if (int10(0x10F1).h.al == 0x10) return ADAPTER_TSENG;
    if (rom_text(0x7D, "VGA=")) return ADAPTER_PARADISE;
    if (int10(0x6F00).x.bx == 0x5637) return ADAPTER_VIDEO7;
    if (rom_text(0x25, "AHEAD")) return ADAPTER_AHEAD;
    if (rom_text(0x31, "761295520")) {
        if (rom_text(0x40, "31") && int10(0x5555).x.ax == 0xAAAA) return ADAPTER_ATI31;
        if (rom_text(0x40, "32")) return ADAPTER_ATI32;
    }

    // Trident: bit 1 of sequencer register 0Eh reads back inverted.
    pc_outp(0x3C4, 0x0E);
    (void)pc_inp(0x3C5);
    // After 00h is written, a Trident reads back 2 in the low four bits.
    pc_outp(0x3C5, 0x00);
    std::uint8_t c = pc_inp(0x3C5);
    pc_outp(0x3C5, 0x02);
    if ((c & 0x0F) == 0x02) return ADAPTER_TRIDENT;

    if (console_indexed_bits_writable(0x3DE, 0x11, 0xFF)) return ADAPTER_OAK;
    return ADAPTER_VGA;
}

// Only the CGA fallback is refined: mode 7 is monochrome text, but an EGA or VGA in that mode
// keeps its class.
std::uint16_t console_adapter_class() {
    std::uint16_t found = console_detect_adapter();
    if (found == ADAPTER_CGA && console_bios_video_mode() == 7) found = ADAPTER_MONO;
    return found;
}

// Returns a table index, not a mode number. The class filter is essential because families reuse
// numbers: 0x51 is 80x30 on Paradise but 80x43 on Trident.
std::int32_t console_mode_by_number(std::int32_t mode) {
    for (std::int32_t i = 0; i < text_mode_count; ++i)
        if (serves(text_mode_table[i]) && text_mode_table[i].mode_number == mode) return i;
    return -1;
}

// Where several modes fit, the first wins: 132x25 on Trident gives 0x57, not 0x53.
std::int32_t console_mode_by_size(std::int32_t columns, std::int32_t rows, std::int32_t colour) {
    for (std::int32_t i = 0; i < text_mode_count; ++i) {
        const TextMode& m = text_mode_table[i];
        if (serves(m) && m.columns == columns && m.rows == rows && m.colour == colour) return i;
    }
    return -1;
}

std::int32_t console_current_mode_size(std::int32_t* columns, std::int32_t* rows, std::int32_t* colour) {
    std::int32_t row = console_mode_by_number(console_bios_video_mode());
    if (row < 0) return 0;
    *columns = text_mode_table[row].columns;
    *colour = text_mode_table[row].colour;
    // From EGA up, a loaded font changes the row count without changing the mode, so the BIOS is
    // asked. It reports the last row: 49 means 50 rows.
    if (adapter_class & 0x7FFC) *rows = int10(0x1130, 0x0000).h.dl + 1;
    else *rows = text_mode_table[row].rows;
    return 1;
}

std::uint32_t console_video_memory() {
    std::int32_t row = console_mode_by_number(console_bios_video_mode());
    if (row < 0) return 0;
    return static_cast<std::uint32_t>(text_mode_table[row].segment) * 16;
}

// The mode set comes first because it reloads the default font. On 350 scan lines the 8x8 font
// gives 43 rows and the 8x14 font 25.
void console_ega_set_rows(std::int32_t mode, std::int32_t rows) {
    console_bios_set_mode(mode);
    int10(rows == 43 ? 0x1112 : 0x1111, 0x0000);
    int10(0x0100, 0, 0x0607);
}

// Rows are scan lines divided by font height, where scan_lines 0, 1 and 2 mean 200, 350 and 400.
// For 28 rows that is 400 / 14, for 43 it is 350 / 8.
std::int32_t console_vga_set_rows(std::int32_t mode, std::int32_t rows) {
    struct FontRule {
        std::int32_t rows;
        std::uint8_t scan_lines, font;
    };
    static constexpr FontRule rules[] = {{12, 0, 0x14}, {14, 0, 0x11}, {21, 1, 0x14}, {25, 2, 0x14},
                                         {28, 2, 0x11}, {43, 1, 0x12}, {50, 2, 0x12}};
    const FontRule* rule = nullptr;
    for (const FontRule& f : rules)
        if (f.rows == rows) rule = &f;
    // Rows outside the font rules (a vendor or user mode) keep the mode's
    // own font: 400 scan lines and the 8x16 font would force 25 rows.
    if (!rule) {
        int10(0x0500);
        console_bios_set_mode(mode);
        return 1;
    }
    int10(0x0500);
    // The scan-line choice takes effect at the next mode set, so it must precede it. A refusal
    // returns 0 with the mode unchanged.
    if (int10(static_cast<std::uint16_t>(0x1200 | rule->scan_lines), 0x0030).h.al != 0x12) return 0;
    console_bios_set_mode(mode);
    // The adapter needs a moment after the mode set before the font load.
    volatile int i = 1;
    while (i <= 10000) i = i + 1;
    int10(static_cast<std::uint16_t>(0x1100 | rule->font), 0x0000);
    return 1;
}

// lookup finds the base mode while rows keeps the request: 80x50 on VGA is looked up as 80x25,
// gives mode 3, and the 8x8 font then makes 50 rows.
std::int32_t console_set_text_mode(std::int32_t columns, std::int32_t rows, std::int32_t colour) {
    std::int32_t lookup = rows;
    bool narrow = columns == 40 || columns == 80;
    if (adapter_class == ADAPTER_EGA && narrow && rows == 43) lookup = 25;
    // This also bypasses vendor rows: 80x43 on Trident becomes mode 3 with a font, while 132x43 is
    // not narrow and uses mode 0x59.
    if ((adapter_class & 0x7FF8) && narrow && is_font_row_count(rows)) lookup = 25;
    if (adapter_class == ADAPTER_VGA132 && columns == 132 && is_font_row_count(rows)) lookup = 25;
    std::int32_t row = console_mode_by_size(columns, lookup, colour);
    if (row < 0) return 0;
    std::int32_t m = text_mode_table[row].mode_number;
    switch (adapter_class) {
    case ADAPTER_MONO: return 1;
    case ADAPTER_CGA: console_bios_set_mode(m); return 1;
    case ADAPTER_EGA: console_ega_set_rows(m, rows); return 1;
    case ADAPTER_VGA:
    case ADAPTER_VGA132: return console_vga_set_rows(m, rows);
    default:
        // Modes above 3 bring their own row count, so no font is loaded over them.
        if (m > 3) {
            console_bios_set_mode(m);
            return 1;
        }
        return console_vga_set_rows(m, rows);
    }
}

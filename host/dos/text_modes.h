// Text modes of the PC display adapters: which adapter family is present,
// the modes each offers, the size of the current mode and switching to a
// mode of a requested size.
#pragma once

#include <array>
#include <cstdint>

struct TextMode {
    std::int32_t mode_number;  // BIOS video mode
    std::int32_t columns;
    std::int32_t rows;
    std::int32_t colour;  // 1 colour, 0 colour off
    std::uint16_t segment;  // real-mode segment of the text buffer
    std::uint16_t adapter_mask;  // the adapter classes that offer the mode
};

inline constexpr std::int32_t text_mode_capacity = 60;
extern std::array<TextMode, text_mode_capacity> text_mode_table;
extern std::int32_t text_mode_count;

// Adapter classes; adapter_class holds exactly one.
enum : std::uint16_t {
    ADAPTER_MONO = 0x1,
    ADAPTER_CGA = 0x2,
    ADAPTER_EGA = 0x4,
    ADAPTER_VGA = 0x8,
    ADAPTER_VGA132 = 0x10,
    ADAPTER_TSENG = 0x20,
    ADAPTER_PARADISE = 0x40,
    ADAPTER_VIDEO7 = 0x80,
    ADAPTER_AHEAD = 0x100,
    ADAPTER_ATI31 = 0x200,
    ADAPTER_ATI32 = 0x400,
    ADAPTER_TRIDENT = 0x800,
    ADAPTER_OAK = 0x1000,
    ADAPTER_USER = 0x4000,
};
extern std::uint16_t adapter_class;

// The table as it is at start (the user's modes forgotten).
void console_reset_text_modes();

std::int32_t console_bios_video_mode();
void console_bios_set_mode(std::int32_t mode);
void console_add_text_mode(std::int32_t mode, std::int32_t columns, std::int32_t rows, std::int32_t colour,
                           std::uint16_t segment, std::uint16_t adapter_mask);
std::int32_t console_user_text_mode();
void console_write_indexed_port(std::uint16_t port, std::uint8_t index, std::uint8_t value);
std::uint8_t console_read_indexed_port(std::uint16_t port, std::uint8_t index);
std::int32_t console_indexed_bits_writable(std::uint16_t port, std::uint8_t index, std::uint8_t bits);
std::uint16_t console_detect_adapter();
std::uint16_t console_adapter_class();
std::int32_t console_mode_by_number(std::int32_t mode);
std::int32_t console_mode_by_size(std::int32_t columns, std::int32_t rows, std::int32_t colour);
std::int32_t console_current_mode_size(std::int32_t* columns, std::int32_t* rows, std::int32_t* colour);
// Flat address of the current mode's text buffer; 0 when the mode is not in
// the table.
std::uint32_t console_video_memory();
void console_ega_set_rows(std::int32_t mode, std::int32_t rows);
std::int32_t console_vga_set_rows(std::int32_t mode, std::int32_t rows);
std::int32_t console_set_text_mode(std::int32_t columns, std::int32_t rows, std::int32_t colour);

// Commands on a range of target memory (an address and a length) that a line
// gives: writing a typed byte string, copying to a file or the memory
// clipboard, pasting from one, editing with an outside program and zeroing.
// Every byte goes through mem_read_byte / mem_write_byte of the global
// section list; each command ends with a message on the message line and
// leaves the bytes already written written.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "foundation/number.h"

struct stat;

// The largest range that copy, external edit and zero take, the largest
// paste from a file, and so the largest clipboard.
inline constexpr Number byte_range_limit = 0x400000;
// The longest answers of the prompts.
inline constexpr int file_name_max = 100;
inline constexpr int byte_string_text_max = 100;
inline constexpr int edit_command_max = 200;

// Empty until the first copy to a blank file name; held stays set even for a
// copy of no bytes, so that a paste can tell that from no copy at all.
struct MemoryClipboard {
    bool held = false;
    std::vector<unsigned char> bytes;
};
extern MemoryClipboard memory_clipboard;
void free_memory_clipboard();

// Asks for a byte string and writes at most most_bytes of it (and a 0 byte
// after it with zero_terminate, cut first when there is no room).
int write_bytes_command(Number address, Number most_bytes, int zero_terminate);
int copy_bytes_command(Number address, Number length);
int paste_bytes_command(Number address, Number length);
int external_edit_command(Number address, Number length);
int zero_bytes_command(Number address, Number length);

// "<verb> 0x%08x bytes ..." on the message line, flushed; the update only
// when the wall-clock second changed since the last one.
void progress_start(const char* verb);
void progress_update(const char* verb, std::uint32_t count);
// The wall clock of the progress messages (C library time); tests set
// their own.
extern std::time_t (*progress_clock)();

// Whether an open file section holds the file that st describes, by any of
// its names: a copy or a print must not write into it.
bool held_by_file_section(const struct stat& st);

// E, Z, DEL, Delete and Insert on the range, as every line that shows bytes
// takes them; 1 when the key was one of them.
int byte_range_key(std::int32_t code, Number address, Number length);

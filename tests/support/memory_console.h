// An in-memory console for tests: a grid of cells, an output position, an
// attribute, a cursor type, a key queue fed by the test and a break flag,
// behind the ordinary console operations. Link zj_memory_console instead of
// a host.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace memory_console {

// Forgets everything: closed, a blank screen of this size, no keys, no break.
void reset(std::int32_t columns = 80, std::int32_t rows = 25);

// The next console_open fails (as when the screen cannot be saved).
void fail_next_open();

void push_key(std::int32_t code);
void push_keys(std::initializer_list<std::int32_t> codes);
// Each byte of text as a key.
void push_text(const char* text);
std::int32_t pending_keys();
// console_read_key with an empty queue gives this code (Esc unless set), so a
// test that runs out of keys backs out of prompts instead of hanging.
void set_key_when_empty(std::int32_t code);
// console_read_key with an empty queue asks this instead, when set (null:
// the fixed key above), so a caller can answer what the screen asks.
void set_empty_key_source(std::int32_t (*source)());
// Keys asked for while the queue was empty.
std::int32_t empty_reads();
// Called with each queued key just before console_read_key returns it, so a
// test can look at the screen as it was when the key came (null: none).
void set_key_hook(void (*hook)(std::int32_t code));

// Sets the break flag as the break signal would.
void press_break();
// Every that many polls of console_break_pressed, one reports a break, as a
// user would press Ctrl-Break on a scan that runs too long (0: never).
void break_every(std::int32_t polls);

// The characters of a row (every column, trailing blanks included).
std::string row_text(std::int32_t row);
// A row without its trailing blanks.
std::string row_trimmed(std::int32_t row);
unsigned char char_at(std::int32_t column, std::int32_t row);
std::int32_t attribute_at(std::int32_t column, std::int32_t row);

std::int32_t output_column();
std::int32_t output_row();
std::int32_t attribute();
std::int32_t cursor_type();
bool is_open();
std::int32_t beeps();
std::int32_t flushes();

}  // namespace memory_console

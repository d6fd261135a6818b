// Expressions and byte strings given as text (prompt answers, command-line
// values, the expr and valid texts of fields), each read by a fresh Parser
// whose messages are collected privately.
#pragma once

#include <cstdint>
#include <sstream>

#include "foundation/number.h"

class Defn;

// 1 with the value in result when the whole text is one expression; 0
// otherwise, and the collected messages are shown when show_errors is set.
// dot, def and base are what '.', the def's field names and their base
// address stand for (dot and def may be null).
int evaluate_text(const char* text, int show_errors, Number* result, Number* dot, Defn* def,
                  Number base);

// 1 when the whole text is one byte string that fits the buffer; length
// holds the capacity on entry and the number of bytes on success.
int parse_bytes_text(const char* text, int show_errors, unsigned char* buffer,
                     std::uint32_t* length);

// Shows the collected messages on the message line, through the writer the
// browser installs (nothing is shown before it does).
void show_error_text(std::ostringstream& messages);
extern void (*error_text_writer)(const char* text);

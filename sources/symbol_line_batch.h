// Lines of a symbol file gathered into batches, so that several threads
// can take their share of one batch while the file is read by one.
#pragma once

#include "sources/symbol_lines.h"

#include <cstddef>
#include <memory>

// A batch ends at the first line that brings it to this many characters,
// or at this many lines.
inline constexpr std::size_t SYMBOL_BATCH_BYTES = 1 << 20;
inline constexpr std::size_t SYMBOL_BATCH_LINES = 1 << 15;

// One line as SymbolLineReader gave it.
struct SymbolLine {
    const char* text;
    std::size_t size;
    bool cut;
    const char* tail;
};

class SymbolLineBatch {
public:
    SymbolLineBatch();

    // Whether the memory for a batch could be had.
    bool ready() const { return text && lines; }
    // Replaces the batch by the next lines of reader; false when there are
    // none left.
    bool fill(SymbolLineReader& reader);

    std::size_t size() const { return count; }
    const SymbolLine& operator[](std::size_t i) const { return lines[i]; }

private:
    // Every kept character of a line, its NUL, its tail and the tail's NUL.
    static constexpr std::size_t line_room = SYMBOL_LINE_MAX + SYMBOL_LINE_TAIL + 2;
    static constexpr std::size_t text_room = SYMBOL_BATCH_BYTES + line_room;

    std::unique_ptr<char[]> text;
    std::unique_ptr<SymbolLine[]> lines;
    std::size_t count = 0;
};

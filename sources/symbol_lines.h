// The lines of a symbol file, read in blocks through one buffer of fixed
// size, so that memory stays bounded whatever the file holds.
#pragma once

#include <cstddef>
#include <cstdio>

// A line longer than this keeps only its first SYMBOL_LINE_MAX characters
// and its last SYMBOL_LINE_TAIL; the rest is read past without being kept.
// Real listings (demangled C++ names of some thousand characters) fit.
inline constexpr std::size_t SYMBOL_LINE_MAX = 1 << 16;
inline constexpr std::size_t SYMBOL_LINE_TAIL = 256;
// The file is read this many bytes at a time.
inline constexpr std::size_t SYMBOL_READ_BLOCK = 1 << 18;

class SymbolLineReader {
public:
    explicit SymbolLineReader(std::FILE* f);
    ~SymbolLineReader();
    SymbolLineReader(const SymbolLineReader&) = delete;
    SymbolLineReader& operator=(const SymbolLineReader&) = delete;

    // The next line without its line end (LF or CR LF). False at the end of
    // the file, on a read error and when the buffer could not be had (see
    // failed).
    bool next();
    bool failed() const;

    // The line, or its first SYMBOL_LINE_MAX characters when cut.
    const char* text() const { return line; }
    std::size_t size() const { return length; }
    // Whether the line was longer than SYMBOL_LINE_MAX; tail then holds its
    // last characters (at most SYMBOL_LINE_TAIL).
    bool cut() const { return was_cut; }
    const char* tail() const { return tail_text; }

private:
    bool fill();
    void skip_rest();
    void keep_in_tail(const char* text, std::size_t n);
    void finish_tail();
    bool end_cut_line();

    std::FILE* f;
    char* buf;
    // Unread bytes are buf[start..end); buf[0..SYMBOL_LINE_MAX] holds the
    // head of a cut line while the rest of it is read past.
    std::size_t start = 0, end = 0;
    bool at_end = false;
    char* line = nullptr;
    std::size_t length = 0;
    bool was_cut = false;
    char tail_text[SYMBOL_LINE_TAIL + 2] = "";
    std::size_t tail_length = 0;
};

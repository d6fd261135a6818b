/*
 * Splits a file into lines inside one reused buffer. next() looks for a line end among the unread
 * bytes and calls fill() for more when there is none. A line too long for its head goes through
 * keep_in_tail(), with skip_rest() reading on if its end is not yet buffered, and end_cut_line()
 * completes it. The text returned lies in the buffer, so it holds only until the following next().
 */
#include "sources/symbol_lines.h"

#include "foundation/polling.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The head of a cut line, its NUL, then room for one block.
constexpr std::size_t buffer_size = SYMBOL_LINE_MAX + 1 + SYMBOL_READ_BLOCK;

}  // namespace

SymbolLineReader::SymbolLineReader(std::FILE* f_) : f(f_), buf(new (std::nothrow) char[buffer_size + 1]) {}

SymbolLineReader::~SymbolLineReader() { delete[] buf; }

bool SymbolLineReader::failed() const { return !buf || std::ferror(f) != 0; }

bool SymbolLineReader::fill()
{
    if (start > 0) {
        std::memmove(buf, buf + start, end - start);
        end -= start;
        start = 0;
    }
    // At most SYMBOL_LINE_MAX bytes are unread here, so after the slide a whole block fits and a
    // count of 0 means end of file or an error, not a full buffer.
    const std::size_t n = std::fread(buf + end, 1, buffer_size - end, f);
    end += n;
    if (n == 0)
        at_end = true;
    return n > 0;
}

// Keeps one character more than the tail, as a CR before the line end may
// still have to go.
void SymbolLineReader::keep_in_tail(const char* text, std::size_t n)
{
    constexpr std::size_t room = SYMBOL_LINE_TAIL + 1;
    if (n >= room) {
        std::memcpy(tail_text, text + n - room, room);
        tail_length = room;
    } else {
        // With 200 characters held and 100 new ones, room is 257, so the last 157 old ones stay
        // and the first 43 go.
        const std::size_t keep = std::min(tail_length, room - n);
        std::memmove(tail_text, tail_text + tail_length - keep, keep);
        std::memcpy(tail_text + keep, text, n);
        tail_length = keep + n;
    }
}

void SymbolLineReader::finish_tail()
{
    if (tail_length > 0 && tail_text[tail_length - 1] == '\r')
        --tail_length;
    // Without a CR to drop, the spare character is the oldest one, so it goes from the front.
    if (tail_length > SYMBOL_LINE_TAIL) {
        std::memmove(tail_text, tail_text + 1, SYMBOL_LINE_TAIL);
        tail_length = SYMBOL_LINE_TAIL;
    }
    tail_text[tail_length] = '\0';
}

// Reads past the rest of a line whose head is in buf[0..SYMBOL_LINE_MAX),
// keeping its last characters.
void SymbolLineReader::skip_rest()
{
    keep_in_tail(buf + start + SYMBOL_LINE_MAX, end - start - SYMBOL_LINE_MAX);
    // The head moves to the front before any read, as the blocks read below overwrite everything
    // after its NUL.
    std::memmove(buf, buf + start, SYMBOL_LINE_MAX);
    char* const block = buf + SYMBOL_LINE_MAX + 1;
    start = end = SYMBOL_LINE_MAX + 1;
    while (!at_end) {
        const std::size_t n = std::fread(block, 1, SYMBOL_READ_BLOCK, f);
        if (n == 0) {
            at_end = true;
            break;
        }
        if (const auto* nl = static_cast<const char*>(std::memchr(block, '\n', n))) {
            keep_in_tail(block, std::size_t(nl - block));
            start = SYMBOL_LINE_MAX + 1 + std::size_t(nl - block) + 1;
            end = SYMBOL_LINE_MAX + 1 + n;
            break;
        }
        keep_in_tail(block, n);
    }
}

bool SymbolLineReader::end_cut_line()
{
    finish_tail();
    length = SYMBOL_LINE_MAX;
    line[length] = '\0';
    // Only a CR was past the head: the line was not longer after all.
    was_cut = tail_length > 0;
    return true;
}

bool SymbolLineReader::next()
{
    loop_hook();
    if (!buf)
        return false;
    was_cut = false;
    tail_length = 0;
    tail_text[0] = '\0';
    std::size_t scanned = start;
    for (;;) {
        if (const auto* nl = static_cast<const char*>(std::memchr(buf + scanned, '\n', end - scanned))) {
            line = buf + start;
            length = std::size_t(nl - line);
            start += length + 1;
            if (length <= SYMBOL_LINE_MAX)
                break;
            // Must precede end_cut_line(), whose NUL overwrites the first character past the head.
            keep_in_tail(line + SYMBOL_LINE_MAX, length - SYMBOL_LINE_MAX);
            return end_cut_line();
        }
        if (end - start > SYMBOL_LINE_MAX) {
            skip_rest();
            line = buf;
            return end_cut_line();
        }
        if (at_end) {
            if (start == end)
                return false;
            line = buf + start;
            length = end - start;
            start = end;
            break;
        }
        // Kept relative to start because fill() moves the bytes: with start 100 and end 500, the
        // search resumes at 400 after the slide, and only new bytes are searched.
        scanned = end - start;
        fill();
        scanned = start + scanned;
    }
    if (length > 0 && line[length - 1] == '\r')
        --length;
    line[length] = '\0';
    return true;
}

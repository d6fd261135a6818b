/*
 * Copies a reader's lines into one text buffer and records pointers into it, so they stay valid
 * until the next fill although the reader reuses its own buffer.
 */
#include "sources/symbol_line_batch.h"

#include <cstring>
#include <new>

SymbolLineBatch::SymbolLineBatch()
    : text(new (std::nothrow) char[text_room]), lines(new (std::nothrow) SymbolLine[SYMBOL_BATCH_LINES])
{
}

bool SymbolLineBatch::fill(SymbolLineReader& reader)
{
    count = 0;
    std::size_t used = 0;
    // next() is tested last, so a full batch does not consume a line it cannot store.
    while (used < SYMBOL_BATCH_BYTES && count < SYMBOL_BATCH_LINES && reader.next()) {
        char* at = text.get() + used;
        std::memcpy(at, reader.text(), reader.size() + 1);
        SymbolLine& l = lines[count++];
        l = {at, reader.size(), reader.cut(), ""};
        used += reader.size() + 1;
        if (reader.cut()) {
            const std::size_t n = std::strlen(reader.tail());
            std::memcpy(text.get() + used, reader.tail(), n + 1);
            l.tail = text.get() + used;
            used += n + 1;
        }
    }
    return count > 0;
}

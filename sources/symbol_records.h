// Symbol records, each taking only the room its name needs, and the store
// they are carved from.
#pragma once

#include "foundation/number.h"

#include <cstddef>

// Names are cut to this many characters, so that every name fits the
// buffers lookups copy them into.
inline constexpr int SYMBOL_NAME_MAX = 120;

// One symbol. Its name lies in the bytes right after the record: the
// characters, the NUL and zeros up to the end of an 8-byte word, which lets
// a sort read the name a word at a time without ever reading past the
// record. A record lives only in storage of bytes_for(its name's length)
// bytes, as SymbolRecords makes. The name is only ever read and written as
// characters, which may alias any storage, and a word of it only through
// memcpy, so its alignment does not matter.
struct SymbolRecord {
    SymbolRecord(const char* name_, std::size_t length, Number address_);
    SymbolRecord(const SymbolRecord&) = delete;
    SymbolRecord& operator=(const SymbolRecord&) = delete;

    static constexpr std::size_t name_word = 8;
    static constexpr std::size_t bytes_for(std::size_t length)
    {
        const std::size_t n = sizeof(SymbolRecord) + (length / name_word + 1) * name_word;
        return (n + alignof(SymbolRecord) - 1) / alignof(SymbolRecord) * alignof(SymbolRecord);
    }

    const char* name() const { return reinterpret_cast<const char*>(this) + sizeof(SymbolRecord); }

    Number address;

private:
    char* name_bytes() { return reinterpret_cast<char*>(this) + sizeof(SymbolRecord); }
};

// Records are placed one after another in large blocks, so a million of
// them cost a few dozen allocations and little more memory than their
// names. A record stays where it is until the store is destroyed.
class SymbolRecords {
public:
    SymbolRecords() = default;
    ~SymbolRecords();
    SymbolRecords(const SymbolRecords&) = delete;
    SymbolRecords& operator=(const SymbolRecords&) = delete;

    // A new record of the first length characters of name, none of them a
    // NUL, cut to SYMBOL_NAME_MAX; null when memory runs out.
    SymbolRecord* add(const char* name, std::size_t length, Number address);
    // other's records become this store's; other is left empty.
    void adopt(SymbolRecords& other);

private:
    struct Block;
    Block* blocks = nullptr;
    char* free_at = nullptr;
    char* free_end = nullptr;
};

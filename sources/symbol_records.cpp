#include "sources/symbol_records.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <type_traits>

// A block fills one large page where the system has them: a million
// records then take a few dozen page faults, not tens of thousands.
struct SymbolRecords::Block {
    static constexpr std::size_t bytes = std::size_t(1) << 21;
    Block* next;
};

namespace {

constexpr std::size_t record_max = SymbolRecord::bytes_for(SYMBOL_NAME_MAX);
constexpr std::size_t first_record = (sizeof(void*) + alignof(SymbolRecord) - 1) / alignof(SymbolRecord) *
                                     alignof(SymbolRecord);
static_assert(first_record + record_max <= std::size_t(1) << 21);

}  // namespace

SymbolRecord::SymbolRecord(const char* name_, std::size_t length, Number address_) : address(address_)
{
    const std::size_t room = bytes_for(length) - sizeof(SymbolRecord);
    std::memcpy(name_bytes(), name_, length);
    std::memset(name_bytes() + length, 0, room - length);
}

SymbolRecords::~SymbolRecords()
{
    // Records are trivially destructible; freeing their blocks deletes them.
    static_assert(std::is_trivially_destructible_v<SymbolRecord>);
    while (Block* b = blocks) {
        blocks = b->next;
        ::operator delete(b, std::align_val_t(Block::bytes));
    }
}

SymbolRecord* SymbolRecords::add(const char* name, std::size_t length, Number address)
{
    length = std::min<std::size_t>(length, SYMBOL_NAME_MAX);
    const std::size_t bytes = SymbolRecord::bytes_for(length);
    // In a new store both pointers are null, so the first call gets a block here. The unused tail
    // of a full block is given up.
    if (std::size_t(free_end - free_at) < bytes) {
        void* raw = ::operator new(Block::bytes, std::align_val_t(Block::bytes), std::nothrow);
        if (!raw)
            return nullptr;
#ifdef MADV_HUGEPAGE
        madvise(raw, Block::bytes, MADV_HUGEPAGE);
#endif
        auto* b = new (raw) Block{blocks};
        blocks = b;
        free_at = static_cast<char*>(raw) + first_record;
        free_end = static_cast<char*>(raw) + Block::bytes;
    }
    auto* r = new (free_at) SymbolRecord(name, length, address);
    free_at += bytes;
    return r;
}

void SymbolRecords::adopt(SymbolRecords& other)
{
    Block** last = &other.blocks;
    while (*last)
        last = &(*last)->next;
    *last = blocks;
    blocks = other.blocks;
    other.blocks = nullptr;
    other.free_at = other.free_end = nullptr;
}

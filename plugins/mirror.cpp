// A view onto the other sections through the callbacks: address A reads and
// writes the byte at A + OFFSET (the argument text, a decimal number). An
// argument "probe:ADDRESS:COUNT" instead reads COUNT bytes from ADDRESS (hex)
// while being created and logs them. The deepest nesting of its read entry
// is logged at termination, and what reads at 0 give while it is torn down.
#include "plugin_support.h"

#include <cstring>

namespace {

ZjmemReadCallback read32 = nullptr;
ZjmemWriteCallback write32 = nullptr;
ZjmemRead64Callback read64 = nullptr;
ZjmemWrite64Callback write64 = nullptr;
int depth = 0;
int deepest = 0;

struct Mirror {
    std::uint64_t offset;
};

int read_through(std::uint64_t address, unsigned char* out)
{
    if (read64)
        return read64(std::uint32_t(address), std::uint32_t(address >> 32), out);
    if (read32)
        return read32(std::uint32_t(address), out);
    return 0;
}

int write_through(std::uint64_t address, int value)
{
    if (write64)
        return write64(std::uint32_t(address), std::uint32_t(address >> 32), value);
    if (write32)
        return write32(std::uint32_t(address), value);
    return 0;
}

}  // namespace

ZJ_PLUGIN int zjmem_memacc(ZjmemReadCallback r, ZjmemWriteCallback w)
{
    read32 = r;
    write32 = w;
    return 1;
}

ZJ_PLUGIN int zjmem_memacc_64(ZjmemRead64Callback r, ZjmemWrite64Callback w)
{
    read64 = r;
    write64 = w;
    return 1;
}

// Terminated after every section is gone: a read through the system must
// find nothing then, and not crash.
ZJ_PLUGIN void zjmem_term()
{
    unsigned char b = 0;
    const int late = read_through(0, &b);
    plugin_log("mirror: deepest %d, read after the sections %d", deepest, late);
}

static ZjmemHandle create(const char* args)
{
    unsigned long long address = 0;
    unsigned count = 0;
    if (std::sscanf(args, "probe:%llx:%u", &address, &count) == 2) {
        char line[400] = "";
        for (unsigned i = 0; i < count && i < 64; ++i) {
            unsigned char b;
            char item[8];
            if (read_through(address + i, &b))
                std::snprintf(item, sizeof item, " %02x", b);
            else
                std::snprintf(item, sizeof item, " --");
            std::strcat(line, item);
        }
        plugin_log("mirror: probe%s", line);
    }
    return new Mirror{std::strtoull(args, nullptr, 10)};
}

ZJ_PLUGIN ZjmemHandle zjmem_create(const char* args, std::uint32_t, const char**) { return create(args); }
ZJ_PLUGIN ZjmemHandle zjmem_create_64(const char* args, std::uint32_t, std::uint32_t, const char**)
{
    return create(args);
}

static int read(ZjmemHandle h, std::uint64_t address, unsigned char* out)
{
    ++depth;
    if (depth > deepest)
        deepest = depth;
    const int r = read_through(address + static_cast<Mirror*>(h)->offset, out);
    --depth;
    return r;
}

ZJ_PLUGIN int zjmem_read(ZjmemHandle h, std::uint32_t a, unsigned char* out) { return read(h, a, out); }
ZJ_PLUGIN int zjmem_read_64(ZjmemHandle h, std::uint32_t low, std::uint32_t high, unsigned char* out)
{
    return read(h, join_address(low, high), out);
}

ZJ_PLUGIN int zjmem_write(ZjmemHandle h, std::uint32_t a, int value)
{
    return write_through(a + static_cast<Mirror*>(h)->offset, value);
}

ZJ_PLUGIN int zjmem_write_64(ZjmemHandle h, std::uint32_t low, std::uint32_t high, int value)
{
    return write_through(join_address(low, high) + static_cast<Mirror*>(h)->offset, value);
}

// Reads through the system while its section is being destroyed: the
// sections not yet destroyed still answer.
ZJ_PLUGIN void zjmem_delete(ZjmemHandle h)
{
    unsigned char b = 0;
    if (read_through(0, &b))
        plugin_log("mirror: delete sees %02x", b);
    else
        plugin_log("mirror: delete sees --");
    delete static_cast<Mirror*>(h);
}

ZJ_DOS_NAME(zjmem_memacc, _ZJMEM_MEMACC)
ZJ_DOS_NAME(zjmem_memacc_64, _ZJMEM_MEMACC_64)
ZJ_DOS_NAME(zjmem_term, _ZJMEM_TERM)
ZJ_DOS_NAME(zjmem_create, _ZJMEM_CREATE)
ZJ_DOS_NAME(zjmem_create_64, _ZJMEM_CREATE_64)
ZJ_DOS_NAME(zjmem_read, _ZJMEM_READ)
ZJ_DOS_NAME(zjmem_read_64, _ZJMEM_READ_64)
ZJ_DOS_NAME(zjmem_write, _ZJMEM_WRITE)
ZJ_DOS_NAME(zjmem_write_64, _ZJMEM_WRITE_64)
ZJ_DOS_NAME(zjmem_delete, _ZJMEM_DELETE)

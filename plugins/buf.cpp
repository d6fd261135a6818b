// A writable buffer holding the argument text at the section's base; both
// entry sets, refresh, flush, options and the callbacks.
#include "plugin_support.h"

#include <cstring>
#include <string>

namespace {

// Serves bytes out of a heap-allocated Buffer whose pointer travels through the host as the
// section's handle, from creation until zjmem_delete. The 32-bit and 64-bit entries turn their
// address into one 64-bit value and meet in the static create, read and write, so both sets behave
// alike. State is held per handle, so sections don't affect one another. Reads, writes and option
// changes leave no line in the log.
struct Buffer {
    std::string bytes;
    // Address of bytes[0]; the buffer answers from here up to base + bytes.size(), exclusive.
    std::uint64_t base;
    bool fail_flush = false;
};

// Literals, because the caller reads the message after the entry has returned.
const char* const unknown_option = "unknown buffer option";
const char* const refused = "buffer refused to be created";

}  // namespace

// The library's own entry routines under both hosts.
ZJ_PLUGIN int dll_entry(int reason)
{
    plugin_log("buf: entry %d", reason);
    return 0;
}

ZJ_PLUGIN unsigned long _DLL_InitTerm(unsigned long, unsigned long flag)
{
    plugin_log("buf: initterm %lu", flag);
    return 1;
}

ZJ_PLUGIN int zjmem_init(const char**)
{
    plugin_log("buf: init");
    return 1;
}

ZJ_PLUGIN void zjmem_term() { plugin_log("buf: term"); }

ZJ_PLUGIN int zjmem_memacc(ZjmemReadCallback, ZjmemWriteCallback)
{
    plugin_log("buf: memacc");
    return 1;
}

ZJ_PLUGIN int zjmem_memacc_64(ZjmemRead64Callback, ZjmemWrite64Callback)
{
    plugin_log("buf: memacc_64");
    return 1;
}

// The width goes into the log line only, showing which entry was used.
static ZjmemHandle create(const char* args, std::uint64_t base, const char** error, int width)
{
    plugin_log("buf: create%d %s at 0x%llx", width, args, static_cast<unsigned long long>(base));
    if (std::strcmp(args, "refuse") == 0) {
        *error = refused;
        return nullptr;
    }
    // The text is copied into the string, so later writes change the section's own bytes and not
    // the caller's argument.
    return new Buffer{args, base};
}

ZJ_PLUGIN ZjmemHandle zjmem_create(const char* args, std::uint32_t base, const char** error)
{
    return create(args, base, error, 32);
}

ZJ_PLUGIN ZjmemHandle zjmem_create_64(const char* args, std::uint32_t low, std::uint32_t high, const char** error)
{
    return create(args, join_address(low, high), error, 64);
}

static int read(ZjmemHandle h, std::uint64_t address, unsigned char* out)
{
    auto* b = static_cast<Buffer*>(h);
    // Unsigned subtraction lets one comparison reject both sides: with base 0x100 and "abc",
    // address 0x102 gives offset 2, while 0xff wraps to a huge offset and fails.
    const std::uint64_t offset = address - b->base;
    if (offset >= b->bytes.size())
        return 0;
    *out = static_cast<unsigned char>(b->bytes[offset]);
    return 1;
}

static int write(ZjmemHandle h, std::uint64_t address, int value)
{
    auto* b = static_cast<Buffer*>(h);
    const std::uint64_t offset = address - b->base;
    if (offset >= b->bytes.size())
        return 0;
    // Only the low eight bits are kept, so 0x141 stores 0x41. The size never changes, and with it
    // the readable range.
    b->bytes[offset] = static_cast<char>(value);
    return 1;
}

ZJ_PLUGIN int zjmem_read(ZjmemHandle h, std::uint32_t address, unsigned char* out)
{
    return read(h, address, out);
}

ZJ_PLUGIN int zjmem_read_64(ZjmemHandle h, std::uint32_t low, std::uint32_t high, unsigned char* out)
{
    return read(h, join_address(low, high), out);
}

ZJ_PLUGIN int zjmem_write(ZjmemHandle h, std::uint32_t address, int value) { return write(h, address, value); }

ZJ_PLUGIN int zjmem_write_64(ZjmemHandle h, std::uint32_t low, std::uint32_t high, int value)
{
    return write(h, join_address(low, high), value);
}

// Printed as a C string, so the text stops at the first zero byte written into the buffer.
ZJ_PLUGIN void zjmem_refresh(ZjmemHandle h) { plugin_log("buf: refresh %s", static_cast<Buffer*>(h)->bytes.c_str()); }

ZJ_PLUGIN int zjmem_flush(ZjmemHandle h)
{
    auto* b = static_cast<Buffer*>(h);
    plugin_log("buf: flush %s%s", b->bytes.c_str(), b->fail_flush ? " failed" : "");
    return !b->fail_flush;
}

// options := "failflush" | "okflush"
ZJ_PLUGIN int zjmem_options(ZjmemHandle h, const char* options, const char** message)
{
    auto* b = static_cast<Buffer*>(h);
    if (std::strcmp(options, "failflush") == 0 || std::strcmp(options, "okflush") == 0) {
        // The first letter is enough here because the comparisons above have already limited the
        // text to the two known words.
        b->fail_flush = options[0] == 'f';
        return 1;
    }
    *message = unknown_option;
    return 0;
}

ZJ_PLUGIN void zjmem_delete(ZjmemHandle h)
{
    auto* b = static_cast<Buffer*>(h);
    plugin_log("buf: delete %s", b->bytes.c_str());
    // Must follow the log line, which still reads the bytes.
    delete b;
}

// An alias needs its target defined in the same translation unit under the unmangled name that
// ZJ_PLUGIN's extern "C" provides.
ZJ_DOS_NAME(zjmem_init, _ZJMEM_INIT)
ZJ_DOS_NAME(zjmem_term, _ZJMEM_TERM)
ZJ_DOS_NAME(zjmem_memacc, _ZJMEM_MEMACC)
ZJ_DOS_NAME(zjmem_memacc_64, _ZJMEM_MEMACC_64)
ZJ_DOS_NAME(zjmem_create, _ZJMEM_CREATE)
ZJ_DOS_NAME(zjmem_create_64, _ZJMEM_CREATE_64)
ZJ_DOS_NAME(zjmem_read, _ZJMEM_READ)
ZJ_DOS_NAME(zjmem_read_64, _ZJMEM_READ_64)
ZJ_DOS_NAME(zjmem_write, _ZJMEM_WRITE)
ZJ_DOS_NAME(zjmem_write_64, _ZJMEM_WRITE_64)
ZJ_DOS_NAME(zjmem_refresh, _ZJMEM_REFRESH)
ZJ_DOS_NAME(zjmem_flush, _ZJMEM_FLUSH)
ZJ_DOS_NAME(zjmem_options, _ZJMEM_OPTIONS)
ZJ_DOS_NAME(zjmem_delete, _ZJMEM_DELETE)

// Only the 64-bit entries (with delete): every address reads as the sum of
// its eight bytes, so high addresses are told apart.
#include "plugin_support.h"

ZJ_PLUGIN ZjmemHandle zjmem_create_64(const char* args, std::uint32_t low, std::uint32_t high, const char**)
{
    plugin_log("wide: create %s at 0x%llx", args, static_cast<unsigned long long>(join_address(low, high)));
    return reinterpret_cast<ZjmemHandle>(std::uintptr_t(1));
}

ZJ_PLUGIN int zjmem_read_64(ZjmemHandle, std::uint32_t low, std::uint32_t high, unsigned char* out)
{
    std::uint64_t a = join_address(low, high);
    unsigned sum = 0;
    for (int i = 0; i < 8; ++i, a >>= 8)
        sum += unsigned(a & 0xff);
    *out = static_cast<unsigned char>(sum);
    return 1;
}

ZJ_PLUGIN int zjmem_write_64(ZjmemHandle, std::uint32_t, std::uint32_t high, int)
{
    return high != 0;  // only the upper half of the address space takes writes
}

ZJ_PLUGIN void zjmem_delete(ZjmemHandle) { plugin_log("wide: delete"); }

ZJ_DOS_NAME(zjmem_create_64, _ZJMEM_CREATE_64)
ZJ_DOS_NAME(zjmem_read_64, _ZJMEM_READ_64)
ZJ_DOS_NAME(zjmem_write_64, _ZJMEM_WRITE_64)
ZJ_DOS_NAME(zjmem_delete, _ZJMEM_DELETE)

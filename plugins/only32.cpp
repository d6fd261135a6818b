// The smallest plug-in that loads: the 32-bit create, read and delete only.
// Every address reads as its low byte.
#include "plugin_support.h"

ZJ_PLUGIN ZjmemHandle zjmem_create(const char* args, std::uint32_t base, const char**)
{
    plugin_log("only32: create %s at 0x%x", args, base);
    return reinterpret_cast<ZjmemHandle>(std::uintptr_t(1));
}

ZJ_PLUGIN int zjmem_read(ZjmemHandle, std::uint32_t address, unsigned char* out)
{
    *out = static_cast<unsigned char>(address);
    return 1;
}

ZJ_PLUGIN void zjmem_delete(ZjmemHandle) { plugin_log("only32: delete"); }

ZJ_DOS_NAME(zjmem_create, _ZJMEM_CREATE)
ZJ_DOS_NAME(zjmem_read, _ZJMEM_READ)
ZJ_DOS_NAME(zjmem_delete, _ZJMEM_DELETE)

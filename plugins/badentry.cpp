// A library whose own entry routine refuses to initialise, under both hosts'
// conventions.
#include "plugin_support.h"

// Fails initialisation by returning 1 from dll_entry for reason 0 and 0 from _DLL_InitTerm for
// flag 0, since the two conventions read success oppositely; other values get the success result,
// and the zjmem entries are inert stubs.
ZJ_PLUGIN int dll_entry(int reason)
{
    plugin_log("badentry: entry %d", reason);
    return reason == 0 ? 1 : 0;
}

ZJ_PLUGIN unsigned long _DLL_InitTerm(unsigned long, unsigned long flag)
{
    plugin_log("badentry: initterm %lu", flag);
    return flag == 0 ? 0 : 1;
}

ZJ_PLUGIN ZjmemHandle zjmem_create(const char*, std::uint32_t, const char**) { return nullptr; }
ZJ_PLUGIN int zjmem_read(ZjmemHandle, std::uint32_t, unsigned char*) { return 0; }
ZJ_PLUGIN void zjmem_delete(ZjmemHandle) {}

ZJ_DOS_NAME(zjmem_create, _ZJMEM_CREATE)
ZJ_DOS_NAME(zjmem_read, _ZJMEM_READ)
ZJ_DOS_NAME(zjmem_delete, _ZJMEM_DELETE)

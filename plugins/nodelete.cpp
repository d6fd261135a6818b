// Lacks the delete entry that both entry sets require, but has initialise
// and terminate entries: it must fail to load without being terminated,
// since it was never initialised.
#include "plugin_support.h"

ZJ_PLUGIN int zjmem_init(const char**)
{
    plugin_log("nodelete: init");
    return 1;
}

ZJ_PLUGIN void zjmem_term() { plugin_log("nodelete: term"); }

ZJ_PLUGIN ZjmemHandle zjmem_create_64(const char*, std::uint32_t, std::uint32_t, const char**) { return nullptr; }
ZJ_PLUGIN int zjmem_read_64(ZjmemHandle, std::uint32_t, std::uint32_t, unsigned char*) { return 0; }
ZJ_PLUGIN ZjmemHandle zjmem_create(const char*, std::uint32_t, const char**) { return nullptr; }
ZJ_PLUGIN int zjmem_read(ZjmemHandle, std::uint32_t, unsigned char*) { return 0; }

ZJ_DOS_NAME(zjmem_init, _ZJMEM_INIT)
ZJ_DOS_NAME(zjmem_term, _ZJMEM_TERM)
ZJ_DOS_NAME(zjmem_create_64, _ZJMEM_CREATE_64)
ZJ_DOS_NAME(zjmem_read_64, _ZJMEM_READ_64)
ZJ_DOS_NAME(zjmem_create, _ZJMEM_CREATE)
ZJ_DOS_NAME(zjmem_read, _ZJMEM_READ)

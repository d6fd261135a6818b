// Refuses to start: with a message, or quietly when ZJTEST_REFUSE_QUIETLY is
// set (it then loads but gets no callbacks).
#include "plugin_support.h"

namespace {
const char* const refusal = "test plug-in refuses to start";
}

ZJ_PLUGIN int zjmem_init(const char** error)
{
    plugin_log("refuse: init");
    if (!std::getenv("ZJTEST_REFUSE_QUIETLY"))
        *error = refusal;
    return 0;
}

ZJ_PLUGIN int zjmem_memacc(ZjmemReadCallback, ZjmemWriteCallback)
{
    plugin_log("refuse: memacc");
    return 1;
}

ZJ_PLUGIN void zjmem_term() { plugin_log("refuse: term"); }
ZJ_PLUGIN ZjmemHandle zjmem_create(const char*, std::uint32_t, const char**) { return nullptr; }
ZJ_PLUGIN int zjmem_read(ZjmemHandle, std::uint32_t, unsigned char*) { return 0; }
ZJ_PLUGIN void zjmem_delete(ZjmemHandle) { plugin_log("refuse: delete"); }

ZJ_DOS_NAME(zjmem_init, _ZJMEM_INIT)
ZJ_DOS_NAME(zjmem_memacc, _ZJMEM_MEMACC)
ZJ_DOS_NAME(zjmem_term, _ZJMEM_TERM)
ZJ_DOS_NAME(zjmem_create, _ZJMEM_CREATE)
ZJ_DOS_NAME(zjmem_read, _ZJMEM_READ)
ZJ_DOS_NAME(zjmem_delete, _ZJMEM_DELETE)

// Extension libraries under OS/2: the module "zj" NAME, and entries exported
// under exactly the names asked for.
#include "sources/extension_dll.h"

#include "platform/os2_modules.h"

#include <cstdio>

namespace {

inline constexpr int MODULE_NAME_SIZE = 206;
const char* const load_failed = "can't load DLL";

}  // namespace

ExtensionDll::ExtensionDll(const char* extension_name) : load_error(nullptr), handle(0)
{
    char module_name[MODULE_NAME_SIZE];
    const int n = std::snprintf(module_name, sizeof module_name, "zj%s", extension_name);
    char fail_name[1];
    HMODULE module = 0;
    // A result of 206 or more means the name was cut short, so it is refused before any module is
    // loaded; at most 203 characters fit after "zj".
    if (n < 0 || n >= MODULE_NAME_SIZE || DosLoadModule(fail_name, sizeof fail_name, module_name, &module) != NO_ERROR)
        load_error = load_failed;
    else
        handle = module;
}

ExtensionDll::~ExtensionDll()
{
    // The handle is a loaded module only when load_error is null, so a failed load must not reach
    // the free.
    if (!load_error)
        DosFreeModule(handle);
}

void* ExtensionDll::lookup(const char* entry_name, const char*) const
{
    PFN address = nullptr;
    // Ordinal 0 makes the system search by entry_name.
    if (load_error || DosQueryProcAddr(handle, 0, entry_name, &address) != NO_ERROR)
        return nullptr;
    return address;
}

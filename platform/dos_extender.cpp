/*
 * Loads modules with dlopen and hands out its pointer as the handle, so dll_find_entry and
 * dll_free need a handle that dll_load gave and that is not yet freed.
 */
#include "platform/dos_extender.h"

#include "platform/library_search.h"

#include <dlfcn.h>

namespace {

using DllEntry = int (*)(int reason);

DllEntry entry_of(void* module) { return reinterpret_cast<DllEntry>(dlsym(module, DLL_ENTRY_NAME)); }

}  // namespace

DllHandle dll_load(const char* file_name)
{
    const std::string path = find_library_file(file_name, "PATH");
    if (path.empty())
        return 0;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return 0;
    // A module without the entry export is accepted. One that refuses is closed without the
    // terminate call.
    if (DllEntry entry = entry_of(module); entry && entry(DLL_INITIALISE) != 0) {
        dlclose(module);
        return 0;
    }
    return reinterpret_cast<DllHandle>(module);
}

void dll_free(DllHandle handle)
{
    void* module = reinterpret_cast<void*>(handle);
    if (DllEntry entry = entry_of(module))
        entry(DLL_TERMINATE);
    dlclose(module);
}

void* dll_find_entry(DllHandle handle, const char* entry_name)
{
    return dlsym(reinterpret_cast<void*>(handle), entry_name);
}

/*
 * Loads, queries and frees modules through dlopen, with its pointer as the module handle.
 * DosLoadModule runs the module's _DLL_InitTerm with flag 0 and DosFreeModule with flag 1; a
 * module without that export skips both. The module and address outputs are written only on
 * success.
 */
#include "platform/os2_modules.h"

#include "platform/library_search.h"

#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {

using InitTerm = unsigned long (*)(unsigned long module, unsigned long flag);

InitTerm init_term_of(void* module) { return reinterpret_cast<InitTerm>(dlsym(module, "_DLL_InitTerm")); }

void report_failing_name(char* fail_name, unsigned long length, const char* name)
{
    if (!fail_name || length == 0)
        return;
    // Cuts a long name to fit and ends it: length 4 keeps three characters.
    std::strncpy(fail_name, name, length - 1);
    fail_name[length - 1] = '\0';
}

}  // namespace

APIRET DosLoadModule(char* fail_name, unsigned long fail_name_length, const char* module_name, HMODULE* module)
{
    // A bare module name is the file of that name with the extension .dll.
    std::string file = module_name;
    const std::size_t slash = file.rfind('/');
    const std::size_t dot = file.rfind('.');
    // A dot before the last slash belongs to a directory: in lib.d/help the dot is at 3 and the
    // slash at 5, so .dll is still added.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        file += ".dll";
    const std::string path = find_library_file(file.c_str(), "LIBPATH");
    if (path.empty()) {
        report_failing_name(fail_name, fail_name_length, module_name);
        return ERROR_FILE_NOT_FOUND;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        report_failing_name(fail_name, fail_name_length, module_name);
        return ERROR_BAD_EXE_FORMAT;
    }
    const HMODULE h = reinterpret_cast<HMODULE>(handle);
    // Zero means refusal here, the reverse of dll_entry. The module is then closed without the
    // flag 1 call.
    if (InitTerm init = init_term_of(handle); init && init(h, 0) == 0) {
        dlclose(handle);
        report_failing_name(fail_name, fail_name_length, module_name);
        return ERROR_INIT_ROUTINE_FAILED;
    }
    *module = h;
    return NO_ERROR;
}

APIRET DosQueryProcAddr(HMODULE module, unsigned long ordinal, const char* proc_name, PFN* address)
{
    if (!module)
        return ERROR_INVALID_HANDLE;
    // Lookups by ordinal alone are not stood in for.
    if (ordinal != 0 || !proc_name)
        return ERROR_PROC_NOT_FOUND;
    void* p = dlsym(reinterpret_cast<void*>(module), proc_name);
    if (!p)
        return ERROR_PROC_NOT_FOUND;
    *address = p;
    return NO_ERROR;
}

APIRET DosFreeModule(HMODULE module)
{
    if (!module)
        return ERROR_INVALID_HANDLE;
    void* handle = reinterpret_cast<void*>(module);
    // Must run before dlclose, which may unmap the routine's code.
    if (InitTerm term = init_term_of(handle))
        term(module, 1);
    dlclose(handle);
    return NO_ERROR;
}

// Extension libraries under the DOS extender: the file "zj" NAME ".dll", and
// entries exported as "_" + the entry name in upper case.
#include "sources/extension_dll.h"

#include "platform/dos_extender.h"

#include <cstdio>
#include <cstring>

namespace {

inline constexpr int FILE_NAME_SIZE = 208;
inline constexpr int ENTRY_NAME_SIZE = 104;
const char* const load_failed = "can't load DLL";

}  // namespace

ExtensionDll::ExtensionDll(const char* extension_name) : load_error(nullptr), handle(0)
{
    char file_name[FILE_NAME_SIZE];
    // A name that does not fit would load some other library.
    const int n = std::snprintf(file_name, sizeof file_name, "zj%s.dll", extension_name);
    if (n < 0 || n >= FILE_NAME_SIZE || !(handle = dll_load(file_name)))
        load_error = load_failed;
}

ExtensionDll::~ExtensionDll()
{
    if (!load_error)
        dll_free(handle);
}

void* ExtensionDll::lookup(const char* entry_name, const char*) const
{
    if (load_error)
        return nullptr;
    char exported[ENTRY_NAME_SIZE];
    const std::size_t n = std::strlen(entry_name);
    if (n + 2 > sizeof exported)
        return nullptr;
    exported[0] = '_';
    for (std::size_t i = 0; i <= n; ++i) {
        const char c = entry_name[i];
        exported[i + 1] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    return dll_find_entry(handle, exported);
}

// A dynamic library loaded by extension name, with its entries found by name.
// Each host builds it its own way: the DOS program loads "zj" NAME ".dll"
// and finds "_" + the entry name in upper case; the OS/2 program loads the
// module "zj" NAME and finds entries under their exact names.
#pragma once

#include <cstdint>

class ExtensionDll {
public:
    explicit ExtensionDll(const char* extension_name);
    ~ExtensionDll();
    ExtensionDll(const ExtensionDll&) = delete;
    ExtensionDll& operator=(const ExtensionDll&) = delete;

    // Null while the library is loaded, else "can't load DLL".
    const char* error() const { return load_error; }
    // The entry's address, or null. arg_size_text is the byte count of the
    // entry's arguments, which neither host needs.
    void* lookup(const char* entry_name, const char* arg_size_text = "") const;

private:
    const char* load_error;
    // The host loader's handle, wide enough for a pointer; loaders that load
    // nothing never use it.
    [[maybe_unused]] std::uintptr_t handle;
};

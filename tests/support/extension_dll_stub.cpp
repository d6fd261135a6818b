// For test and fuzz programs that load no plug-ins: an extension library
// never loads.
#include "sources/extension_dll.h"

ExtensionDll::ExtensionDll(const char*) : load_error("can't load DLL"), handle(0) {}
ExtensionDll::~ExtensionDll() = default;
void* ExtensionDll::lookup(const char*, const char*) const { return nullptr; }

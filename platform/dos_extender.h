// Stands in for the DOS extender's module services: load a module and run
// its entry routine, find an export, release a module. Modules are shared
// libraries found beside the program or along PATH; their entry routine is
// the export dll_entry, int (int reason), called with 0 to initialise
// (nonzero refuses the load) and 1 to terminate. Leaves out PSPs, selectors,
// 16-bit entry routines and the extender's kernel module.
#pragma once

#include <cstdint>

using DllHandle = std::uintptr_t;

inline constexpr const char* DLL_ENTRY_NAME = "dll_entry";
inline constexpr int DLL_INITIALISE = 0;
inline constexpr int DLL_TERMINATE = 1;

// The module's handle, or 0 when it can't be loaded or refused to start.
DllHandle dll_load(const char* file_name);
void dll_free(DllHandle handle);
// The export's address, or null.
void* dll_find_entry(DllHandle handle, const char* entry_name);

// Stands in for OS/2's module services DosLoadModule, DosQueryProcAddr and
// DosFreeModule. A module name without a path names the file NAME.dll beside
// the program or along LIBPATH; a module's optional _DLL_InitTerm export,
// unsigned long (unsigned long module, unsigned long flag), runs with flag 0
// on load (0 refuses it) and 1 on release. Leaves out ordinals, module
// sharing across processes and the reporting of the failing name.
#pragma once

#include <cstdint>

using APIRET = unsigned long;
using HMODULE = std::uintptr_t;
using PFN = void*;

inline constexpr APIRET NO_ERROR = 0;
inline constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
inline constexpr APIRET ERROR_INVALID_HANDLE = 6;
inline constexpr APIRET ERROR_PROC_NOT_FOUND = 127;
inline constexpr APIRET ERROR_BAD_EXE_FORMAT = 193;
inline constexpr APIRET ERROR_INIT_ROUTINE_FAILED = 295;

APIRET DosLoadModule(char* fail_name, unsigned long fail_name_length, const char* module_name, HMODULE* module);
APIRET DosQueryProcAddr(HMODULE module, unsigned long ordinal, const char* proc_name, PFN* address);
APIRET DosFreeModule(HMODULE module);

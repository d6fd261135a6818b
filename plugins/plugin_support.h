// Shared by the test plug-ins: export under both hosts' entry names, and a
// log of what the system asked, for tests to read back.
#pragma once

#include "sources/zjmem_interface.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#define ZJ_PLUGIN extern "C" __attribute__((visibility("default")))

// The DOS program looks entries up as "_" + the name in upper case, the OS/2
// program under the name itself; a plug-in exports both.
#define ZJ_DOS_NAME(name, dos_name) \
    extern "C" __attribute__((visibility("default"), alias(#name))) decltype(name) dos_name;

// Appends one line to the file named by ZJTEST_PLUGIN_LOG, when set.
__attribute__((format(printf, 1, 2))) inline void plugin_log(const char* format, ...)
{
    const char* path = std::getenv("ZJTEST_PLUGIN_LOG");
    if (!path)
        return;
    std::FILE* f = std::fopen(path, "a");
    if (!f)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fputc('\n', f);
    std::fclose(f);
}

inline std::uint64_t join_address(std::uint32_t low, std::uint32_t high)
{
    return std::uint64_t(high) << 32 | low;
}

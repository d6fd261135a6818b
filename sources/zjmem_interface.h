// The entry points a memory-extension plug-in exports and the callbacks it
// is given. 64-bit addresses travel as low and high 32-bit halves. Error and
// message arguments point to a text pointer the plug-in may set to its own
// text, which must stay valid while the section exists.
#pragma once

#include <cstdint>

extern "C" {

typedef void* ZjmemHandle;

typedef int (*ZjmemReadCallback)(std::uint32_t address, unsigned char* out);
typedef int (*ZjmemWriteCallback)(std::uint32_t address, int value);
typedef int (*ZjmemRead64Callback)(std::uint32_t address_low, std::uint32_t address_high, unsigned char* out);
typedef int (*ZjmemWrite64Callback)(std::uint32_t address_low, std::uint32_t address_high, int value);

typedef ZjmemHandle (*ZjmemCreate)(const char* args, std::uint32_t base, const char** error);
typedef int (*ZjmemRead)(ZjmemHandle h, std::uint32_t address, unsigned char* out);
typedef int (*ZjmemWrite)(ZjmemHandle h, std::uint32_t address, int value);
typedef ZjmemHandle (*ZjmemCreate64)(const char* args, std::uint32_t base_low, std::uint32_t base_high,
                                     const char** error);
typedef int (*ZjmemRead64)(ZjmemHandle h, std::uint32_t address_low, std::uint32_t address_high,
                           unsigned char* out);
typedef int (*ZjmemWrite64)(ZjmemHandle h, std::uint32_t address_low, std::uint32_t address_high, int value);
typedef void (*ZjmemTerm)();
typedef void (*ZjmemRefresh)(ZjmemHandle h);
typedef int (*ZjmemFlush)(ZjmemHandle h);
typedef int (*ZjmemOptions)(ZjmemHandle h, const char* options, const char** message);
typedef void (*ZjmemDelete)(ZjmemHandle h);
// 0 refuses to start; a message set in *error then fails the load.
typedef int (*ZjmemInit)(const char** error);
typedef int (*ZjmemMemacc)(ZjmemReadCallback read, ZjmemWriteCallback write);
typedef int (*ZjmemMemacc64)(ZjmemRead64Callback read, ZjmemWrite64Callback write);
}

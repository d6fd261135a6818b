// The entry points a disassembler plug-in exports and the callbacks it is
// given. 64-bit addresses travel as low and high 32-bit halves. The error and
// message arguments point to a text pointer the plug-in may set to its own
// text.
#pragma once

#include <cstdint>

// Room a plug-in may fill in the text buffer of one instruction, NUL
// included: the least a code line has left after its address prefix.
inline constexpr int ZJDIS_TEXT_SIZE = 217;
// Room in the name buffer handed to a symbol callback: the longest symbol
// name and its NUL.
inline constexpr int ZJDIS_SYMBOL_NAME_SIZE = 121;

extern "C" {

typedef int (*ZjdisReadCallback)(std::uint32_t address, unsigned char* out);
typedef int (*ZjdisSymbolCallback)(std::uint32_t address, char* name, std::uint32_t* offset);
typedef int (*ZjdisRead64Callback)(std::uint32_t address_low, std::uint32_t address_high, unsigned char* out);
typedef int (*ZjdisSymbol64Callback)(std::uint32_t address_low, std::uint32_t address_high, char* name,
                                     std::uint64_t* offset);

// The plug-in refuses to start by setting *error; the result is not used.
typedef int (*ZjdisInit)(ZjdisReadCallback read, ZjdisSymbolCallback symbol, const char** error);
typedef int (*ZjdisDisassemble)(std::uint32_t address, std::uint32_t* length, char* text);
typedef int (*ZjdisRefCode)(std::uint32_t address, std::uint32_t* target);
typedef int (*ZjdisRefData)(std::uint32_t address, std::uint32_t* target);
typedef int (*ZjdisInit64)(ZjdisRead64Callback read, ZjdisSymbol64Callback symbol, const char** error);
typedef int (*ZjdisDisassemble64)(std::uint32_t address_low, std::uint32_t address_high, std::uint64_t* length,
                                  char* text);
typedef int (*ZjdisRefCode64)(std::uint32_t address_low, std::uint32_t address_high, std::uint64_t* target);
typedef int (*ZjdisRefData64)(std::uint32_t address_low, std::uint32_t address_high, std::uint64_t* target);
typedef int (*ZjdisOptions)(const char* options, const char** message);
typedef void (*ZjdisTerm)();
}

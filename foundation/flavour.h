// Texts and names that tell the two programs apart. The 64-bit build is the
// DOS program, the 32-bit build the OS/2 program.
#pragma once

#include "foundation/number.h"

inline constexpr bool dos_flavour = wide_numbers;
inline constexpr const char* program_platform_text = dos_flavour ? "32 bit DOS" : "32 bit OS/2";
inline constexpr const char* host_predefined_symbol = dos_flavour ? "DOS" : "OS2";
inline constexpr const char* width_predefined_symbol = dos_flavour ? "ZJ64" : "ZJ32";

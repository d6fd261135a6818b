// The four colour schemes: one PC text attribute (background in the high
// nibble, foreground in the low) for each role.
#pragma once

#include <cstdint>

enum ColourRole : int {
    COLOUR_LINE = 0,
    COLOUR_CURRENT_LINE = 1,
    COLOUR_HEADER = 2,  // title, key help, messages, prompts, unselected choice
    COLOUR_SELECTED_CHOICE = 3,
    COLOUR_TAG_MARK = 4,
    colour_role_count = 5,
};

inline constexpr int colour_scheme_count = 4;
extern const std::uint8_t colour_schemes[colour_scheme_count][colour_role_count];
// The scheme in use (option -c, Alt-F1 .. Alt-F4).
extern std::int32_t colour_scheme;

inline std::int32_t scheme_colour(ColourRole role) { return colour_schemes[colour_scheme][role]; }

// Stands in for the PC's character generator (code page 437 glyphs in
// Unicode); leaves out other code pages.
#include "platform/cp437.h"

#include <langinfo.h>
#include <locale.h>

#include <climits>
#include <cstring>
#include <cwchar>

namespace {

// Indexed by byte; 0 is a blank, 20h-7Eh are ASCII.
constexpr char32_t glyphs[256] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U' ',
};

}  // namespace

char32_t cp437_glyph(unsigned char byte) { return glyphs[byte]; }

// Undoes cp437_glyph for the codes that have a byte of their own. A space gives 20h, although
// bytes 0 and FFh show as blanks too. Code 7Fh gives -1, because byte 7Fh shows as a house.
int cp437_byte(char32_t code) {
    if (code >= 0x20 && code < 0x7F) return static_cast<int>(code);
    for (int b = 1; b < 256; ++b)
        if (b != 0x20 && b != 0xFF && glyphs[b] == code) return b;
    // The table holds a plain space for FFh, so the search can't find the no-break space; this
    // pairs it with the byte that cp437_to_locale turns into it.
    if (code == U'\u00A0') return 0xFF;
    return -1;
}

namespace {

// The user's character type, as the environment names it. Names in the C
// locale, which knows only ASCII, are taken as UTF-8, as the screen takes
// the terminal.
locale_t user_ctype() {
    // Built once, on the first call, and kept until the program ends; a later change of the
    // environment has no effect.
    static locale_t ctype = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        // The name the C library gives to plain ASCII. An environment naming an unknown locale
        // yields null and also falls through to C.UTF-8, then to C.
        if (l && std::strcmp(nl_langinfo_l(CODESET, l), "ANSI_X3.4-1968") != 0) return l;
        if (l) freelocale(l);
        l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return ctype;
}

// Runs in the user's character type; the program's own stays as it was.
class InUserCtype {
public:
    // uselocale switches only the calling thread and returns what was set before. The conversion
    // functions take no locale argument, so the switch must be in force while they run; the
    // destructor undoes it on every return.
    InUserCtype() : saved_(uselocale(user_ctype())) {}
    ~InUserCtype() { uselocale(saved_); }
    InUserCtype(const InUserCtype&) = delete;
    InUserCtype& operator=(const InUserCtype&) = delete;

private:
    locale_t saved_;
};

}  // namespace

// With a UTF-8 locale, byte 82h becomes U+00E9 and comes out as the two bytes C3h A9h.
std::string cp437_to_locale(const std::string& text) {
    InUserCtype in_user_ctype;
    std::string out;
    for (unsigned char byte : text) {
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            continue;
        }
        char bytes[MB_LEN_MAX];
        // A fresh state for each character, so that a failed conversion can't disturb the next
        // one.
        std::mbstate_t state{};
        // FFh shows as a blank but is the no-break space.
        char32_t character = byte == 0xFF ? U'\u00A0' : glyphs[byte];
        std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(character), &state);
        if (n == static_cast<std::size_t>(-1)) out += static_cast<char>(byte);
        else out.append(bytes, n);
    }
    return out;
}

std::string cp437_from_locale(const std::string& text) {
    InUserCtype in_user_ctype;
    std::string out;
    std::mbstate_t state{};
    for (std::size_t i = 0; i < text.size();) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        wchar_t wide = 0;
        std::size_t n = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
        // The bytes are malformed or the text ends inside a character. The state is undefined or
        // half filled after that, so it is reset, and stepping one byte lets the next character be
        // found again. Without the step for n == 0 the loop would not move on.
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
            out += '?';
            state = std::mbstate_t{};
            ++i;
            continue;
        }
        int b = cp437_byte(static_cast<char32_t>(wide));
        // Symbols shown for control codes come out as those codes: U+263A becomes byte 1.
        out += b > 0 ? static_cast<char>(b) : '?';
        i += n;
    }
    return out;
}

#include "sources/mem_section.h"

#include "sources/mem_ext.h"
#include "sources/mem_section_ext.h"
#include "sources/mem_section_file.h"

#include <cstdio>
#include <cstring>

ListOf<MemSection>* mem_section_list = nullptr;
ListOf<MemExt>* mem_ext_list = nullptr;
Number address_bits = 32;
Number address_mask = 0xFFFFFFFFu;
int seg_off_mapping = 0;

MemInitTerm mem_init_term;

MemInitTerm::MemInitTerm()
{
    mem_section_list = new ListOf<MemSection>;
    mem_ext_list = new ListOf<MemExt>;
}

MemInitTerm::~MemInitTerm()
{
    // Each section leaves the list before it is destroyed, so a plug-in that
    // calls back while deleting its section walks only live sections; once
    // the list is gone, callbacks find none.
    while (MemSection* s = mem_section_list->remove_head())
        delete s;
    delete mem_section_list;
    mem_section_list = nullptr;
    while (MemExt* e = mem_ext_list->remove_head())
        delete e;
    delete mem_ext_list;
    mem_ext_list = nullptr;
}

void set_address_bits(int bits)
{
    address_bits = Number(bits);
    address_mask = low_bits_mask(bits);
}

namespace {

inline constexpr int ADDRESS_TEXT_MAX = 63;

void set_error(char* error, const char* text)
{
    std::snprintf(error, MEM_SECTION_ERROR_SIZE, "%s", text);
}

// A base address: 0x, 0o, 0b, a leading 0 for octal, else decimal, with
// nothing after the digits and no more digits than a Number holds.
bool read_address_text(const char* text, Number* value)
{
    unsigned base = 10;
    const char* p = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        base = 16, p += 2;
    else if (p[0] == '0' && (p[1] == 'o' || p[1] == 'O'))
        base = 8, p += 2;
    else if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B'))
        base = 2, p += 2;
    else if (p[0] == '0')
        base = 8;
    if (!*p)
        return false;
    Number v = 0;
    for (; *p; ++p) {
        const char c = *p;
        unsigned d;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = unsigned(c - 'A' + 10);
        else
            return false;
        if (d >= base || v > (number_all_ones - d) / base)
            return false;
        v = v * base + d;
    }
    *value = v;
    return true;
}

// Copies the text from p up to one of the stop characters (or the end) into
// out, at most max characters; returns the end of the part, or null when it
// is longer than max.
const char* take_part(const char* p, const char* stops, char* out, std::size_t max)
{
    const std::size_t n = std::strcspn(p, stops);
    if (n > max)
        return nullptr;
    std::memcpy(out, p, n);
    out[n] = '\0';
    return p + n;
}

// The address text after '@': blanks before it are skipped, as a word scan
// would, and it runs to the next blank; "0" when absent.
bool take_address(const char* at, Number* base, char* error)
{
    static const char blanks[] = " \t\n\v\f\r";
    char text[ADDRESS_TEXT_MAX + 1] = "0";
    if (at && *at == '@')
        at += 1 + std::strspn(at + 1, blanks);
    else
        at = nullptr;
    if (at && *at) {
        if (!take_part(at, blanks, text, ADDRESS_TEXT_MAX)) {
            set_error(error, "section address too long");
            return false;
        }
    }
    if (!read_address_text(text, base)) {
        set_error(error, "bad section address");
        return false;
    }
    return true;
}

}  // namespace

// section := "!" ...                      refused
//          | ext "!" [args] ["@" address]  extension section
//          | [path] ["@" address]          file section
int add_memory_section(ListOf<MemSection>* list, const char* argument, char* error, char* reason)
{
    if (reason)
        reason[0] = '\0';
    if (argument[0] == '!') {
        set_error(error, "missing memory extension name");
        return 0;
    }
    MemSection* section;
    if (std::strchr(argument, '!')) {
        char ext_name[MEM_EXT_NAME_MAX + 1];
        char args[MEM_EXT_ARGS_MAX + 1];
        const char* p = take_part(argument, "!", ext_name, MEM_EXT_NAME_MAX);
        if (!p) {
            set_error(error, "memory extension name too long");
            return 0;
        }
        p = take_part(p + 1, "@", args, MEM_EXT_ARGS_MAX);
        if (!p) {
            set_error(error, "memory extension argument too long");
            return 0;
        }
        Number base = 0;
        // An empty argument text leaves the address unread, as it always has.
        if (args[0] && !take_address(p, &base, error))
            return 0;
        section = new MemSectionExt(ext_name, args, base);
    } else {
        char path[MEM_FILE_PATH_MAX + 1];
        const char* p = take_part(argument, "@", path, MEM_FILE_PATH_MAX);
        if (!p) {
            set_error(error, "file name too long");
            return 0;
        }
        Number base = 0;
        if (!take_address(p, &base, error))
            return 0;
        section = new MemSectionFile(path, base);
    }
    if (const char* e = section->error()) {
        set_error(error, e);
        if (const char* why = section->error_reason(); why && reason)
            set_error(reason, why);
        delete section;
        return 0;
    }
    list->append(section);
    return 1;
}

Number map_target_address(Number address)
{
    address &= address_mask;
    if (seg_off_mapping) {
        const std::uint32_t a = std::uint32_t(address);
        address = Number(((a >> 16) * 16 + (a & 0xFFFF)) & 0xFFFFF);
    }
    return address;
}

int mem_read_byte_raw(ListOf<MemSection>* list, unsigned char* out, Number address)
{
    if (!list)
        return 0;
    for (ListElement* e = list->head; e; e = e->next)
        if (static_cast<MemSection*>(e)->read_byte(out, address))
            return 1;
    return 0;
}

int mem_write_byte_raw(ListOf<MemSection>* list, unsigned char value, Number address)
{
    if (!list)
        return 0;
    for (ListElement* e = list->head; e; e = e->next)
        if (static_cast<MemSection*>(e)->write_byte(value, address))
            return 1;
    return 0;
}

int mem_read_byte(ListOf<MemSection>* list, unsigned char* out, Number address)
{
    return mem_read_byte_raw(list, out, map_target_address(address));
}

int mem_write_byte(ListOf<MemSection>* list, unsigned char value, Number address)
{
    return mem_write_byte_raw(list, value, map_target_address(address));
}

void refresh_sections(ListOf<MemSection>* list)
{
    for (ListElement* e = list->head; e; e = e->next)
        static_cast<MemSection*>(e)->refresh();
}

void rotate_sections_forward(ListOf<MemSection>* list)
{
    if (list->head != list->tail)
        list->append(list->remove_head());
}

void rotate_sections_backward(ListOf<MemSection>* list)
{
    if (list->head != list->tail)
        list->prepend(list->remove_tail());
}

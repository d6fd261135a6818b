/*
 * Forwards section operations to the entry points of a loaded extension, passing the handle its
 * create entry returned. A 64-bit entry is preferred; without one, reads and writes reach only
 * addresses that fit in 32 bits. The constructor settles whether the section is usable, and later
 * operations use ext unchecked, so they need a null error() first. Successful writes mark the
 * section modified until a flush succeeds.
 */
#include "sources/mem_section_ext.h"

#include <cstdio>

namespace {

inline constexpr Number low_32_bits = 0xFFFFFFFFu;

// With wide numbers, 0x123456789 splits into low half 0x23456789 and high half 1.
std::uint32_t low_half(Number n) { return std::uint32_t(n); }
std::uint32_t high_half(Number n)
{
    if constexpr (wide_numbers)
        return std::uint32_t(std::uint64_t(n) >> 32);
    return 0;
}

}  // namespace

MemSectionExt::MemSectionExt(const char* extension_name, const char* args, Number base)
{
    error_text[0] = '\0';
    std::snprintf(display_name, sizeof display_name, "%s!%s", extension_name, args);
    ext = find_or_load_mem_ext(extension_name, error_text);
    if (!ext) {
        error_ = error_text;
        return;
    }
    // Only a message stored by the plug-in tells that creating failed.
    if (ext->zjmem_create_64)
        handle = ext->zjmem_create_64(args, low_half(base), high_half(base), &error_);
    else
        handle = ext->zjmem_create(args, low_half(base), &error_);
}

MemSectionExt::~MemSectionExt()
{
    // error_ is also set when no extension was found, so testing it first keeps a null ext from
    // being dereferenced.
    if (!error_ && ext->zjmem_delete)
        ext->zjmem_delete(handle);
}

void MemSectionExt::refresh()
{
    if (ext->zjmem_refresh)
        ext->zjmem_refresh(handle);
}

int MemSectionExt::read_byte(unsigned char* out, Number address)
{
    if (ext->zjmem_read_64)
        return ext->zjmem_read_64(handle, low_half(address), high_half(address), out) != 0;
    // low_half would drop the upper bits, so 0x100000010 would read the byte at 0x10.
    if (address > low_32_bits || !ext->zjmem_read)
        return 0;
    return ext->zjmem_read(handle, low_half(address), out) != 0;
}

int MemSectionExt::write_byte(unsigned char value, Number address)
{
    int stored;
    if (ext->zjmem_write_64)
        stored = ext->zjmem_write_64(handle, low_half(address), high_half(address), value);
    else if (address > low_32_bits || !ext->zjmem_write)
        return 0;
    else
        stored = ext->zjmem_write(handle, low_half(address), value);
    if (!stored)
        return 0;
    modified = 1;
    return 1;
}

int MemSectionExt::has_unsaved_changes() const
{
    // Without a flush entry writes count as saved.
    return modified && ext->zjmem_flush;
}

int MemSectionExt::save()
{
    if (!modified || !ext->zjmem_flush)
        return 1;
    // A failed flush leaves modified set, so the next save tries again.
    if (!ext->zjmem_flush(handle))
        return 0;
    modified = 0;
    return 1;
}

int MemSectionExt::set_options(const char* options, const char** message)
{
    if (!ext->zjmem_options) {
        *message = "extension providing memory section does not support options";
        return 0;
    }
    return ext->zjmem_options(handle, options, message) != 0;
}

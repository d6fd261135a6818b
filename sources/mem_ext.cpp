/*
 * Loads each memory plug-in once per name and gives it a way back into the section list. The
 * global list is searched first, and a new extension joins it only if its constructor left error
 * null. That constructor binds the entries, checks for a full set of one address width, runs the
 * optional initialise entry and then hands over the callbacks. The callbacks share one nesting
 * count, so a chain that mixes reads and writes is limited as a whole.
 */
#include "sources/mem_ext.h"

#include "sources/mem_section.h"

#include <cstdio>
#include <cstring>
#include <new>

int memacc_depth = 0;

MemExt::MemExt(const char* plugin_name) : dll(plugin_name)
{
    // A longer name would be cut here and never match its full text again; find_or_load_mem_ext
    // turns such names away before constructing.
    std::snprintf(name, sizeof name, "%s", plugin_name);
    error = dll.error();
    if (error)
        return;
    zjmem_create = reinterpret_cast<ZjmemCreate>(dll.lookup("zjmem_create", "12"));
    zjmem_read = reinterpret_cast<ZjmemRead>(dll.lookup("zjmem_read", "12"));
    zjmem_write = reinterpret_cast<ZjmemWrite>(dll.lookup("zjmem_write", "12"));
    if constexpr (wide_numbers) {
        zjmem_create_64 = reinterpret_cast<ZjmemCreate64>(dll.lookup("zjmem_create_64", "16"));
        zjmem_read_64 = reinterpret_cast<ZjmemRead64>(dll.lookup("zjmem_read_64", "16"));
        zjmem_write_64 = reinterpret_cast<ZjmemWrite64>(dll.lookup("zjmem_write_64", "16"));
    }
    zjmem_term = reinterpret_cast<ZjmemTerm>(dll.lookup("zjmem_term", "0"));
    zjmem_refresh = reinterpret_cast<ZjmemRefresh>(dll.lookup("zjmem_refresh", "4"));
    zjmem_flush = reinterpret_cast<ZjmemFlush>(dll.lookup("zjmem_flush", "4"));
    zjmem_options = reinterpret_cast<ZjmemOptions>(dll.lookup("zjmem_options", "12"));
    zjmem_delete = reinterpret_cast<ZjmemDelete>(dll.lookup("zjmem_delete", "4"));

    auto init = reinterpret_cast<ZjmemInit>(dll.lookup("zjmem_init", "4"));
    // A plug-in is told to terminate only after it was told to start.
    may_terminate = !init;
    // Create, read and delete are the least a plug-in must have, and the delete entry serves both
    // widths. Write, refresh, flush and options may stay null.
    const bool set_64 = zjmem_create_64 && zjmem_delete && zjmem_read_64;
    const bool set_32 = zjmem_create && zjmem_delete && zjmem_read;
    if (!set_64 && !set_32) {
        error = "can't find ZJ memory extension entrypoints";
        return;
    }
    if (init) {
        // Raised before the call, so a plug-in whose init returns 0 is still terminated.
        may_terminate = true;
        // Refusing without a message leaves the plug-in usable but without
        // callbacks.
        if (init(&error) == 0)
            return;
    }
    if (auto memacc = reinterpret_cast<ZjmemMemacc>(dll.lookup("zjmem_memacc", "8")))
        memacc(ext_read_callback, ext_write_callback);
    if constexpr (wide_numbers) {
        if (auto memacc64 = reinterpret_cast<ZjmemMemacc64>(dll.lookup("zjmem_memacc_64", "8")))
            memacc64(ext_read64_callback, ext_write64_callback);
    }
}

MemExt::~MemExt()
{
    // The body runs before the dll member is destroyed, so the entry is called while the library
    // object still exists.
    if (zjmem_term && may_terminate)
        zjmem_term();
}

MemExt* find_or_load_mem_ext(const char* plugin_name, char* error)
{
    for (ListElement* e = mem_ext_list->head; e; e = e->next) {
        auto* ext = static_cast<MemExt*>(e);
        if (std::strcmp(ext->name, plugin_name) == 0)
            return ext;
    }
    // A name of 103 characters fits the buffer with its ending zero; 104 is refused.
    if (std::strlen(plugin_name) > std::size_t(MEM_EXT_NAME_MAX)) {
        std::snprintf(error, MEM_SECTION_ERROR_SIZE, "memory extension name too long");
        return nullptr;
    }
    auto* ext = new (std::nothrow) MemExt(plugin_name);
    if (!ext) {
        std::snprintf(error, MEM_SECTION_ERROR_SIZE, "can't load");
        return nullptr;
    }
    if (ext->error) {
        // Copied before the delete, since init may have pointed error at text inside the plug-in.
        std::snprintf(error, MEM_SECTION_ERROR_SIZE, "%s", ext->error);
        delete ext;
        return nullptr;
    }
    // From here the list keeps the extension until MemInitTerm deletes it, after the sections.
    mem_ext_list->append(ext);
    return ext;
}

namespace {

Number join_halves(std::uint32_t low, std::uint32_t high)
{
    // A narrow build drops high, but it never hands the callbacks that use this to a plug-in.
    if constexpr (wide_numbers)
        return Number(std::uint64_t(high) << 32 | low);
    (void)high;
    return Number(low);
}

// Plug-ins that read through the system may reach their own sections again;
// the depth limit ends such chains.
template <class Walk>
int guarded(Walk walk)
{
    // The outermost call sees 0, so twenty nested calls go through and the twenty-first gives 0.
    if (memacc_depth >= MEMACC_MAX_DEPTH)
        return 0;
    ++memacc_depth;
    // The walk can re-enter this function through a plug-in, so the count is raised before it and
    // lowered after.
    const int result = walk();
    --memacc_depth;
    return result;
}

}  // namespace

int ext_read_callback(std::uint32_t address, unsigned char* out)
{
    return guarded([&] { return mem_read_byte_raw(mem_section_list, out, Number(address)); });
}

int ext_write_callback(std::uint32_t address, int value)
{
    // Just the low byte of value is written: 0x1FF stores 0xFF.
    return guarded([&] { return mem_write_byte_raw(mem_section_list, static_cast<unsigned char>(value), Number(address)); });
}

int ext_read64_callback(std::uint32_t address_low, std::uint32_t address_high, unsigned char* out)
{
    return guarded([&] { return mem_read_byte_raw(mem_section_list, out, join_halves(address_low, address_high)); });
}

int ext_write64_callback(std::uint32_t address_low, std::uint32_t address_high, int value)
{
    return guarded([&] {
        return mem_write_byte_raw(mem_section_list, static_cast<unsigned char>(value),
                                  join_halves(address_low, address_high));
    });
}

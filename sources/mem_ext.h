// One loaded memory-extension plug-in, shared by every section naming it.
#pragma once

#include "foundation/list.h"
#include "sources/extension_dll.h"
#include "sources/zjmem_interface.h"

inline constexpr int MEM_EXT_NAME_MAX = 103;
// Callbacks nested this deep give 0 without reading or writing.
inline constexpr int MEMACC_MAX_DEPTH = 20;

extern int memacc_depth;

class MemExt : public ListElement {
public:
    explicit MemExt(const char* plugin_name);
    ~MemExt() override;

    // Null when usable, else the message of the failed load.
    const char* error = nullptr;
    ExtensionDll dll;
    ZjmemCreate zjmem_create = nullptr;
    ZjmemRead zjmem_read = nullptr;
    ZjmemWrite zjmem_write = nullptr;
    ZjmemCreate64 zjmem_create_64 = nullptr;
    ZjmemRead64 zjmem_read_64 = nullptr;
    ZjmemWrite64 zjmem_write_64 = nullptr;
    ZjmemRefresh zjmem_refresh = nullptr;
    ZjmemFlush zjmem_flush = nullptr;
    ZjmemOptions zjmem_options = nullptr;
    ZjmemDelete zjmem_delete = nullptr;
    ZjmemTerm zjmem_term = nullptr;
    char name[MEM_EXT_NAME_MAX + 1];

private:
    // Whether the plug-in may be told to terminate: its initialise entry ran,
    // or it has none.
    bool may_terminate = false;
};

// The loaded extension of that name, loading it on first use; null with the
// message in error (MEM_SECTION_ERROR_SIZE bytes).
MemExt* find_or_load_mem_ext(const char* plugin_name, char* error);

// The callbacks handed to plug-ins: the sections walked without the address
// mask and the mapping. After the sections are torn down at exit they find
// nothing.
int ext_read_callback(std::uint32_t address, unsigned char* out);
int ext_write_callback(std::uint32_t address, int value);
int ext_read64_callback(std::uint32_t address_low, std::uint32_t address_high, unsigned char* out);
int ext_write64_callback(std::uint32_t address_low, std::uint32_t address_high, int value);

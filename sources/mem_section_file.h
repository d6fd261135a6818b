// A binary file read whole into memory at a base address.
#pragma once

#include "sources/mem_section.h"

#include <cstddef>

// Files of this many bytes or more are refused.
inline constexpr unsigned long long MEM_FILE_SIZE_LIMIT = 0xF0000000ULL;
inline constexpr int MEM_FILE_PATH_MAX = 503;

class MemSectionFile : public MemSection {
public:
    MemSectionFile(const char* path, Number base);
    ~MemSectionFile() override;

    const char* error() const override { return error_text; }
    const char* name() const override { return path_name; }
    void refresh() override {}
    int read_byte(unsigned char* out, Number address) override;
    int write_byte(unsigned char value, Number address) override;
    int has_unsaved_changes() const override { return modified; }
    // Writes the new contents beside the file and puts them in its place
    // only when every byte is written, so a failed save leaves it whole.
    int save() override;
    int set_options(const char* options, const char** message) override;

    Number base_address() const { return base; }
    Number byte_count() const { return size; }

private:
    char path_name[MEM_FILE_PATH_MAX + 1];
    Number base;
    Number size;
    unsigned char* data;
    std::size_t data_capacity;  // bytes mapped for data
    const char* error_text;
    int modified;
};

// A binary file, or a device, read whole into memory at a base address.
#pragma once

#include "sources/changed_ranges.h"
#include "sources/mem_section.h"

#include <cstddef>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>

// Files of this many bytes or more are refused.
inline constexpr unsigned long long MEM_FILE_SIZE_LIMIT = 0xF0000000ULL;
inline constexpr int MEM_FILE_PATH_MAX = 503;
// Room for a save failure's text: the path and the reason, with its NUL.
inline constexpr int MEM_FILE_SAVE_FAILURE_SIZE = MEM_FILE_PATH_MAX + 128;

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
    // Writes the changed bytes into the file that was read, and only
    // there; a file whose name is gone is made again there with every byte.
    int save() override;
    // True when st (from stat or fstat) is the file this section reads and saves into.
    bool holds(const struct stat& st) const;
    int set_options(const char* options, const char** message) override;
    const char* save_failure() const override { return failure[0] ? failure : nullptr; }
    const char* error_reason() const override { return descriptors_out ? std::strerror(descriptors_out) : nullptr; }

    Number base_address() const { return base; }
    Number byte_count() const { return size; }

private:
    char path_name[MEM_FILE_PATH_MAX + 1];
    Number base;
    Number size;
    unsigned char* data;
    std::size_t data_capacity;  // bytes mapped for data
    const char* error_text;
    // The open failed for want of descriptors (EMFILE or ENFILE), else 0.
    int descriptors_out = 0;
    int modified;
    // What was read: the file a save may write into, shared by every
    // section of that file; null after an error.
    struct HeldFile;
    HeldFile* file = nullptr;
    static HeldFile* held_files;
    ChangedRanges changes;
    // The name was a symbolic link when the file was read.
    bool through_link = false;
    // The write under way is the first of a file made again: every byte.
    bool write_whole = false;
    // Making the file again stopped part of the way, so the file may end
    // before the section does; the next save writes on from its end.
    bool short_of_size = false;
    char failure[MEM_FILE_SAVE_FAILURE_SIZE] = "";

    void hold(int fd, const struct stat& st);
    void join(HeldFile* held);
    void release();
    int create_again();
    bool links_to_deleted_file() const;
    int write_changes(int fd, off_t file_end) const;
    int saved();
    int refused(const char* reason);
    int failed(int error);
};

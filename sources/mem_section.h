// Target memory: an address space assembled from sections in precedence
// order, and the byte access every reader and writer of it goes through.
#pragma once

#include "foundation/list.h"
#include "foundation/number.h"

class MemExt;

// Room for any message of a section argument, with its NUL.
inline constexpr int MEM_SECTION_ERROR_SIZE = 201;

class MemSection : public ListElement {
public:
    ~MemSection() override = default;
    // Null when the section is usable.
    virtual const char* error() const = 0;
    virtual const char* name() const = 0;
    // Fetches the data again where the source allows.
    virtual void refresh() = 0;
    virtual int read_byte(unsigned char* out, Number address) = 0;
    virtual int write_byte(unsigned char value, Number address) = 0;
    virtual int has_unsaved_changes() const = 0;
    // 1 when saved or nothing to save.
    virtual int save() = 0;
    // 1 when accepted, else 0 with *message set to a text to show.
    virtual int set_options(const char* options, const char** message) = 0;
    // After a failed save, the reason when the section can tell more than
    // that it failed; null otherwise.
    virtual const char* save_failure() const { return nullptr; }
    // With an error, the system's reason when it says what ran out (the
    // descriptors for open files); null otherwise.
    virtual const char* error_reason() const { return nullptr; }
};

extern ListOf<MemSection>* mem_section_list;
extern ListOf<MemExt>* mem_ext_list;

// Width of the target address space (8 to number_bits) and its mask.
extern Number address_bits;
extern Number address_mask;
// Addresses are segment:offset, mapped to 20-bit physical addresses.
extern int seg_off_mapping;

// Sets address_bits and address_mask; the caller has checked the range.
void set_address_bits(int bits);

// "binfile@addr" or "ext!args@addr": builds the section and appends it.
// 0 with the message in error (MEM_SECTION_ERROR_SIZE bytes), and in reason
// (as big, when given) the section's error_reason or an empty text.
int add_memory_section(ListOf<MemSection>* list, const char* argument, char* error, char* reason = nullptr);

// Through the address mask and the segment:offset mapping; the first
// section that has the address answers.
int mem_read_byte(ListOf<MemSection>* list, unsigned char* out, Number address);
int mem_write_byte(ListOf<MemSection>* list, unsigned char value, Number address);
// The same walk on the address as given.
int mem_read_byte_raw(ListOf<MemSection>* list, unsigned char* out, Number address);
int mem_write_byte_raw(ListOf<MemSection>* list, unsigned char value, Number address);

// The address that mem_read_byte and mem_write_byte walk the sections with.
Number map_target_address(Number address);

void refresh_sections(ListOf<MemSection>* list);
void rotate_sections_forward(ListOf<MemSection>* list);
void rotate_sections_backward(ListOf<MemSection>* list);

// Owns both global lists: creates them before the program entry and, at
// exit, destroys every section before the extensions that serve them.
class MemInitTerm {
public:
    MemInitTerm();
    ~MemInitTerm();
    MemInitTerm(const MemInitTerm&) = delete;
    MemInitTerm& operator=(const MemInitTerm&) = delete;
};

extern MemInitTerm mem_init_term;

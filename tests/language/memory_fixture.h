// A small target memory for language tests: byte arrays at chosen bases put
// in the global section list for the life of the fixture.
#pragma once

#include <string>
#include <vector>

#include "foundation/number.h"
#include "sources/mem_section.h"

class TestSection : public MemSection {
public:
    TestSection(Number base_, std::vector<unsigned char> bytes_, bool writable_ = true)
        : base(base_), bytes(std::move(bytes_)), writable(writable_) {}

    const char* error() const override { return nullptr; }
    const char* name() const override { return "test"; }
    void refresh() override {}
    int read_byte(unsigned char* out, Number address) override
    {
        // Attempts are counted and logged before the range check, so reads that miss the section
        // show up in reads and read_order too.
        ++reads;
        read_order.push_back(address);
        if (!has(address))
            return 0;
        *out = bytes[address - base];
        return 1;
    }
    int write_byte(unsigned char value, Number address) override
    {
        // A refused write returns 0 and leaves the bytes as they were. Writes are not counted in
        // reads or read_order.
        if (!writable || !has(address))
            return 0;
        bytes[address - base] = value;
        return 1;
    }
    int has_unsaved_changes() const override { return 0; }
    int save() override { return 1; }
    int set_options(const char*, const char** message) override
    {
        *message = "no options";
        return 0;
    }

    // One comparison covers both ends because Number is unsigned. With base 0x200 and two bytes,
    // 0x201 gives 1 and is inside, 0x202 gives 2 and is outside, and 0x1FF wraps round to a huge
    // value and is outside.
    bool has(Number address) const { return address - base < bytes.size(); }

    Number base;
    std::vector<unsigned char> bytes;
    bool writable;
    int reads = 0;
    std::vector<Number> read_order;
};

// Owns the sections it adds; the global list is empty again afterwards.
class MemoryFixture {
public:
    // Clearing at the start as well keeps sections left by earlier code from answering reads meant
    // for this fixture.
    MemoryFixture() { mem_section_list->clear(); }
    ~MemoryFixture() { mem_section_list->clear(); }
    MemoryFixture(const MemoryFixture&) = delete;
    MemoryFixture& operator=(const MemoryFixture&) = delete;

    TestSection* add(Number base, std::vector<unsigned char> bytes, bool writable = true)
    {
        auto* s = new TestSection(base, std::move(bytes), writable);
        mem_section_list->append(s);
        // The pointer lets a test look at reads, read_order and bytes, and is meant for use only
        // while the fixture lives.
        return s;
    }
    TestSection* add_text(Number base, const std::string& text)
    {
        // The characters are copied without a terminating NUL, so a test that needs one in memory
        // must put it in the text.
        return add(base, std::vector<unsigned char>(text.begin(), text.end()));
    }
};

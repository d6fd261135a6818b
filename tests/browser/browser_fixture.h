// Target memory and definitions made by the browser tests themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "browser/browser_settings.h"
#include "browser/front_end.h"
#include "browser/prefix_columns.h"
#include "foundation/number.h"
#include "language/definition_store.h"
#include "language/parser.h"
#include "sources/mem_section.h"

// Bytes at a base address, readable and writable.
class BytesSection : public MemSection {
public:
    BytesSection(Number base_, std::vector<unsigned char> bytes_) : base(base_), bytes(std::move(bytes_)) {}
    const char* error() const override { return nullptr; }
    const char* name() const override { return "bytes"; }
    void refresh() override {}
    int read_byte(unsigned char* out, Number address) override
    {
        // The subtraction is unsigned, so one comparison refuses addresses on both sides. With
        // base 0x10 and two bytes, 0x12 gives 2, which is not below the size, and 0xF wraps to a
        // huge value.
        if (address - base >= bytes.size())
            return 0;
        *out = bytes[address - base];
        return 1;
    }
    int write_byte(unsigned char value, Number address) override
    {
        if (address - base >= bytes.size())
            return 0;
        bytes[address - base] = value;
        return 1;
    }
    // Writes go straight into the vector, so nothing is ever pending and save() has no work to do.
    int has_unsaved_changes() const override { return 0; }
    int save() override { return 1; }
    int set_options(const char*, const char** message) override
    {
        *message = "no options";
        return 0;
    }

    Number base;
    std::vector<unsigned char> bytes;
};

// Each test starts from empty memory, empty definitions and the initial
// display settings.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The section list, the definitions and the display settings are globals that outlive a
        // test, so each one is put back here before the next test runs.
        mem_section_list->clear();
        reset_definition_store();
        forget_raised_open_levels();
        // The expected messages spell addresses with eight hexadecimal digits, as in 0x00000010,
        // which goes with 32-bit addresses.
        set_address_bits(32);
        show_address_column = show_offset_column = show_length_column = 0;
        show_index_column = 1;
        symbolic_addresses = 0;
        index_radix = INDEX_HEX;
        max_lines = 4096;
        max_depth = 8;
        update_index_formats();
    }
    void TearDown() override { mem_section_list->clear(); }

    BytesSection* add_bytes(Number base, std::vector<unsigned char> bytes)
    {
        auto* s = new BytesSection(base, std::move(bytes));
        // The fixture keeps no pointer of its own. The returned one lets a test inspect bytes and
        // should not be used once the list has been cleared.
        mem_section_list->append(s);
        return s;
    }

    // Reads definitions as the initialisation file would.
    void define(const char* text)
    {
        std::istringstream in(text);
        std::ostringstream err;
        Parser parser("test.ini", in, err);
        parser.advance();
        // A fatal assertion in a helper leaves only the helper, so the calling test still runs on
        // after a parse error.
        ASSERT_TRUE(parser.parse_statements()) << err.str();
    }

    Defn* def(const char* name)
    {
        Defn* d = find_defn(String(name));
        EXPECT_NE(d, nullptr) << name;
        return d;
    }

    Field* field(const char* def_name, const char* field_name)
    {
        Field* f = find_field(def(def_name), String(field_name));
        EXPECT_NE(f, nullptr) << field_name;
        return f;
    }
};

// Little-endian bytes of a value.
inline void put_le(std::vector<unsigned char>& bytes, std::size_t at, std::uint64_t value, int n)
{
    // Value 0x1234 with n 2 stores 0x34 at at and 0x12 at at + 1. The vector must already hold at
    // + n bytes, and n may be at most 8 because the value has 64 bits.
    for (int i = 0; i < n; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

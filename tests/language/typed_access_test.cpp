/*
 * Checks how numbers are read from and written to memory by type, byte order and bit range, and
 * how a Field builds on that. Each test puts small sections of bytes into a memory fixture, calls
 * the typed access functions at addresses near 0x100 or at the ends of the address space, and
 * compares values and section bytes. A BitRange lists the number's highest bit, then the highest
 * and lowest bit that are used: {7, 7, 4} is the upper half of a byte. Field tests add pointer
 * arithmetic, computed fields and validity conditions.
 */
#include <vector>

#include <gtest/gtest.h>

#include "eval_support.h"
#include "language/typed_access.h"
#include "memory_fixture.h"

namespace {

class TypedAccessTest : public StoreTest {
protected:
    MemoryFixture memory;
};

constexpr Number A = 0x100;

// A row has two expected values because sign extension fills a whole Number, which is 64 or 32
// bits wide depending on the build.
struct ReadCase {
    int type;
    std::uint32_t attributes;
    BitRange range;
    Number address;
    bool ok;
    unsigned long long value64, value32;
};

TEST_F(TypedAccessTest, ReadsJoinCutAndExtend)
{
    // 0x100: 01 02 03   0x103: 01 02 83   0x106: AB   0x107: F0 ... F0
    std::vector<unsigned char> bytes = {0x01, 0x02, 0x03, 0x01, 0x02, 0x83, 0xAB};
    // Pads the seven bytes to 15, so eight bytes of 0xF0 lie at 0x107 to 0x10E and the section
    // ends there.
    bytes.resize(15, 0xF0);
    memory.add(A, bytes);
    const int top64 = wide_numbers ? FT_N32 + 4 : FT_N32;  // n64, or n32 where it is absent
    // The byte AB is 10101011. Bits 7 to 4 give 0xA, whose top bit is set, so the signed read
    // fills the rest with ones. A range of one bit is its own sign: bit 4 is clear and reads as 0,
    // bit 5 is set and reads as all ones. The failing n32 at 0x10C misses its last byte, as 0x10F
    // lies outside the section.
    const ReadCase cases[] = {
        {FT_N24, 0, {23, 23, 0}, A, true, 0x030201, 0x030201},
        {FT_N24, ATTR_BE, {23, 23, 0}, A, true, 0x010203, 0x010203},
        {FT_N24, ATTR_SIGNED, {23, 23, 0}, A + 3, true, 0xFFFFFFFFFF830201ull, 0xFF830201ull},
        {FT_N24, ATTR_SIGNED | ATTR_BE, {23, 23, 0}, A + 3, true, 0x010283, 0x010283},
        {FT_N16, ATTR_BE, {15, 15, 0}, A, true, 0x0102, 0x0102},
        {FT_N8, 0, {7, 7, 4}, A + 6, true, 0xA, 0xA},
        {FT_N8, ATTR_SIGNED, {7, 7, 4}, A + 6, true, 0xFFFFFFFFFFFFFFFAull, 0xFFFFFFFAull},
        {FT_N8, 0, {7, 3, 0}, A + 6, true, 0xB, 0xB},
        {FT_N8, ATTR_SIGNED, {7, 7, 0}, A + 6, true, 0xFFFFFFFFFFFFFFABull, 0xFFFFFFABull},
        {FT_N8, ATTR_SIGNED, {7, 4, 4}, A + 6, true, 0, 0},
        {FT_N8, ATTR_SIGNED, {7, 5, 5}, A + 6, true, ~0ull, 0xFFFFFFFFull},
        // The highest bits of the widest number, signed: all ones.
        {top64, ATTR_SIGNED | ATTR_BE,
         {number_bits - 1, number_bits - 1, number_bits - 4}, A + 7,
         true, ~0ull, 0xFFFFFFFFull},
        {top64, ATTR_BE, whole_bit_range(number_bits - 1), A + 7, true, 0xF0F0F0F0F0F0F0F0ull,
         0xF0F0F0F0ull},
        // A byte missing at the end.
        {FT_N32, 0, {31, 31, 0}, A + 12, false, 0, 0},
        {FT_N8, 0, {7, 7, 0}, A - 1, false, 0, 0},
        // Codes that are no number type read nothing and fail.
        {FT_EXPR, 0, {7, 7, 0}, A, false, 0, 0},
        {FT_BUF, 0, {7, 7, 0}, A, false, 0, 0},
    };
    for (const ReadCase& c : cases) {
        // Starts with a value no row expects, so a read that reports success without storing
        // anything is noticed.
        Number value = 0x5A5A;
        bool ok = read_bits(c.type, c.range, c.attributes, c.address, &value);
        EXPECT_EQ(ok, c.ok) << "type " << c.type << " at " << c.address;
        if (c.ok && ok) {
            EXPECT_EQ(value, Number(wide_numbers ? c.value64 : c.value32))
                << "type " << c.type << " at " << c.address;
        }
    }
}

// Extensions see the order of requests: ascending for 1, 2 and 4 bytes and
// for big-endian numbers, from the top down otherwise.
TEST_F(TypedAccessTest, ByteRequestOrder)
{
    TestSection* s = memory.add(A, std::vector<unsigned char>(8, 1));
    Number v;
    ASSERT_TRUE(read_int(FT_N32, 0, A, &v));
    EXPECT_EQ(s->read_order, (std::vector<Number>{A, A + 1, A + 2, A + 3}));
    // The section keeps adding to its list, so the addresses of the previous read have to go
    // first.
    s->read_order.clear();
    ASSERT_TRUE(read_int(FT_N24, 0, A, &v));
    EXPECT_EQ(s->read_order, (std::vector<Number>{A + 2, A + 1, A}));
    s->read_order.clear();
    ASSERT_TRUE(read_int(FT_N24, ATTR_BE, A, &v));
    EXPECT_EQ(s->read_order, (std::vector<Number>{A, A + 1, A + 2}));
}

// The byte after the top of the address space is the byte at 0.
TEST_F(TypedAccessTest, ReadWrapsAtTheTop)
{
    memory.add(number_all_ones & 0xFFFFFFFF, {0xAA});
    memory.add(0, {0xBB});
    Number v;
    ASSERT_TRUE(read_int(FT_N16, 0, number_all_ones, &v));
    // The low byte AA comes from the top address and the high byte BB from address 0.
    EXPECT_EQ(v, 0xBBAAu);
}

// Writing into a bit range keeps every other bit and byte.
TEST_F(TypedAccessTest, WriteBitsRoundTrips)
{
    struct WriteCase {
        int type;
        std::uint32_t attributes;
        BitRange range;
        Number value;
    };
    // The third row writes 0xFF into bits 4 to 11 of 0xA5A5, which gives 0xAFF5. The last one has
    // room for four bits, 2 to 5: of 0xFF it keeps 0xF, and the byte 0xA5 becomes 0xBD.
    const WriteCase cases[] = {
        {FT_N8, 0, {7, 7, 4}, 5},
        {FT_N8, 0, {7, 0, 0}, 0},
        {FT_N16, 0, {15, 11, 4}, 0xFF},
        {FT_N16, ATTR_BE, {15, 11, 4}, 0x3C},
        {FT_N24, 0, {23, 20, 3}, 0x1ABCD},
        {FT_N32, ATTR_BE, {31, 31, 1}, 0x12345678},
        {FT_N32, ATTR_SIGNED, {31, 15, 8}, 0x7F},
        {FT_N16, 0, {15, 15, 0}, 0xBEEF},
        // Bits above the range are dropped, not spilled into neighbours.
        {FT_N8, 0, {7, 5, 2}, 0xFF},
    };
    const unsigned char fill = 0xA5;
    for (const WriteCase& c : cases) {
        // Removes the section of the previous case, which lies at the same addresses and still
        // holds what was written there.
        mem_section_list->clear();
        // Four bytes lie in front of the number, so index 4 is address A, and a write that strays
        // to either side stays visible.
        TestSection* s = memory.add(A - 4, std::vector<unsigned char>(16, fill));
        Number before;
        ASSERT_TRUE(read_int(c.type, c.attributes, A, &before));
        ASSERT_TRUE(write_bits(c.type, c.range, c.attributes, A, c.value));

        Number back;
        // The sign attribute is taken off because a range with its top bit set would come back
        // extended with ones and would not match the plain value.
        ASSERT_TRUE(read_bits(c.type, c.range, c.attributes & ~ATTR_SIGNED, A, &back));
        EXPECT_EQ(back, c.value & low_bits_mask(bit_range_width(c.range)));
        Number after;
        ASSERT_TRUE(read_int(c.type, c.attributes, A, &after));
        Number mask = bit_range_mask(c.range);
        EXPECT_EQ(after & ~mask, before & ~mask) << "bits outside the range changed";
        int n = number_type_size(c.type);
        // The number fills indexes 4 to 4 + n - 1; the other bytes of the section must still hold
        // the fill.
        for (int i = 0; i < 16; ++i)
            if (i < 4 || i >= 4 + n) {
                EXPECT_EQ(s->bytes[i], fill) << "byte " << i << " outside the number changed";
            }
    }
}

TEST_F(TypedAccessTest, WriteExamples)
{
    TestSection* s = memory.add(A, {0xAB, 0, 0, 0, 0});
    // The upper half of 0xAB is replaced by 5 and the lower half B stays.
    EXPECT_TRUE(write_bits(FT_N8, {7, 7, 4}, 0, A, 5));
    EXPECT_EQ(s->bytes[0], 0x5B);
    EXPECT_TRUE(write_int(FT_N32, ATTR_BE, A + 1, 0x01020304));
    EXPECT_EQ(s->bytes, (std::vector<unsigned char>{0x5B, 1, 2, 3, 4}));
    // Neither code is a number type, so both calls fail and the byte written above is untouched.
    EXPECT_FALSE(write_int(FT_EXPR, 0, A, 1));
    EXPECT_FALSE(write_bits(FT_BUF, {7, 3, 0}, 0, A, 1));
    EXPECT_EQ(s->bytes[0], 0x5B);
}

// A write stops at the first byte no section takes; a partial range writes
// nothing when the old number cannot be read.
TEST_F(TypedAccessTest, WritesIntoAGap)
{
    // The two sections leave 0x102 uncovered. The little-endian write stores 0x11 and 0x22, fails
    // at the gap and does not go on to 0x103. The bytes already stored are not taken back.
    TestSection* low = memory.add(A, {0, 0});
    TestSection* high = memory.add(A + 3, {0});
    EXPECT_FALSE(write_int(FT_N32, 0, A, 0x44332211));
    EXPECT_EQ(low->bytes, (std::vector<unsigned char>{0x11, 0x22}));
    EXPECT_EQ(high->bytes[0], 0);

    low->bytes = {0, 0};
    // Here the write begins with the lowest value byte at the highest address: 0x44 goes to 0x103,
    // then 0x102 fails, and the low section is not reached.
    EXPECT_FALSE(write_int(FT_N32, ATTR_BE, A, 0x11223344));
    EXPECT_EQ(low->bytes, (std::vector<unsigned char>{0, 0}));
    EXPECT_EQ(high->bytes[0], 0x44);

    high->bytes[0] = 0;
    // Bits 0 to 7 would fit into the first byte, but the old number has to be read first to keep
    // its other bits, and that fails at the gap.
    EXPECT_FALSE(write_bits(FT_N32, {31, 7, 0}, 0, A, 0x55));
    EXPECT_EQ(low->bytes, (std::vector<unsigned char>{0, 0}));
    EXPECT_EQ(high->bytes[0], 0);

    // The section is found, but it refuses the write, which counts as a failure just like a gap.
    TestSection* read_only = memory.add(0x300, {7}, false);
    EXPECT_FALSE(write_int(FT_N8, 0, 0x300, 9));
    EXPECT_EQ(read_only->bytes[0], 7);
}

TEST_F(TypedAccessTest, BitRangeArithmetic)
{
    // The range over a full Number is the edge case for the functions below, as shifting by the
    // full width is undefined in C++.
    const BitRange whole = whole_bit_range(number_bits - 1);
    EXPECT_TRUE(bit_range_is_whole(whole));
    EXPECT_FALSE(bit_range_is_whole(BitRange{7, 7, 1}));
    EXPECT_EQ(bit_range_width(BitRange{7, 7, 4}), 4);
    EXPECT_EQ(bit_range_mask(BitRange{7, 7, 4}), 0xF0u);
    EXPECT_EQ(bit_range_mask(whole), number_all_ones);
    EXPECT_EQ(extract_bits(whole, number_all_ones - 1), number_all_ones - 1);
    EXPECT_EQ(extract_bits_signed(whole, 5), 5u);
    // Bits 8 to 11 hold four bits, so 0x12 is cut to 2 and 0xFFFF becomes 0xF2FF.
    EXPECT_EQ(insert_bits(BitRange{15, 11, 8}, 0xFFFF, 0x12), 0xF2FFu);
    EXPECT_EQ(insert_bits(whole, 0x1234, 0x99), 0x99u);
}

// Builds a field that uses the full width of its number type, so an n32 gets the range of bits 0
// to 31. Members not set here, such as mult and add, keep the values a new Field starts with.
Field number_field(Defn* owner, int type, Number offset, std::uint32_t attributes)
{
    Field f;
    f.type = static_cast<std::uint8_t>(type);
    f.offset = offset;
    f.element_size = Number(number_type_size(type));
    f.bit_range = whole_bit_range(8 * number_type_size(type) - 1);
    f.attributes = attributes;
    f.owner = owner;
    return f;
}

TEST_F(TypedAccessTest, PointerTargets)
{
    Defn target("target");
    // ATTR_MUL multiplies by this size, so the value 3 leads to 36.
    target.size = 12;
    struct PointerCase {
        std::uint32_t attributes;
        Number mult, add, value, address;
        unsigned long long expected;
    };
    // With ATTR_SEG the upper 16 bits are shifted by four and added to the lower ones: 0x12340 +
    // 0x5678 is 0x179B8. The sum is cut to 20 bits, so 0x10FFEF becomes 0xFFEF. An alignment code
    // of 3 rounds up to a multiple of 8 and leaves 0x1008 alone, 6 rounds up to 64, and 7 does not
    // round. In the last row 1 * 2 * 12 + 1 is 25, so add comes after both factors and is not
    // multiplied, and the field's address comes on top.
    const PointerCase cases[] = {
        {ATTR_SEG, 1, 0, 0x12345678, 0, 0x179B8},
        {ATTR_SEG, 1, 0, 0xFFFFFFFF, 0, 0x0FFEF},
        {3u << ATTR_ALIGN_SHIFT, 1, 0, 0x1001, 0, 0x1008},
        {3u << ATTR_ALIGN_SHIFT, 1, 0, 0x1008, 0, 0x1008},
        {6u << ATTR_ALIGN_SHIFT, 1, 0, 1, 0, 64},
        {7u << ATTR_ALIGN_SHIFT, 1, 0, 0x1001, 0, 0x1001},
        {ATTR_MUL, 1, 0, 3, 0, 36},
        {0, 3, 4, 5, 0, 19},
        {ATTR_REL, 1, 0, 0x10, 0x2000, 0x2010},
        {ATTR_REL | ATTR_MUL, 2, 1, 1, 0x100, 0x100 + 25},
    };
    for (const PointerCase& c : cases) {
        Field f = number_field(nullptr, FT_N32, 0, ATTR_PTR | c.attributes);
        f.mult = c.mult;
        f.add = c.add;
        EXPECT_EQ(f.pointer_target(&target, c.value, c.address), Number(c.expected))
            << "attributes " << std::hex << c.attributes;
    }
}

TEST_F(TypedAccessTest, FieldFetchStoreGlueAndValidity)
{
    // 0x100: n32 0x00000108 (an address), 0x104: AB, 0x108: n32 0x11223344
    TestSection* s = memory.add(A, {0x08, 0x01, 0, 0, 0xAB, 0, 0, 0, 0x44, 0x33, 0x22, 0x11});
    auto* def = new Defn("rec");
    add_defn(def);
    Field word = number_field(def, FT_N32, 0, ATTR_HEX);
    Field byte = number_field(def, FT_N8, 4, ATTR_HEX);
    byte.name = "b";
    // The def gets a copy, so the name has to be set before this line, and the later changes to
    // the local byte do not reach the def.
    def->fields.append(new Field(byte));

    Number v;
    ASSERT_TRUE(word.fetch(&v, A));
    EXPECT_EQ(v, 0x108u);
    // With ATTR_GLUE the fetched value 0x108 is used as an address and the number found there is
    // the result. byte lacks the attribute, so fetch_glued gives its plain value.
    word.attributes |= ATTR_GLUE;
    ASSERT_TRUE(word.fetch_glued(&v, A));
    EXPECT_EQ(v, 0x11223344u);
    ASSERT_TRUE(byte.fetch_glued(&v, A + 4));
    EXPECT_EQ(v, 0xABu);

    // A computed field: '.' is its address, the owner's fields are named
    // directly, and the value is cut to its bit range.
    Field computed;
    computed.type = FT_EXPR;
    // The offset lets the fetch at A + 8 find the start of the record at A, and from there b at A
    // + 4.
    computed.offset = 8;
    computed.bit_range = BitRange{number_bits - 1, 11, 4};
    computed.expression_text = "b + [n8 .] + 1";
    computed.owner = def;
    ASSERT_TRUE(computed.fetch(&v, A + 8));
    // 0xAB + 0x44 + 1 is 0xF0, and bits 4 to 11 of that give 0xF.
    EXPECT_EQ(v, ((0xABu + 0x44u + 1u) >> 4) & 0xFFu);
    // A computed field has no place in memory to write to, and with ATTR_GLUE its value is not
    // followed as a pointer either.
    EXPECT_FALSE(computed.store(A + 8, 1));
    computed.attributes |= ATTR_GLUE;
    EXPECT_FALSE(computed.fetch_glued(&v, A + 8));
    // An expression that cannot be parsed makes the fetch fail.
    computed.expression_text = "b +";
    EXPECT_FALSE(computed.fetch(&v, A + 8));

    // The value is cut to the eight bits of the field, so the 1 of 0x1CD does not reach the next
    // byte.
    EXPECT_TRUE(byte.store(A + 4, 0x1CD));
    EXPECT_EQ(s->bytes[4], 0xCD);
    EXPECT_EQ(s->bytes[5], 0);

    // Here '.' is the address being tested: the byte at A + 4 is now 0xCD and the one at A + 5 is
    // 0.
    byte.validity_text = "[n8 .] == 0xCD";
    EXPECT_TRUE(byte.is_valid_at(A + 5)) << "validity without ATTR_VALID is not tested";
    byte.attributes |= ATTR_VALID;
    EXPECT_TRUE(byte.is_valid_at(A + 4));
    EXPECT_FALSE(byte.is_valid_at(A + 5));
    // A condition that cannot be evaluated counts as not met, even at the address that was valid
    // before.
    byte.validity_text = "b ==";
    EXPECT_FALSE(byte.is_valid_at(A + 4));
}

}  // namespace

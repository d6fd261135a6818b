/*
 * Reads and writes numbers in target memory byte by byte and finds the values of structure fields
 * from them. A plain field goes from Field::fetch through read_bits and read_int to
 * read_int_bytes; Field::store goes down the matching write path. An expr field is evaluated from
 * its text instead, which may enter fetch again for other fields. Those nested fetches share
 * expr_values and the nesting counters.
 */
#include "language/typed_access.h"

#include <functional>
#include <unordered_map>

#include "language/defn.h"
#include "language/evaluator.h"
#include "language/expression_text.h"
#include "sources/mem_section.h"

namespace {

// The values of expr fields already found during one outermost fetch of an
// expr field. Fields that name each other several times over would
// otherwise be evaluated once for every path through them. Target memory and
// the definitions do not change during one fetch, so a value found once
// stands; it is reused only where its evaluation would again stay within
// max_field_nesting, so the reuse never turns a failure into a value.
struct ExprValueKey {
    const Field* field;
    Number address;
    bool operator==(const ExprValueKey& o) const { return field == o.field && address == o.address; }
};

struct ExprValueKeyHash {
    std::size_t operator()(const ExprValueKey& k) const
    {
        return std::hash<const void*>()(k.field) ^ (std::hash<Number>()(k.address) * 31);
    }
};

struct ExprValue {
    Number value;
    // Deepest nesting its evaluation reached, counted from where it began.
    std::int32_t height;
};

std::unordered_map<ExprValueKey, ExprValue, ExprValueKeyHash> expr_values;
int expr_fetches_running = 0;

// Counts the expr fetches on the stack. Nested ones share the table, and the outermost empties it
// on every way out, since target memory may change before the next fetch.
struct ExprFetchScope {
    ExprFetchScope() { ++expr_fetches_running; }
    ~ExprFetchScope()
    {
        if (--expr_fetches_running == 0)
            expr_values.clear();
    }
    ExprFetchScope(const ExprFetchScope&) = delete;
    ExprFetchScope& operator=(const ExprFetchScope&) = delete;
};

bool is_number_type(int type) { return type >= 0 && type < number_type_count; }

// Bytes of a little-endian number are requested from the highest address
// down, except for the sizes whose reads were always made in ascending order
// (extensions may see the order of requests).
bool ascending_read(int n, std::uint32_t attributes)
{
    return (attributes & ATTR_BE) != 0 || n == 1 || n == 2 || n == 4;
}

}  // namespace

// When a byte fails, result is left at 0, not at a partly joined value. The order of requests does
// not affect the value: bytes 12h 34h give 1234h with ATTR_BE and 3412h without.
bool read_int_bytes(int n, std::uint32_t attributes, Number address, Number* result)
{
    *result = 0;
    unsigned char bytes[number_bytes];
    if (ascending_read(n, attributes)) {
        for (int i = 0; i < n; ++i)
            if (!mem_read_byte(mem_section_list, &bytes[i], address + Number(i)))
                return false;
    } else {
        for (int i = n - 1; i >= 0; --i)
            if (!mem_read_byte(mem_section_list, &bytes[i], address + Number(i)))
                return false;
    }
    Number value = 0;
    if (attributes & ATTR_BE) {
        for (int i = 0; i < n; ++i)
            value = Number(value << 8) | bytes[i];
    } else {
        for (int i = n - 1; i >= 0; --i)
            value = Number(value << 8) | bytes[i];
    }
    if (attributes & ATTR_SIGNED) {
        // Ones from the number's sign bit up. For n = 1 the shift is 7: 80h meets the mask and
        // becomes -128, while 7Fh shares no bit with it and stays 127.
        Number sign_bits = Number(number_all_ones << (8 * n - 1));
        if (value & sign_bits)
            value |= sign_bits;
    }
    *result = value;
    return true;
}

bool read_int(int type, std::uint32_t attributes, Number address, Number* result)
{
    // A code that names no number type reads nothing; calling that a
    // success would hand the caller a value that was never read.
    if (!is_number_type(type))
        return false;
    return read_int_bytes(number_type_size(type), attributes, address, result);
}

bool read_bits(int type, const BitRange& range, std::uint32_t attributes, Number address,
               Number* result)
{
    if (!read_int(type, attributes, address, result))
        return false;
    *result = (attributes & ATTR_SIGNED) ? extract_bits_signed(range, *result)
                                         : extract_bits(range, *result);
    return true;
}

bool write_int_bytes(int n, std::uint32_t attributes, Number address, Number value)
{
    if (attributes & ATTR_BE) {
        for (int i = n - 1; i >= 0; --i) {
            if (!mem_write_byte(mem_section_list, static_cast<unsigned char>(value), address + Number(i)))
                return false;
            value = Number(value >> 8);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            if (!mem_write_byte(mem_section_list, static_cast<unsigned char>(value), address + Number(i)))
                return false;
            value = Number(value >> 8);
        }
    }
    return true;
}

bool write_int(int type, std::uint32_t attributes, Number address, Number value)
{
    if (!is_number_type(type))
        return false;
    return write_int_bytes(number_type_size(type), attributes, address, value);
}

bool write_bits(int type, const BitRange& range, std::uint32_t attributes, Number address,
                Number value)
{
    // A whole range keeps no old bits, so nothing is read first. A partial range writes back all
    // bytes of the number, not just those the range touches.
    if (bit_range_is_whole(range))
        return write_int(type, attributes, address, value);
    Number old_value;
    if (!read_int(type, attributes, address, &old_value))
        return false;
    return write_int(type, attributes, address, insert_bits(range, old_value, value));
}

bool bit_range_is_whole(const BitRange& range) { return range.ms == range.top && range.ls == 0; }

int bit_range_width(const BitRange& range) { return range.ms - range.ls + 1; }

Number bit_range_mask(const BitRange& range)
{
    // Ones from ls to ms: ls = 4 and ms = 7 give F0h. The tests keep each shift below the width of
    // Number, as a shift by the full width is undefined.
    Number mask = number_all_ones;
    if (range.ls != 0)
        mask = range.ls < number_bits ? Number(mask << range.ls) : 0;
    if (range.ms < number_bits - 1)
        mask &= low_bits_mask(range.ms + 1);
    return mask;
}

Number extract_bits(const BitRange& range, Number value)
{
    value &= bit_range_mask(range);
    return range.ls < number_bits ? Number(value >> range.ls) : 0;
}

Number extract_bits_signed(const BitRange& range, Number value)
{
    Number r = extract_bits(range, value);
    // The range's own sign bit, counted within r. Bits 4 to 7 of ABh give r = Ah and d = 3; bit 3
    // is set, so the result is -6. A range as wide as Number has nothing left to extend.
    int d = range.ms - range.ls;
    if (d >= number_bits - 1 || d < 0)
        return r;
    if ((r >> d) & 1)
        r |= Number(number_all_ones << (d + 1));
    return r;
}

Number insert_bits(const BitRange& range, Number old_value, Number new_value)
{
    int w = range.ms - range.ls + 1;
    if (w < number_bits)
        new_value &= low_bits_mask(w > 0 ? w : 0);
    new_value = range.ls < number_bits ? Number(new_value << range.ls) : 0;
    // Putting 5 into bits 4 to 7 of ABh joins 0Bh and 50h to 5Bh. Surplus high bits of the new
    // value were cut above.
    return (old_value & ~bit_range_mask(range)) | (new_value & bit_range_mask(range));
}

Number Field::pointer_target(const Defn* target, Number value, Number address) const
{
    // The order of the steps matters: each works on the result of the one before. target is used
    // only with ATTR_MUL and must not be null then.
    if (attributes & ATTR_MUL)
        value *= target->size;
    value = value * mult + add;
    if (attributes & ATTR_REL)
        value += address;
    if (attributes & ATTR_SEG) {
        std::uint32_t v = static_cast<std::uint32_t>(value);
        // High half is the segment, low half the offset: 12345678h gives 12340h + 5678h = 179B8h.
        // The sum wraps at 1 MB, so FFFF0010h gives 0.
        value = ((Number((v >> 16) & 0xFFFF) << 4) + (v & 0xFFFF)) & 0xFFFFF;
    }
    int code = (attributes & ATTR_ALIGN_MASK) >> 24;
    if (code >= 1 && code <= 6) {
        // Rounds up to a unit of 2 to 64 bytes: with code 2 the unit is 4 and 1001h becomes 1004h.
        Number unit = Number(1) << code;
        value = (value + unit - 1) & ~(unit - 1);
    }
    return value;
}

bool Field::fetch(Number* result, Number address) const
{
    if (type != FT_EXPR)
        return read_bits(type, bit_range, attributes, address, result);
    ExprFetchScope scope;
    const ExprValueKey key{this, address};
    auto known = expr_values.find(key);
    if (known != expr_values.end() && field_nesting + known->second.height < max_field_nesting) {
        // The evaluation around this one went as deep as this one did.
        if (field_nesting + known->second.height > deepest_field_nesting)
            deepest_field_nesting = field_nesting + known->second.height;
        *result = known->second.value;
        return true;
    }
    const std::int32_t start = field_nesting;
    const std::int32_t outer_deepest = deepest_field_nesting;
    // Starts below this fetch's level so that the height covers this evaluation alone, not a
    // deeper one before it. With start 2 and deepest level 5 the height is 3; reused at nesting 4,
    // the value counts as reaching 7.
    deepest_field_nesting = start - 1;
    Number dot = address;
    const bool ok = evaluate_text(expression_text.text(), 0, result, &dot, owner, address - offset);
    const std::int32_t height = deepest_field_nesting - start;
    if (deepest_field_nesting < outer_deepest)
        deepest_field_nesting = outer_deepest;
    if (!ok)
        return false;
    *result = (attributes & ATTR_SIGNED) ? extract_bits_signed(bit_range, *result)
                                         : extract_bits(bit_range, *result);
    // Kept after the cut to the bit range, so a hit needs no second cut. Stored by key, since
    // nested fetches may have added entries and made known invalid. Failures are not kept.
    expr_values[key] = ExprValue{*result, height};
    return true;
}

bool Field::store(Number address, Number value) const
{
    if (type == FT_EXPR)
        return false;
    return write_bits(type, bit_range, attributes, address, value);
}

bool Field::fetch_glued(Number* result, Number address) const
{
    if (!fetch(result, address))
        return false;
    if (!(attributes & ATTR_GLUE))
        return true;
    // A glued field is read a second time at the address its first value gives; an expr field has
    // no such second read and fails.
    if (type == FT_EXPR)
        return false;
    return fetch(result, *result);
}

bool Field::is_valid_at(Number address) const
{
    if (!(attributes & ATTR_VALID))
        return true;
    Number dot = address;
    Number value;
    // A validity text that can't be evaluated makes the field not valid.
    if (!evaluate_text(validity_text.text(), 0, &value, &dot, owner, address - offset))
        return false;
    return value != 0;
}

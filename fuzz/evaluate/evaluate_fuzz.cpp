// libFuzzer target: expression and byte-string texts evaluated against a
// small fixed memory section, defs, a map, variables and macros. After every
// call no field evaluation is left counted and no macro is left busy.
//
// Input: the first byte chooses the entry point and the context, the rest is
// the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "language/definition_store.h"
#include "language/evaluator.h"
#include "language/expression_text.h"
#include "language/lexer.h"
#include "fuzz/support/fuzz_host.h"
#include "sources/mem_section.h"

namespace {

constexpr Number section_base = 0x100;
constexpr std::size_t section_size = 64;

// A 64-byte read-only memory at 0x100 to 0x13F. It keeps a second copy of its bytes so that
// unchanged() can show whether an evaluation wrote to them.
class FixedSection : public MemSection {
public:
    FixedSection()
    {
        for (std::size_t i = 0; i < section_size; ++i)
            bytes[i] = static_cast<unsigned char>(i * 37 + 1);
        // Eight bytes with a zero in the middle, at address 0x108, so a string read there can stop
        // after "hello".
        std::memcpy(bytes + 8, "hello\0ab", 8);
        // Two linked records at 0x120 and 0x130, the second pointing back.
        bytes[0x24] = 0x30; bytes[0x25] = 0x01; bytes[0x26] = 0; bytes[0x27] = 0;
        // Pointers are stored low byte first: 20 01 00 00 at 0x134 is 0x120. That is offset 4 of
        // the record at 0x130, where "next" lies.
        bytes[0x34] = 0x20; bytes[0x35] = 0x01; bytes[0x36] = 0; bytes[0x37] = 0;
        std::memcpy(original, bytes, section_size);
    }
    const char* error() const override { return nullptr; }
    const char* name() const override { return "fuzz"; }
    void refresh() override {}
    int read_byte(unsigned char* out, Number address) override
    {
        // One comparison covers both ends: an address below the base wraps round to a huge offset
        // and is refused too.
        if (address - section_base >= section_size)
            return 0;
        *out = bytes[address - section_base];
        return 1;
    }
    int write_byte(unsigned char, Number) override { return 0; }
    int has_unsaved_changes() const override { return 0; }
    int save() override { return 1; }
    int set_options(const char*, const char** message) override
    {
        *message = "no options";
        return 0;
    }
    bool unchanged() const { return std::memcmp(bytes, original, section_size) == 0; }

    unsigned char bytes[section_size];
    unsigned char original[section_size];
};

FixedSection* section = nullptr;
Defn* record = nullptr;

// Appends a field to def and returns it so the caller can adjust it. Number types get their size
// and full bit range from the type, so a 4-byte number covers bits 0 to 31. Buffers and nested
// defs get neither here, so the caller sets their element_size.
Field* add_field(Defn* def, const char* name, int type, Number offset)
{
    auto* f = new Field;
    f->name = name;
    f->type = static_cast<std::uint8_t>(type);
    f->offset = offset;
    if (type < number_type_count) {
        f->element_size = Number(number_type_size(type));
        f->bit_range = whole_bit_range(8 * number_type_size(type) - 1);
    } else if (type == FT_EXPR) {
        f->bit_range = whole_bit_range(number_bits - 1);
    }
    f->attributes = ATTR_HEX;
    f->owner = def;
    def->fields.append(f);
    return f;
}

// Lexes the body into the macro's token list and registers the macro once it is complete. The end
// token is not stored, so an empty body gives an empty list.
void add_macro_text(const char* name, std::vector<const char*> parameters, const char* body)
{
    auto* m = new Macro(name);
    for (const char* p : parameters)
        m->parameters.append(new Parameter(p));
    std::istringstream in(body);
    std::ostringstream err;
    Lexer lexer(in, err, "");
    // The tokens are cloned because t is overwritten on each pass.
    for (Sym t = lexer.next_token(); t.kind != SYM_EOF; t = lexer.next_token())
        m->body.append(t.clone());
    add_macro(m);
}

// Runs once, and its defs, map, variables and macros serve every later input, so an evaluation
// must leave them as it found them.
void build_fixture()
{
    section = new FixedSection;
    mem_section_list->append(section);

    auto* pair = new Defn("pair");
    add_field(pair, "lo", FT_N8, 0);
    add_field(pair, "hi", FT_N8, 1);
    pair->size = 2;
    add_defn(pair);

    record = new Defn("rec");
    add_field(record, "value", FT_N32, 0);
    Field* next = add_field(record, "next", FT_N32, 4);
    next->attributes |= ATTR_PTR;
    next->pointer_target_name = "rec";
    Field* arr = add_field(record, "arr", FT_N16, 8);
    arr->count = 3;
    add_field(record, "name", FT_BUF, 14)->element_size = 2;
    Field* p = add_field(record, "p", FT_DEF, 16);
    p->nested_def = pair;
    p->element_size = 2;
    // Refers to itself, so evaluating it must be stopped by the evaluator's own nesting limit or
    // error handling.
    add_field(record, "self", FT_EXPR, 0)->expression_text = "self + 1";
    add_field(record, "twice", FT_EXPR, 0)->expression_text = "value * 2 + [n8 .]";
    // Overlaps the last byte of "value". In the record at 0x120 that byte is 35 * 37 + 1 = 1296,
    // cut to 0x10, which passes the check.
    Field* valid = add_field(record, "checked", FT_N8, 3);
    valid->attributes |= ATTR_VALID;
    valid->validity_text = "checked < 0x80";
    record->size = 16;
    add_defn(record);

    auto* map = new Map("colours");
    map->maplets.append(new Maplet("red", 1));
    map->maplets.append(new Maplet("green", 2));
    add_map(map);
    add_var(new Var("len", 5));
    add_var(new Var("nosym", 0x100));

    add_macro_text("INC", {"a"}, "(a) + 1");
    add_macro_text("PAIR", {"a", "b"}, "[n16 a] b");
    // Expands to its own name, which exercises the busy mark that no_macro_busy() looks for
    // afterwards.
    add_macro_text("LOOP", {}, "LOOP + 1");
    add_macro_text("EMPTY", {}, "");
}

bool no_macro_busy()
{
    for (auto& bucket : macro_table) {
        ListIterOf<Macro> it(bucket);
        for (Macro* m = it.first(); m; m = it.next())
            if (m->busy)
                return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!section)
        build_fixture();
    if (size == 0)
        return 0;
    unsigned mode = data[0];
    // The copy adds the terminating zero that the raw input lacks. A zero byte inside the input
    // ends the text early.
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    reset_break_budget();

    if (mode & 1) {
        // One byte more than the evaluator is told about: the 0xEE in it must survive, or the call
        // wrote past the length it was given.
        unsigned char buffer[max_search_pattern + 1];
        buffer[max_search_pattern] = 0xEE;
        std::uint32_t length = max_search_pattern;
        if (parse_bytes_text(text.c_str(), 0, buffer, &length) && length > max_search_pattern)
            std::abort();
        if (buffer[max_search_pattern] != 0xEE)
            std::abort();
    } else {
        // The result is ignored, since a text that fails to evaluate is a normal input. Mode 6,
        // for example, passes a dot of 0x120, the record def and address 0x120; mode 8 passes
        // neither dot nor def, and 0x130.
        Number dot = 0x120;
        Number value = 0;
        evaluate_text(text.c_str(), 0, &value, (mode & 2) ? &dot : nullptr,
                      (mode & 4) ? record : nullptr, (mode & 8) ? 0x130 : 0x120);
    }
    // Checked after failed evaluations as well, because a leftover count or busy macro would
    // change how the next input behaves.
    if (field_nesting != 0 || !no_macro_busy() || !section->unchanged())
        std::abort();
    return 0;
}

// A made-up instruction set for the test disassemblers, decoded through the
// callbacks the system hands over:
//   00       nop
//   01 d     jmp to the address after it plus the signed byte d (code reference)
//   02 d     ld from the address after it plus the byte d (data reference)
//   03       ret
//   04       halt, of length 0
//   FF       not an instruction
//   other    db with the byte
// Jump and load targets show as "symbol", "symbol+0xN" or "0xN".
#pragma once

#include "plugin_support.h"
#include "sources/zjdis_interface.h"

#include <cstring>

namespace fake {

// Decodes bytes fetched through four callback pointers, which stay null until an initialise entry
// built from the macros below stores them. An exported entry calls disassemble or reference; both
// go through decode, which fetches bytes with read, and disassemble then passes the result to
// format, which asks symbol for a target's name. The wide flag runs through the whole path and
// picks the 64-bit or 32-bit callbacks and the address arithmetic. A null callback counts as a
// failed read or an unknown symbol, so decoding before initialisation just fails.
inline ZjdisReadCallback read32 = nullptr;
inline ZjdisSymbolCallback symbol32 = nullptr;
inline ZjdisRead64Callback read64 = nullptr;
inline ZjdisSymbol64Callback symbol64 = nullptr;
// Consulted by format each time, so a change affects the next instruction shown.
inline bool upper_case = false;

// Lets reference tell jumps from loads: asking for the code reference of an ld fails although it
// has a target.
enum class Kind { plain, code_ref, data_ref };

struct Instruction {
    // Zero is a valid length, used by halt, so success has to be taken from decode's result and
    // not from this.
    std::uint64_t length = 0;
    Kind kind = Kind::plain;
    // Meaningful only when kind is not plain.
    std::uint64_t target = 0;
    // Points at a literal in lower case; format changes its own copy.
    const char* mnemonic = "";
    unsigned char byte = 0;
};

// The 32-bit entries see a 32-bit address space: their arithmetic wraps
// there.
inline std::uint64_t wrap(std::uint64_t a, bool wide) { return wide ? a : std::uint32_t(a); }

// The 64-bit callback takes the address as two 32-bit halves, low first.
inline bool read(std::uint64_t a, bool wide, unsigned char* out)
{
    if (wide)
        return read64 && read64(std::uint32_t(a), std::uint32_t(a >> 32), out);
    return read32 && read32(std::uint32_t(a), out);
}

inline bool symbol(std::uint64_t a, bool wide, char* name, std::uint64_t* offset)
{
    if (wide)
        return symbol64 && symbol64(std::uint32_t(a), std::uint32_t(a >> 32), name, offset);
    // The 32-bit callback writes a 32-bit offset, so it needs a variable of that width before the
    // value is widened for the caller.
    std::uint32_t o = 0;
    const bool found = symbol32 && symbol32(std::uint32_t(a), name, &o);
    *offset = o;
    return found;
}

// On failure the instruction may be partly filled, as when an operand can't be read, so callers
// must drop it.
inline bool decode(std::uint64_t a, bool wide, Instruction* in)
{
    unsigned char op = 0, d = 0;
    if (!read(a, wide, &op) || op == 0xff)
        return false;
    in->byte = op;
    in->length = 1;
    switch (op) {
    case 0x00: in->mnemonic = "nop"; return true;
    case 0x03: in->mnemonic = "ret"; return true;
    // A caller that steps by the length stays on this address.
    case 0x04: in->mnemonic = "halt"; in->length = 0; return true;
    case 0x01:
    case 0x02:
        // An unreadable operand fails the whole instruction instead of falling back to db. In the
        // narrow case an opcode at 0xffffffff takes its operand from address 0.
        if (!read(wrap(a + 1, wide), wide, &d))
            return false;
        in->length = 2;
        in->kind = op == 0x01 ? Kind::code_ref : Kind::data_ref;
        in->mnemonic = op == 0x01 ? "jmp" : "ld";
        // Both count from the end of the instruction, but only jmp extends the sign. At 0x10 with
        // operand 0xfe, jmp goes to 0x12 - 2 = 0x10 and ld to 0x12 + 0xfe = 0x110. A narrow jmp at
        // 0 with operand 0x80 wraps to 0xffffff82.
        in->target = wrap(op == 0x01 ? a + 2 + std::uint64_t(std::int64_t(std::int8_t(d))) : a + 2 + d, wide);
        return true;
    default: in->mnemonic = "db"; return true;
    }
}

// The text buffer must have room for ZJDIS_TEXT_SIZE characters; longer output is cut there and
// still terminated.
inline void format(const Instruction& in, bool wide, char* text)
{
    char mnemonic[8];
    std::snprintf(mnemonic, sizeof mnemonic, "%s", in.mnemonic);
    // The arithmetic holds for lower-case ASCII letters only, which is all that decode's mnemonics
    // contain. A new one with digits or punctuation would be garbled, and one over seven letters
    // cut short.
    for (char* c = mnemonic; *c && upper_case; ++c)
        *c = char(*c - 'a' + 'A');
    if (in.kind == Kind::plain) {
        // Compares the original mnemonic, since the local copy reads "DB" when upper case is on.
        if (in.length && std::strcmp(in.mnemonic, "db") == 0)
            std::snprintf(text, ZJDIS_TEXT_SIZE, "%s 0x%02x", mnemonic, in.byte);
        else
            std::snprintf(text, ZJDIS_TEXT_SIZE, "%s", mnemonic);
        return;
    }
    char name[ZJDIS_SYMBOL_NAME_SIZE] = "";
    std::uint64_t offset = 0;
    // For ld with target 0x110 the three outcomes are "ld 0x110" without a symbol, "ld tab" when
    // tab lies exactly there, and "ld tab+0x4" when it starts at 0x10c.
    if (!symbol(in.target, wide, name, &offset))
        std::snprintf(text, ZJDIS_TEXT_SIZE, "%s 0x%llx", mnemonic, static_cast<unsigned long long>(in.target));
    else if (offset == 0)
        std::snprintf(text, ZJDIS_TEXT_SIZE, "%s %s", mnemonic, name);
    else
        std::snprintf(text, ZJDIS_TEXT_SIZE, "%s %s+0x%llx", mnemonic, name, static_cast<unsigned long long>(offset));
}

// Length and text are written only on success.
inline bool disassemble(std::uint64_t a, bool wide, std::uint64_t* length, char* text)
{
    Instruction in;
    if (!decode(a, wide, &in))
        return false;
    format(in, wide, text);
    *length = in.length;
    return true;
}

// Decodes afresh on each call, so it doesn't depend on an earlier disassemble of the same address.
inline bool reference(std::uint64_t a, bool wide, Kind kind, std::uint64_t* target)
{
    Instruction in;
    if (!decode(a, wide, &in) || in.kind != kind)
        return false;
    *target = in.target;
    return true;
}

}  // namespace fake

// The entries, for the plug-ins to export the ones they offer.
#define FAKE_INIT(plugin)                                                                               \
    ZJ_PLUGIN int zjdis_init(ZjdisReadCallback read, ZjdisSymbolCallback symbol, const char**)          \
    {                                                                                                   \
        plugin_log(plugin ": init");                                                                    \
        fake::read32 = read;                                                                            \
        fake::symbol32 = symbol;                                                                        \
        return 1;                                                                                       \
    }
// Fills a separate pair of callbacks, so a plug-in may offer both initialise entries and neither
// overwrites the other's. The plugin argument must be a string literal, as it is joined to the log
// text.
#define FAKE_INIT_64(plugin)                                                                            \
    ZJ_PLUGIN int zjdis_init_64(ZjdisRead64Callback read, ZjdisSymbol64Callback symbol, const char**)   \
    {                                                                                                   \
        plugin_log(plugin ": init64");                                                                  \
        fake::read64 = read;                                                                            \
        fake::symbol64 = symbol;                                                                        \
        return 1;                                                                                       \
    }
// The 64-bit local stands between the shared code and the entry's 32-bit length.
#define FAKE_DISASSEMBLE(plugin)                                                                        \
    ZJ_PLUGIN int zjdis_disassemble(std::uint32_t a, std::uint32_t* length, char* text)                 \
    {                                                                                                   \
        plugin_log(plugin ": disassemble 0x%x", a);                                                     \
        std::uint64_t n = 0;                                                                            \
        if (!fake::disassemble(a, false, &n, text))                                                     \
            return 0;                                                                                   \
        *length = std::uint32_t(n);                                                                     \
        return 1;                                                                                       \
    }
// Logs the joined address before decoding, so failed attempts show up too.
#define FAKE_DISASSEMBLE_64(plugin)                                                                     \
    ZJ_PLUGIN int zjdis_disassemble_64(std::uint32_t low, std::uint32_t high, std::uint64_t* length,    \
                                       char* text)                                                      \
    {                                                                                                   \
        plugin_log(plugin ": disassemble64 0x%llx",                                                     \
                   static_cast<unsigned long long>(join_address(low, high)));                           \
        return fake::disassemble(join_address(low, high), true, length, text);                          \
    }
// The first argument is pasted into the entry's name and the second picks the Kind: FAKE_REF(code,
// code_ref) defines zjdis_ref_code.
#define FAKE_REF(name, kind)                                                                            \
    ZJ_PLUGIN int zjdis_ref_##name(std::uint32_t a, std::uint32_t* target)                              \
    {                                                                                                   \
        std::uint64_t t = 0;                                                                            \
        if (!fake::reference(a, false, fake::Kind::kind, &t))                                           \
            return 0;                                                                                   \
        *target = std::uint32_t(t);                                                                     \
        return 1;                                                                                       \
    }
// Needs no local, since the target is already 64 bits wide here.
#define FAKE_REF_64(name, kind)                                                                         \
    ZJ_PLUGIN int zjdis_ref_##name##_64(std::uint32_t low, std::uint32_t high, std::uint64_t* target)   \
    {                                                                                                   \
        return fake::reference(join_address(low, high), true, fake::Kind::kind, target);                \
    }

/*
 * Binds a disassembler plug-in's entries by name and hides whether it takes an address as one
 * 32-bit word or as two halves. The constructor looks the entries up, checks that a usable pair
 * exists and only then starts the plug-in, handing it callbacks. Later queries go to the wide
 * entry when it was bound, else to the narrow one. The callbacks work on the global section list
 * and symbol table, not on the object.
 */
#include "sources/dis_ext.h"

#include "sources/mem_section.h"
#include "sources/symbol_table.h"

DisExt* dis_ext = nullptr;

static_assert(ZJDIS_SYMBOL_NAME_SIZE == SYMBOL_NAME_MAX + 1, "a symbol callback's name buffer holds any symbol name");

DisExt::DisExt(const char* plugin_name) : dll(plugin_name)
{
    // dll was already built from this name before the body runs, so this message takes precedence
    // over the loader's own.
    if (!*plugin_name) {
        error = "missing disassembler extension name";
        return;
    }
    if ((error = dll.error()))
        return;
    auto init = reinterpret_cast<ZjdisInit>(dll.lookup("zjdis_init", "12"));
    zjdis_disassemble = reinterpret_cast<ZjdisDisassemble>(dll.lookup("zjdis_disassemble", "12"));
    zjdis_ref_code = reinterpret_cast<ZjdisRefCode>(dll.lookup("zjdis_ref_code", "8"));
    zjdis_ref_data = reinterpret_cast<ZjdisRefData>(dll.lookup("zjdis_ref_data", "8"));
    ZjdisInit64 init_64 = nullptr;
    // In a 32-bit build the wide pointers stay null, so the later tests fall through to the narrow
    // entries.
    if constexpr (wide_numbers) {
        init_64 = reinterpret_cast<ZjdisInit64>(dll.lookup("zjdis_init_64", "12"));
        zjdis_disassemble_64 = reinterpret_cast<ZjdisDisassemble64>(dll.lookup("zjdis_disassemble_64", "20"));
        zjdis_ref_code_64 = reinterpret_cast<ZjdisRefCode64>(dll.lookup("zjdis_ref_code_64", "16"));
        zjdis_ref_data_64 = reinterpret_cast<ZjdisRefData64>(dll.lookup("zjdis_ref_data_64", "16"));
    }
    zjdis_options = reinterpret_cast<ZjdisOptions>(dll.lookup("zjdis_options", "8"));
    zjdis_term = reinterpret_cast<ZjdisTerm>(dll.lookup("zjdis_term", "0"));
    // An init and a disassemble entry of the same width are required. The reference, options and
    // terminate entries may be missing.
    if (!(init_64 && zjdis_disassemble_64) && !(init && zjdis_disassemble)) {
        error = "can't find ZJ disassembler extension entrypoints";
        return;
    }
    // Set before the init call, so the destructor calls zjdis_term even when init leaves a message
    // in error.
    initialised = true;
    if (init_64)
        init_64(dis_read64_callback, dis_symbol64_callback, &error);
    else
        init(dis_read_callback, dis_symbol_callback, &error);
}

DisExt::~DisExt()
{
    if (zjdis_term && initialised)
        zjdis_term();
}

namespace {

std::uint32_t low_half(Number address) { return std::uint32_t(address); }

std::uint32_t high_half(Number address)
{
    if constexpr (wide_numbers)
        return std::uint32_t(std::uint64_t(address) >> 32);
    return 0;
}

// False when the halves make an address this build can't hold.
bool join_halves(std::uint32_t low, std::uint32_t high, Number* address)
{
    // Low 0x10 with high 1 gives 0x100000010 in a wide build; a narrow one stores 0x10 and returns
    // false.
    if constexpr (wide_numbers) {
        *address = Number(std::uint64_t(high) << 32 | low);
        return true;
    }
    *address = Number(low);
    return high == 0;
}

}  // namespace

int DisExt::disassemble(Number* length, Number address, char* text)
{
    if (zjdis_disassemble_64) {
        // The plug-in fills a local of its own width, and *length is stored only on success, so a
        // failed call leaves the caller's value alone.
        std::uint64_t n = 0;
        if (!zjdis_disassemble_64(low_half(address), high_half(address), &n, text))
            return 0;
        *length = Number(n);
        return 1;
    }
    std::uint32_t n = 0;
    if (!zjdis_disassemble || !zjdis_disassemble(low_half(address), &n, text))
        return 0;
    *length = Number(n);
    return 1;
}

namespace {

// Both reference queries share this; they differ only in the pair of entries they pass. *target is
// unchanged when the result is 0.
int reference(Number* target, Number address, ZjdisRefCode64 wide, ZjdisRefCode narrow)
{
    if (wide) {
        std::uint64_t t = 0;
        if (!wide(low_half(address), high_half(address), &t))
            return 0;
        *target = Number(t);
        return 1;
    }
    std::uint32_t t = 0;
    if (!narrow || !narrow(low_half(address), &t))
        return 0;
    *target = Number(t);
    return 1;
}

}  // namespace

int DisExt::ref_code(Number* target, Number address)
{
    return reference(target, address, zjdis_ref_code_64, zjdis_ref_code);
}

int DisExt::ref_data(Number* target, Number address)
{
    return reference(target, address, zjdis_ref_data_64, zjdis_ref_data);
}

int DisExt::set_options(const char* options, const char** message)
{
    if (!zjdis_options) {
        *message = "disassembler does not support options";
        return 0;
    }
    // The plug-in may answer with any nonzero value; callers get exactly 1.
    return zjdis_options(options, message) ? 1 : 0;
}

int dis_read_callback(std::uint32_t address, unsigned char* out)
{
    // Once the sections are torn down the list is null and the read gives 0.
    return mem_read_byte(mem_section_list, out, Number(address)) ? 1 : 0;
}

int dis_symbol_callback(std::uint32_t address, char* name, std::uint32_t* offset)
{
    // Starts at 0 because *offset is stored even when no symbol is found.
    Number n = 0;
    const bool found = symbol_table.lookup_address(name, Number(address), &n);
    *offset = std::uint32_t(n);
    return found ? 1 : 0;
}

int dis_read64_callback(std::uint32_t address_low, std::uint32_t address_high, unsigned char* out)
{
    Number address;
    if (!join_halves(address_low, address_high, &address))
        return 0;
    return mem_read_byte(mem_section_list, out, address) ? 1 : 0;
}

int dis_symbol64_callback(std::uint32_t address_low, std::uint32_t address_high, char* name,
                          std::uint64_t* offset)
{
    Number address, n = 0;
    // The && keeps a cut-off address from being looked up: when the halves don't fit, name is
    // untouched and *offset becomes 0.
    const bool found = join_halves(address_low, address_high, &address) &&
                       symbol_table.lookup_address(name, address, &n);
    *offset = n;
    return found ? 1 : 0;
}

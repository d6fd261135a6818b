// The disassembler plug-in named on the command line: decodes instructions
// of target memory and tells the code and data addresses they refer to.
#pragma once

#include "foundation/number.h"
#include "sources/extension_dll.h"
#include "sources/zjdis_interface.h"

class DisExt {
public:
    explicit DisExt(const char* plugin_name);
    ~DisExt();
    DisExt(const DisExt&) = delete;
    DisExt& operator=(const DisExt&) = delete;

    // 1 with the instruction at address written into text (ZJDIS_TEXT_SIZE
    // bytes at least) and its length stored; 0 when it can't be decoded.
    // A length of 0 is possible.
    int disassemble(Number* length, Number address, char* text);
    // 1 with the address of the code, or of the data, the instruction at
    // address refers to; 0 when none.
    int ref_code(Number* target, Number address);
    int ref_data(Number* target, Number address);
    // 1 when the plug-in accepted the options, else 0 with *message set.
    int set_options(const char* options, const char** message);

    // Null when usable, else why the plug-in can't be used. It may be the
    // plug-in's own text, so copy it before destroying the object.
    const char* error = nullptr;
    ExtensionDll dll;
    ZjdisDisassemble zjdis_disassemble = nullptr;
    ZjdisRefCode zjdis_ref_code = nullptr;
    ZjdisRefData zjdis_ref_data = nullptr;
    // Never bound where numbers are 32 bits wide.
    ZjdisDisassemble64 zjdis_disassemble_64 = nullptr;
    ZjdisRefCode64 zjdis_ref_code_64 = nullptr;
    ZjdisRefData64 zjdis_ref_data_64 = nullptr;
    ZjdisOptions zjdis_options = nullptr;
    ZjdisTerm zjdis_term = nullptr;

private:
    // The plug-in is told to terminate only after it was told to start.
    bool initialised = false;
};

// The one disassembler, null when none was asked for.
extern DisExt* dis_ext;

// The callbacks handed to the plug-in: target memory through the address
// mask and the segment:offset mapping, and the symbol at or below an address
// within the largest allowed offset.
int dis_read_callback(std::uint32_t address, unsigned char* out);
int dis_symbol_callback(std::uint32_t address, char* name, std::uint32_t* offset);
int dis_read64_callback(std::uint32_t address_low, std::uint32_t address_high, unsigned char* out);
int dis_symbol64_callback(std::uint32_t address_low, std::uint32_t address_high, char* name,
                          std::uint64_t* offset);

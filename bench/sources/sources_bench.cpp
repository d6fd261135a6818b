// zj_sources_bench symbols FORMAT FILE: loads one symbol file.
// zj_sources_bench section FILE: opens one file as a memory section.
// Each prints what it loaded and the process's peak resident memory.
#include "sources/mem_section.h"
#include "sources/mem_section_file.h"
#include "sources/symbol_table.h"

// The program's own loader, as the DOS program links it.
#include "host/dos/extension_dll_dos.cpp"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

static std::string peak_memory()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return line.substr(6);
    return "?";
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "symbols") == 0) {
        if (!symbol_table.load(argv[3], argv[2], 0)) {
            std::fprintf(stderr, "can't load %s\n", argv[3]);
            return 1;
        }
        std::printf("symbols %d peak%s\n", symbol_table.size(), peak_memory().c_str());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "section") == 0) {
        char error[MEM_SECTION_ERROR_SIZE];
        if (!add_memory_section(mem_section_list, argv[2], error)) {
            std::fprintf(stderr, "%s: %s\n", error, argv[2]);
            return 1;
        }
        set_address_bits(64);
        const auto* f = static_cast<const MemSectionFile*>(mem_section_list->first());
        unsigned char b = 0;
        // The last byte, so the whole file must be there.
        if (f->byte_count() && !mem_read_byte(mem_section_list, &b, f->base_address() + f->byte_count() - 1))
            return 1;
        std::printf("section of %llu bytes, peak%s\n", static_cast<unsigned long long>(f->byte_count()),
                    peak_memory().c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: zj_sources_bench symbols FORMAT FILE | section FILE\n");
    return 1;
}

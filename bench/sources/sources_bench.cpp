// zj_sources_bench symbols FORMAT FILE: loads one symbol file.
// zj_sources_bench section FILE: opens one file as a memory section.
// Each prints what it loaded and the process's peak resident memory.
// zj_sources_bench edits FILE: times, in one section of FILE, a save of a
// few changes, changes scattered past the range limit and their save, and
// writes over every byte (not saved).
#include "sources/mem_section.h"
#include "sources/mem_section_file.h"
#include "sources/symbol_table.h"

// The program's own loader, as the DOS program links it.
#include "host/dos/extension_dll_dos.cpp"

#include <chrono>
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

static double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

static int time_edits(const char* path)
{
    MemSectionFile f(path, 0);
    if (f.error()) {
        std::fprintf(stderr, "%s: %s\n", f.error(), path);
        return 1;
    }
    const Number size = f.byte_count();
    if (size < (Number(1) << 30)) {
        std::fprintf(stderr, "a file of 1 GiB or more is needed: %s\n", path);
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    for (Number a = 0; a < 10; ++a)
        f.write_byte(0x5a, a * (size / 10));
    if (!f.save())
        return 1;
    std::printf("save of 10 changes: %.4fs\n", seconds_since(start));
    // One byte in every 4096, far more than the ranges hold.
    const Number scattered = size / 4096;
    start = std::chrono::steady_clock::now();
    for (Number a = 0; a < size; a += 4096)
        f.write_byte(0x5b, a);
    const double scattering = seconds_since(start);
    start = std::chrono::steady_clock::now();
    if (!f.save())
        return 1;
    std::printf("%llu scattered changes: %.1f ns each, save %.4fs\n", static_cast<unsigned long long>(scattered),
                scattering * 1e9 / double(scattered), seconds_since(start));
    start = std::chrono::steady_clock::now();
    for (Number a = 0; a < size; ++a)
        f.write_byte(static_cast<unsigned char>(a), a);
    std::printf("writes over every byte: %.2f ns each\n", seconds_since(start) * 1e9 / double(size));
    return 0;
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
    if (argc == 3 && std::strcmp(argv[1], "edits") == 0)
        return time_edits(argv[2]);
    std::fprintf(stderr, "usage: zj_sources_bench symbols FORMAT FILE | section FILE | edits FILE\n");
    return 1;
}

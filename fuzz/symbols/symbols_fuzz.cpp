// The first byte chooses the format, the rest is the file. A loaded table
// must be sorted both ways and find every one of its names and addresses.
#include "foundation/console.h"
#include "sources/symbol_table.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// The readers poll nothing and draw nothing; the long-loop hook's object
// wants the console.
std::int32_t console_break_pressed() { return 0; }
void console_flush() {}
void console_forget_break() {}
void console_pause(std::uint32_t) {}

namespace {

const char* const formats[] = {"arm",        "ksyms",      "ksyms_R",    "ksyms_Rsmp_", "ksyms_R2gig_",
                               "ksyms_Rsmp2gig_", "aix_nm", "map",       "nw_wc_code", "nw_wc_data",
                               "nw_nw_code", "nw_nw_data"};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const char* format = formats[data[0] % (sizeof formats / sizeof formats[0])];
    static int fd = memfd_create("symbols", 0);
    if (fd < 0)
        return 0;
    check(ftruncate(fd, 0) == 0);
    check(pwrite(fd, data + 1, size - 1, 0) == ssize_t(size - 1));
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    SymbolTable t;
    check(t.load(path.c_str(), format, 0x1000));
    for (int i = 0; i < t.size(); ++i) {
        const SymbolRecord* r = t.record_by_name(i);
        check(std::strlen(r->name()) <= SYMBOL_NAME_MAX);
        if (i > 0) {
            check(compare_symbol_names(t.record_by_name(i - 1), r) <= 0);
            check(compare_symbol_addresses(t.record_by_address(i - 1), t.record_by_address(i)) <= 0);
        }
        Number a;
        check(t.lookup_name(r->name(), &a));
        char name[SYMBOL_NAME_MAX + 1];
        Number offset;
        check(t.lookup_address(name, r->address, &offset) && offset == 0);
        check(t.lookup_name(name, &a));
    }
    return 0;
}

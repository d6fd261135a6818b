// Names for addresses, loaded from symbol files and looked up both ways.
#pragma once

#include "foundation/number.h"
#include "sources/symbol_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

inline constexpr int SYMBOL_TABLE_GROWTH = 500;
// A file is parsed by up to this many threads, each with its own records:
// one for every SYMBOL_READ_BYTES_PER_THREAD bytes of the file, so that a
// small file is not given more memory for threads than for its symbols.
inline constexpr int SYMBOL_READ_THREADS_MAX = 8;
inline constexpr long SYMBOL_READ_BYTES_PER_THREAD = 1 << 21;

struct SymbolLineFormat;

class SymbolTable {
public:
    SymbolTable();
    ~SymbolTable();
    SymbolTable(const SymbolTable&) = delete;
    SymbolTable& operator=(const SymbolTable&) = delete;

    // Reads one symbol file in the named format (arm, ksyms, ksyms_R,
    // ksyms_Rsmp_, ksyms_R2gig_, ksyms_Rsmp2gig_, aix_nm, map, nw_wc_code,
    // nw_wc_data, nw_nw_code, nw_nw_data), adds bias to every address and
    // sorts the whole table again. False when the file can't be opened or
    // read, the format is unknown, or memory runs out; when memory runs out,
    // the symbols of the lines before the first one that could not be
    // stored stay. Which line that is depends on more than the memory
    // allowed: the allocator may give a parse thread an arena of its own,
    // as the threads happen to run, so under one limit the table kept, and
    // whether the load fails at all, can differ from run to run. The
    // programs end whenever a load runs out (through their new-handler, or
    // on the failure), so they never go on with part of a table.
    bool load(const char* path, const char* format, Number bias);

    // Largest distance from the nearest symbol below at which it still
    // names an address.
    void set_max_offset(Number offset) { max_offset = offset; }

    bool lookup_name(const char* name, Number* address) const;
    // The nearest symbol at or below address. name must hold
    // SYMBOL_NAME_MAX characters and a NUL. Beyond max_offset the result is
    // false, although name and offset have been written.
    bool lookup_address(char* name, Number address, Number* offset) const;

    int size() const { return count; }
    const SymbolRecord* record_by_name(int i) const { return by_name[i]; }
    const SymbolRecord* record_by_address(int i) const { return by_address[i]; }

    bool find_name(const char* name, int* index) const;
    bool find_address(Number address, int* index) const;
    // Adds a symbol whose name is cut to SYMBOL_NAME_MAX characters. The
    // table is unsorted until the running load ends. False when memory runs
    // out.
    bool add(const char* name, Number address);
    // The same for a name of length characters that holds no NUL.
    bool add(const char* name, std::size_t length, Number address);

private:
    bool grow();
    void sort();
    bool append(SymbolRecord* const* list, std::size_t n);

    // Reads every line of f in format, on several threads when f is large,
    // and adds the symbols in the order of their lines.
    bool read_lines(std::FILE* f, Number bias, const SymbolLineFormat& format);

    bool read_arm(std::FILE* f, Number bias);
    bool read_ksyms(std::FILE* f, Number bias);
    bool read_ksyms_versioned(std::FILE* f, Number bias, const char* suffix);
    bool read_aix_nm(std::FILE* f, Number bias);
    bool read_map(std::FILE* f, Number bias);
    bool read_nw_wc(std::FILE* f, Number bias, const char* prefix);
    bool read_nw_nw(std::FILE* f, Number bias, const char* prefix);

    std::int32_t count;
    std::int32_t capacity;
    SymbolRecord** by_name;
    SymbolRecord** by_address;
    Number max_offset;
    SymbolRecords records;
};

extern SymbolTable symbol_table;

// Whether every character is 0-9 or a-f.
bool is_lower_hex_text(const char* text);
// Cuts name where suffix begins when the name ends in suffix followed by n
// lower-case hexadecimal digits.
void strip_version_suffix(char* name, const char* suffix, int n);
// Copies the name at the start of an nm line into name (at most
// SYMBOL_NAME_MAX characters), keeping blanks inside brackets and after
// "operator"; returns the position of the blank that ended it.
const char* extract_aix_name(const char* line, char* name);
int compare_symbol_names(const SymbolRecord* a, const SymbolRecord* b);
int compare_symbol_addresses(const SymbolRecord* a, const SymbolRecord* b);

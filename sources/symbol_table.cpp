#include "sources/symbol_table.h"

#include "sources/symbol_sort.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

SymbolTable symbol_table;

SymbolTable::SymbolTable()
    : count(0), capacity(0), by_name(nullptr), by_address(nullptr), max_offset(number_all_ones)
{
}

SymbolTable::~SymbolTable()
{
    // The arrays come from realloc in grow(), hence free. They hold only pointers; the records go
    // with the SymbolRecords stores that made them.
    std::free(by_name);
    std::free(by_address);
}

int compare_symbol_names(const SymbolRecord* a, const SymbolRecord* b)
{
    // strcmp compares the characters as unsigned bytes.
    return std::strcmp(a->name(), b->name());
}

int compare_symbol_addresses(const SymbolRecord* a, const SymbolRecord* b)
{
    // Compared, not subtracted, since the difference of two addresses may not fit an int.
    return a->address < b->address ? -1 : a->address > b->address ? 1 : 0;
}

// On a miss, index gets the number of records below the address, which is where it would be
// inserted. With addresses 10, 20, 30 and 25 sought, mid 1 raises lo to 2, mid 2 lowers hi to 2,
// and index is 2. Among equal addresses it may find any one.
bool SymbolTable::find_address(Number address, int* index) const
{
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const Number a = by_address[mid]->address;
        if (a == address) {
            *index = mid;
            return true;
        }
        if (a < address)
            lo = mid + 1;
        else
            hi = mid;
    }
    *index = lo;
    return false;
}

bool SymbolTable::find_name(const char* name, int* index) const
{
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = std::strcmp(by_name[mid]->name(), name);
        if (c == 0) {
            *index = mid;
            return true;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    *index = lo;
    return false;
}

bool SymbolTable::lookup_name(const char* name, Number* address) const
{
    int i;
    if (!find_name(name, &i))
        return false;
    *address = by_name[i]->address;
    return true;
}

bool SymbolTable::lookup_address(char* name, Number address, Number* offset) const
{
    int i;
    if (find_address(address, &i)) {
        std::strcpy(name, by_address[i]->name());
        *offset = 0;
        return true;
    }
    if (i == 0)
        return false;
    const SymbolRecord* below = by_address[i - 1];
    std::strcpy(name, below->name());
    *offset = address - below->address;
    return *offset <= max_offset;
}

bool SymbolTable::grow()
{
    // Steps of SYMBOL_TABLE_GROWTH alone would copy the arrays once per 500
    // symbols; growing by half the size keeps loading big files linear.
    const std::int32_t step = std::max<std::int32_t>(SYMBOL_TABLE_GROWTH, capacity / 2);
    // Checked before adding, because the sum would overflow a signed int.
    if (capacity > INT32_MAX - step)
        return false;
    const std::size_t n = std::size_t(capacity + step);
    // A large array is moved by remapping its pages, not copied, and the old
    // and new arrays are never both in memory. Should the second fail, the
    // first is only larger than the capacity says.
    auto* names = static_cast<SymbolRecord**>(std::realloc(by_name, n * sizeof(SymbolRecord*)));
    if (!names)
        return false;
    // Stored at once: realloc may have freed the old array, so by_name must not keep pointing to
    // it even if the next call fails.
    by_name = names;
    auto* addresses = static_cast<SymbolRecord**>(std::realloc(by_address, n * sizeof(SymbolRecord*)));
    if (!addresses)
        return false;
    by_address = addresses;
    capacity += step;
    return true;
}

bool SymbolTable::add(const char* name, Number address)
{
    // Looks at no more than SYMBOL_NAME_MAX characters, so a longer name is cut here and needs no
    // NUL within them.
    return add(name, strnlen(name, SYMBOL_NAME_MAX), address);
}

bool SymbolTable::add(const char* name, std::size_t length, Number address)
{
    if (count == capacity && !grow())
        return false;
    SymbolRecord* r = records.add(name, length, address);
    if (!r)
        return false;
    by_name[count] = r;
    by_address[count] = r;
    ++count;
    return true;
}

bool SymbolTable::append(SymbolRecord* const* list, std::size_t n)
{
    while (std::size_t(capacity - count) < n && grow()) {
    }
    // When the arrays can't grow, as many as fit join, as add would have
    // taken them one by one.
    const std::size_t kept = std::min(n, std::size_t(capacity - count));
    if (kept > 0) {
        std::memcpy(by_name + count, list, kept * sizeof(SymbolRecord*));
        std::memcpy(by_address + count, list, kept * sizeof(SymbolRecord*));
        count += std::int32_t(kept);
    }
    return kept == n;
}

void SymbolTable::sort()
{
    sort_symbols(by_name, by_address, std::size_t(count), symbol_sort_threads());
}

// Adds a file's symbols to those already in the table. A file that can't be opened leaves the
// table untouched; an unknown format returns false after the sort.
bool SymbolTable::load(const char* path, const char* format, Number bias)
{
    std::FILE* f = std::fopen(path, "r");
    if (!f)
        return false;
    bool ok;
    if (std::strcmp(format, "arm") == 0)
        ok = read_arm(f, bias);
    else if (std::strcmp(format, "ksyms") == 0)
        ok = read_ksyms(f, bias);
    else if (std::strcmp(format, "ksyms_R") == 0)
        ok = read_ksyms_versioned(f, bias, "_R");
    else if (std::strcmp(format, "ksyms_Rsmp_") == 0)
        ok = read_ksyms_versioned(f, bias, "_Rsmp_");
    else if (std::strcmp(format, "ksyms_R2gig_") == 0)
        ok = read_ksyms_versioned(f, bias, "_R2gig_");
    else if (std::strcmp(format, "ksyms_Rsmp2gig_") == 0)
        ok = read_ksyms_versioned(f, bias, "_Rsmp2gig_");
    else if (std::strcmp(format, "aix_nm") == 0)
        ok = read_aix_nm(f, bias);
    else if (std::strcmp(format, "map") == 0)
        ok = read_map(f, bias);
    else if (std::strcmp(format, "nw_wc_code") == 0)
        ok = read_nw_wc(f, bias, "CODE:");
    else if (std::strcmp(format, "nw_wc_data") == 0)
        ok = read_nw_wc(f, bias, "DATA:");
    else if (std::strcmp(format, "nw_nw_code") == 0)
        ok = read_nw_nw(f, bias, "  CODE ");
    else if (std::strcmp(format, "nw_nw_data") == 0)
        ok = read_nw_nw(f, bias, "  DATA ");
    else
        ok = false;
    std::fclose(f);
    // Sorted even when reading failed, so that any records added before the failure don't leave
    // the arrays out of order for lookups.
    sort();
    return ok;
}

// Capital digits are refused, and empty text passes.
bool is_lower_hex_text(const char* text)
{
    for (; *text; ++text)
        if (!((*text >= '0' && *text <= '9') || (*text >= 'a' && *text <= 'f')))
            return false;
    return true;
}

// Cuts the name in place where it ends in suffix and n lower-case hex digits. With "_R" and 8,
// "printk_R1b7d4074" has 16 characters, so at is 16 - 2 - 8 = 6 and "printk" is left. Other names
// stay whole.
void strip_version_suffix(char* name, const char* suffix, int n)
{
    const std::size_t len = std::strlen(name);
    const std::size_t slen = std::strlen(suffix);
    if (len < slen + std::size_t(n))
        return;
    char* at = name + len - slen - std::size_t(n);
    if (std::strncmp(at, suffix, slen) == 0 && is_lower_hex_text(at + slen))
        *at = '\0';
}

static bool is_identifier_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

namespace {

// What extract_aix_name looks at in a character; most of a name is none of
// these, so the table keeps its one pass cheap.
enum AixChar : unsigned char { aix_plain, aix_end, aix_blank, aix_operator_symbol, aix_open_paren, aix_close_paren };

// Filled at compile time. aix_plain is zero, so each character not set below is plain. Indexes go
// through unsigned char, as a plain char above 127 may be negative.
struct AixCharTable {
    AixChar of[256] = {};
    constexpr AixCharTable()
    {
        for (const char* c = "<>=-!+*/%^&|~,"; *c; ++c)
            of[static_cast<unsigned char>(*c)] = aix_operator_symbol;
        of[0] = aix_end;
        of[static_cast<unsigned char>(' ')] = aix_blank;
        of[static_cast<unsigned char>('(')] = aix_open_paren;
        of[static_cast<unsigned char>(')')] = aix_close_paren;
    }
};

constexpr AixCharTable aix_chars;

}  // namespace

// Copies the name at the start of line and returns where it stopped, at a blank or the NUL, so a
// caller can read on from there. Blanks inside parentheses or angle brackets belong to the name:
// "f(int, char) 10" gives "f(int, char)" and returns the blank before 10.
const char* extract_aix_name(const char* line, char* name)
{
    int paren = 0, angle = 0, copied = 0;
    // Inside the symbol of an operator name ("operator<<", "operator->"),
    // whose angle brackets open and close nothing.
    bool in_operator_symbol = false;
    const char* p = line;
    for (;;) {
        // Letters, digits and colons make most of a name: pass them in one go.
        const char* plain = p;
        // The NUL is not plain, so this stops at the end of the line.
        while (aix_chars.of[static_cast<unsigned char>(*p)] == aix_plain)
            ++p;
        if (p != plain) {
            in_operator_symbol = false;
            // With the buffer full this is 0: the rest of the name is dropped, but scanning goes
            // on to find its true end.
            const int n = std::min(int(p - plain), SYMBOL_NAME_MAX - copied);
            std::memcpy(name + copied, plain, std::size_t(n));
            copied += n;
        }
        const char c = *p;
        const std::ptrdiff_t at = p - line;
        const AixChar kind = aix_chars.of[static_cast<unsigned char>(c)];
        if (kind == aix_end)
            break;
        if (kind == aix_blank && paren == 0 && angle == 0) {
            // "X::operator new" and "X.operator delete" keep their blank.
            const bool after_operator = at >= 9 && p[-1] == 'r' && std::strncmp(p - 8, "operator", 8) == 0 &&
                                        (p[-9] == '.' || p[-9] == ':');
            if (!after_operator)
                break;
        }
        switch (kind) {
        case aix_operator_symbol:
            // The character before "operator" must not belong to an identifier, so "myoperator<"
            // still opens a bracket. In "operator->" the '-' sets the flag, and the '>' after it
            // leaves angle alone.
            if (!in_operator_symbol && at >= 8 && p[-1] == 'r' && std::strncmp(p - 8, "operator", 8) == 0)
                in_operator_symbol = at == 8 || !is_identifier_char(p[-9]);
            if (c == '<' && !in_operator_symbol)
                ++angle;
            else if (c == '>' && !in_operator_symbol)
                --angle;
            break;
        case aix_open_paren:
            in_operator_symbol = false;
            ++paren;
            break;
        case aix_close_paren:
            in_operator_symbol = false;
            --paren;
            break;
        default:
            in_operator_symbol = false;
            break;
        }
        if (copied < SYMBOL_NAME_MAX)
            name[copied++] = c;
        ++p;
    }
    name[copied] = '\0';
    return p;
}

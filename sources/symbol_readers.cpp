// The readers of the symbol-file formats. Each reads whole lines, so an
// over-long line gives at most one symbol, with its name cut; what lies
// between its head and its tail is never looked at.
#include "foundation/number_text.h"
#include "sources/symbol_line_batch.h"
#include "sources/symbol_lines.h"
#include "sources/symbol_sort.h"
#include "sources/symbol_table.h"
#include "sources/symbol_threads.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>

namespace {

// The white space that separates the words of a scan with %s.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The next blank-separated word from *p, as a scan with %s takes it, left
// where it is: its start and length. False when there is none.
bool next_word_in_place(const char** p, const char** start, std::size_t* length)
{
    const char* s = *p;
    while (*s && is_blank(*s))
        ++s;
    if (!*s)
        return false;
    *start = s;
    while (*s && !is_blank(*s))
        ++s;
    *length = std::size_t(s - *start);
    *p = s;
    return true;
}

// The same word copied, cut to max characters.
bool next_word(const char** p, char* word, std::size_t max)
{
    const char* start;
    std::size_t n;
    if (!next_word_in_place(p, &start, &n))
        return false;
    if (n > max)
        n = max;
    std::memcpy(word, start, n);
    word[n] = '\0';
    return true;
}

struct HexDigits {
    unsigned char value[256];
    constexpr HexDigits() : value()
    {
        for (unsigned char& v : value)
            v = none;
        for (int c = 0; c < 10; ++c)
            value['0' + c] = static_cast<unsigned char>(c);
        for (int c = 0; c < 6; ++c)
            value['a' + c] = value['A' + c] = static_cast<unsigned char>(10 + c);
    }
    static constexpr unsigned char none = 0xff;
};

constexpr HexDigits hex_digits;

// The bare hexadecimal address of arm and ksyms lines: the digits that
// begin the next word, read as parse_hex_digits reads the word cut to
// SYMBOL_NAME_MAX characters. False when there is no word.
bool next_hex_word(const char** p, Number* value)
{
    const char* s = *p;
    while (*s && is_blank(*s))
        ++s;
    if (!*s)
        return false;
    const char* const cut = s + SYMBOL_NAME_MAX;
    Number v = 0;
    for (unsigned char d; s < cut && (d = hex_digits.value[static_cast<unsigned char>(*s)]) != HexDigits::none; ++s)
        v = v * 16 + d;
    while (*s && !is_blank(*s))
        ++s;
    *value = v;
    *p = s;
    return true;
}

}  // namespace

// What one line gave: a name, in the line itself or in buffer, and the
// address before the bias.
struct ParsedSymbol {
    const char* name;
    std::size_t length;
    Number address;
    char buffer[SYMBOL_NAME_MAX + 1];
};

// A format read line by line. Its parser reads one line; false for a line
// that holds no symbol. suffix is the version suffix of the ksyms forms.
struct SymbolLineFormat {
    bool (*parse)(const SymbolLine& line, const char* suffix, ParsedSymbol* out);
    const char* suffix;

    bool read(const SymbolLine& line, ParsedSymbol* out) const { return parse(line, suffix, out); }
};

namespace {

bool parse_arm_line(const SymbolLine& line, const char*, ParsedSymbol* out)
{
    const char* p = line.text;
    return next_word_in_place(&p, &out->name, &out->length) && next_hex_word(&p, &out->address);
}

bool parse_ksyms_line(const SymbolLine& line, const char* suffix, ParsedSymbol* out)
{
    const char* p = line.text;
    if (!next_hex_word(&p, &out->address) || !next_word_in_place(&p, &out->name, &out->length))
        return false;
    if (suffix) {
        // The suffix is looked for at the end of the name as it is kept.
        const std::size_t length = std::min<std::size_t>(out->length, SYMBOL_NAME_MAX);
        std::memcpy(out->buffer, out->name, length);
        out->buffer[length] = '\0';
        strip_version_suffix(out->buffer, suffix, 8);
        strip_version_suffix(out->buffer, suffix, 16);
        out->name = out->buffer;
        out->length = std::strlen(out->buffer);
    }
    return true;
}

bool parse_aix_nm_line(const SymbolLine& line, const char*, ParsedSymbol* out);

// The threads worth starting for f; one for a file that is not a regular
// file, whose size is not known.
int read_threads_for(std::FILE* f)
{
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))
        return 1;
    const long by_size = long(std::min<off_t>(st.st_size / SYMBOL_READ_BYTES_PER_THREAD, SYMBOL_READ_THREADS_MAX));
    return int(std::clamp<long>(by_size, 1, std::min(symbol_sort_threads(), SYMBOL_READ_THREADS_MAX)));
}

// The helper threads of a load, each parsing its part of one batch of lines
// into records of its own while the calling thread reads the next batch.
class BatchParsers {
public:
    BatchParsers(int threads, const SymbolLineFormat& format, Number bias);

    // How many parts a batch is parsed in; 0 when there are no helpers and
    // the calling thread must parse alone.
    int parts() const { return part_count; }

    // Parses batch in parts while next is filled from lines; whether next
    // holds lines.
    bool parse_while_reading(const SymbolLineBatch& batch, SymbolLineBatch& next, SymbolLineReader& lines);

    // What the last batch gave, part by part, in the order of the lines.
    bool out_of_memory() const;
    SymbolRecord* const* found(int part) const { return results[part].found.get(); }
    std::size_t found_count(int part) const { return results[part].count; }

    // The records made so far become to's, which owns them from then on.
    void give_records_to(SymbolRecords& to);

private:
    void parse_part(int part, const SymbolLineBatch& batch);

    // Each part on cache lines of its own, so that the threads never
    // contend for one.
    static constexpr std::size_t cache_line = 64;
    struct alignas(cache_line) Part {
        SymbolRecords records;
        std::unique_ptr<SymbolRecord*[]> found;
        std::size_t count = 0;
        bool out_of_memory = false;
    };

    const SymbolLineFormat& format;
    const Number bias;
    Part results[SYMBOL_READ_THREADS_MAX - 1];
    int part_count = 0;
    // Last, so that the helpers stop before the parts go.
    SymbolThreads pool;
};

BatchParsers::BatchParsers(int threads, const SymbolLineFormat& format_, Number bias_)
    : format(format_), bias(bias_), pool(threads)
{
    // A part for each helper whose list of records could be had; the others
    // only wait.
    const int helpers = std::min(pool.size() - 1, SYMBOL_READ_THREADS_MAX - 1);
    for (; part_count < helpers; ++part_count) {
        results[part_count].found.reset(new (std::nothrow) SymbolRecord*[SYMBOL_BATCH_LINES]);
        if (!results[part_count].found)
            break;
    }
}

void BatchParsers::parse_part(int part, const SymbolLineBatch& batch)
{
    Part& r = results[part];
    ParsedSymbol p;
    r.count = 0;
    r.out_of_memory = false;
    for (std::size_t i = share(batch.size(), part_count, part); i < share(batch.size(), part_count, part + 1); ++i) {
        if (!format.read(batch[i], &p))
            continue;
        SymbolRecord* record = r.records.add(p.name, p.length, p.address + bias);
        if (!record) {
            r.out_of_memory = true;
            return;
        }
        r.found[r.count++] = record;
    }
}

bool BatchParsers::parse_while_reading(const SymbolLineBatch& batch, SymbolLineBatch& next, SymbolLineReader& lines)
{
    bool more = false;
    pool.run([&](int t) {
        if (t == 0)
            more = next.fill(lines);
        else if (t <= part_count)
            parse_part(t - 1, batch);
    });
    return more;
}

bool BatchParsers::out_of_memory() const
{
    for (int p = 0; p < part_count; ++p)
        if (results[p].out_of_memory)
            return true;
    return false;
}

void BatchParsers::give_records_to(SymbolRecords& to)
{
    for (int p = 0; p < part_count; ++p)
        to.adopt(results[p].records);
}

}  // namespace

// The calling thread reads the file into batches of lines; while it fills
// one, the helpers each parse their part of the last. The records join the
// table in the order of their lines, so the table is as one thread would
// have made it, and when memory runs out it holds the symbols of the lines
// before the first one whose record could not be stored (where that falls
// under a limit varies from run to run; see SymbolTable::load).
bool SymbolTable::read_lines(std::FILE* f, Number bias, const SymbolLineFormat& format)
{
    SymbolLineReader lines(f);
    SymbolLineBatch batches[2];
    if (!batches[0].ready() || !batches[1].ready())
        return false;
    BatchParsers parsers(read_threads_for(f), format, bias);
    // The calling thread's way: each symbol added as its line is parsed.
    const auto parse_alone = [&](const SymbolLineBatch& batch) {
        ParsedSymbol p;
        for (std::size_t i = 0; i < batch.size(); ++i)
            if (format.read(batch[i], &p) && !add(p.name, p.length, p.address + bias))
                return false;
        return true;
    };
    const auto keep_parts = [&] {
        for (int p = 0; p < parsers.parts(); ++p)
            if (!append(parsers.found(p), parsers.found_count(p)))
                return false;
        return true;
    };
    bool ok = true;
    int current = 0;
    for (bool more = batches[current].fill(lines); ok && more; current = 1 - current) {
        const SymbolLineBatch& batch = batches[current];
        SymbolLineBatch& next = batches[1 - current];
        if (parsers.parts() == 0) {
            ok = parse_alone(batch);
            more = next.fill(lines);
        } else {
            more = parsers.parse_while_reading(batch, next, lines);
            // Which part ran out first depends on how the threads ran; the
            // batch is parsed again alone, so that the table still ends at
            // the first line this thread could not store. This thread may
            // find memory a helper did not, as their arenas differ, and the
            // load then goes on.
            ok = parsers.out_of_memory() ? parse_alone(batch) : keep_parts();
        }
    }
    parsers.give_records_to(records);
    return ok && !lines.failed();
}

bool SymbolTable::read_arm(std::FILE* f, Number bias)
{
    return read_lines(f, bias, {parse_arm_line, nullptr});
}

bool SymbolTable::read_ksyms(std::FILE* f, Number bias)
{
    return read_ksyms_versioned(f, bias, nullptr);
}

bool SymbolTable::read_ksyms_versioned(std::FILE* f, Number bias, const char* suffix)
{
    return read_lines(f, bias, {parse_ksyms_line, suffix});
}

bool SymbolTable::read_aix_nm(std::FILE* f, Number bias)
{
    return read_lines(f, bias, {parse_aix_nm_line, nullptr});
}

namespace {

bool is_type_word(const char* start, const char* end)
{
    return end - start == 1 && std::isalpha(static_cast<unsigned char>(*start));
}

// How many of the last words of a line are its type, value and size
// words: three when the third from the end is a type letter with a word
// before it, else two when the second from the end is one, else none.
int aix_field_words(const char* const* starts, const char* const* ends, int n)
{
    if (n >= 4 && is_type_word(starts[n - 3], ends[n - 3]))
        return 3;
    if (n >= 3 && is_type_word(starts[n - 2], ends[n - 2]))
        return 2;
    return 0;
}

// The blank-separated words of text, at most max of them.
int split_words(const char* text, const char** starts, const char** ends, int max)
{
    int n = 0;
    for (const char* p = text; *p && n < max;) {
        while (*p && is_blank(*p))
            ++p;
        if (!*p)
            break;
        starts[n] = p;
        while (*p && !is_blank(*p))
            ++p;
        ends[n++] = p;
    }
    return n;
}

void copy_name(const char* from, const char* to, char* name)
{
    const std::size_t len = std::min<std::size_t>(std::size_t(to - from), SYMBOL_NAME_MAX);
    std::memcpy(name, from, len);
    name[len] = '\0';
}

// Demangled names hold blanks outside brackets too ("vtable for X",
// "f() const"). When the words after the bracket-aware name do not begin
// with a type letter, the words before the last three (type, value, size)
// or two (type, value) still belong to the name.
const char* widen_aix_name(const char* line, const char* rest, char* name)
{
    constexpr int max_words = 64;
    const char* starts[max_words];
    const char* ends[max_words];
    const int n = split_words(rest, starts, ends, max_words);
    // A line that already reads as type, value and size is left alone.
    if (n < 3 || is_type_word(starts[0], ends[0]))
        return rest;
    const int fields = aix_field_words(starts, ends, n);
    if (fields == 0)
        return rest;
    const char* name_end = ends[n - fields - 1];
    copy_name(line, name_end, name);
    return name_end;
}

bool begins_with_type_word(const char* text)
{
    const char* start;
    const char* end;
    return split_words(text, &start, &end, 1) == 1 && is_type_word(start, end);
}

// A cut line's name runs into the part that was not kept, so its type,
// value and size are the last words of its tail, and its name is the start
// of the line.
const char* cut_aix_fields(const char* line, const char* tail, char* name)
{
    constexpr int max_words = SYMBOL_LINE_TAIL / 2 + 1;
    const char* starts[max_words];
    const char* ends[max_words];
    const int n = split_words(tail, starts, ends, max_words);
    const int fields = aix_field_words(starts, ends, n);
    if (fields == 0)
        return "";
    copy_name(line, line + SYMBOL_NAME_MAX, name);
    return starts[n - fields];
}

bool parse_aix_nm_line(const SymbolLine& line, const char*, ParsedSymbol* out)
{
    char* const name = out->buffer;
    char type[SYMBOL_NAME_MAX + 1], value[SYMBOL_NAME_MAX + 1], size[SYMBOL_NAME_MAX + 1];
    const char* p = extract_aix_name(line.text, name);
    if (!line.cut)
        p = widen_aix_name(line.text, p, name);
    else if (!begins_with_type_word(p))
        p = cut_aix_fields(line.text, line.tail, name);
    if (!next_word(&p, type, SYMBOL_NAME_MAX) || !next_word(&p, value, SYMBOL_NAME_MAX))
        return false;
    if (!next_word(&p, size, SYMBOL_NAME_MAX))
        std::strcpy(size, "0");
    if (type[0] == '\0' || type[1] != '\0' || !std::strchr("aAbBdDtT", type[0]))
        return false;
    // Small local data words are left out; their upper-case kin stay.
    if (type[0] == 'd' && parse_number(size) == 4)
        return false;
    if (name[0] == '\0' || std::strncmp(name, "_$STATIC", 8) == 0)
        return false;
    out->name = name;
    out->length = std::strlen(name);
    out->address = parse_number(value);
    return true;
}

}  // namespace

bool SymbolTable::read_map(std::FILE* f, Number bias)
{
    static const char heading[] = "  Address         Publics by Value";
    bool in_publics = false;
    char name[SYMBOL_NAME_MAX + 1];
    SymbolLineReader lines(f);
    while (lines.next()) {
        if (!in_publics) {
            in_publics = std::strcmp(lines.text(), heading) == 0;
            continue;
        }
        unsigned int segment, offset;
        if (std::sscanf(lines.text(), "%x:%x %120s", &segment, &offset, name) != 3)
            continue;
        const std::uint32_t address = std::uint32_t(segment) << 16 | std::uint32_t(offset);
        if (!add(name, Number(address) + bias))
            return false;
    }
    return !lines.failed();
}

bool SymbolTable::read_nw_wc(std::FILE* f, Number bias, const char* prefix)
{
    const std::size_t plen = std::strlen(prefix);
    char name[SYMBOL_NAME_MAX + 1];
    SymbolLineReader lines(f);
    while (lines.next()) {
        if (std::strncmp(lines.text(), prefix, plen) != 0)
            continue;
        unsigned int address;
        char skipped;
        if (std::sscanf(lines.text() + plen, "%x%c %120s", &address, &skipped, name) != 3)
            continue;
        if (!add(name, Number(address) + bias))
            return false;
    }
    return !lines.failed();
}

bool SymbolTable::read_nw_nw(std::FILE* f, Number bias, const char* prefix)
{
    const std::size_t plen = std::strlen(prefix);
    bool in_block = false;
    char name[SYMBOL_NAME_MAX + 1];
    SymbolLineReader lines(f);
    while (lines.next()) {
        if (!in_block) {
            in_block = std::strcmp(lines.text(), "Publics By Address") == 0;
            continue;
        }
        if (lines.size() == 0) {
            in_block = false;
            continue;
        }
        if (std::strncmp(lines.text(), prefix, plen) != 0)
            continue;
        unsigned int address;
        if (std::sscanf(lines.text() + plen, "%x %120s", &address, name) != 2)
            continue;
        if (!add(name, Number(address) + bias))
            return false;
    }
    return !lines.failed();
}

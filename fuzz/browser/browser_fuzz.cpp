// libFuzzer target: the interactive browser's front end and main loop on the
// in-memory console, in restricted mode, with a scratch directory as the
// working directory. The first byte picks the screen size; every later byte
// is one key (see make_key_table). Keys are handed out one at a time as the
// browser asks for them, so that the screen can be read first: a file
// name typed at a file prompt never holds a '/' (every file stays in the
// scratch directory). Once the input is used up, the main loop is answered
// with Alt-X and its "exit: " and save questions with Enter, every other
// question with Esc. A long scan is broken as a user would after a while.
// The test disassembler is loaded, so code panels are driven too, and
// whenever the main loop waits for a key the stacks, the panels and the
// fields the keys change are checked.
//
// Each input starts from the same definitions, memory, settings and an
// empty scratch directory, with panels open in several sessions: sessions
// start on different defs and fields (one at the top of the address space,
// one on an array longer than a panel holds) and a fixed prelude of keys
// opens more.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "browser/browser_settings.h"
#include "browser/colour_schemes.h"
#include "browser/commands.h"
#include "browser/front_end.h"
#include "browser/global_keys.h"
#include "browser/line.h"
#include "browser/message_line.h"
#include "browser/panel.h"
#include "browser/panel_find.h"
#include "browser/panel_manager.h"
#include "browser/power_slide.h"
#include "browser/prefix_columns.h"
#include "browser/print_file.h"
#include "browser/searcher.h"
#include "browser/slide_matchers.h"
#include "foundation/console.h"
#include "foundation/number.h"
#include "language/attributes.h"
#include "language/definition_store.h"
#include "language/defn.h"
#include "language/field.h"
#include "language/field_format.h"
#include "language/parser.h"
#include "sources/dis_ext.h"
#include "sources/mem_section.h"
#include "sources/symbol_table.h"
#include "tests/support/memory_console.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr Number writable_base = 0x1000;
constexpr std::size_t writable_size = 0x200;
constexpr Number fixed_base = 0x2000;
constexpr std::size_t fixed_size = 0x100;
// The last bytes of the address space, so that steps and offsets wrap.
constexpr std::size_t top_size = 0x40;
constexpr Number top_base = ~Number(0) - (top_size - 1);
// Longer inputs are cut: the run is bounded by its keys.
constexpr std::size_t key_limit = 4000;
// Polls of the break flag after which a scan is broken: a slide step over a
// long panel renders every line, so a few polls are already much work.
constexpr std::int32_t break_poll_budget = 16;

const char* const definitions = R"(
set limit 8
map colour { "red" 1 "green" 2 "blue" 3 }
map flags { "ready" 1 : 1 "busy" 2 : 2 "mode1" 4 : 0xC "mode2" 8 : 0xC }
def pair { n8 "x" n8 map colour "c" }
def node {
    n32 ptr node null "next"
    n16 dec valid "value < 1000" "value"
    n16 map flags "flags"
    n8 bits 3:0 "low"
    n8 bits 7:4 signed "high"
    expr "value * 2 + low" "twice"
    { n8 tag "t" n8 hex "u" }
    2 pair "pairs"
}
def main {
    buf 8 asc zterm "magic"
    n32 time "stamp"
    n32 sym "where"
    n32 ptr node "first"
    n16 tag dec "count"
    n16 bin "mask"
    4 n16 "words"
    3 node open "nodes"
    union { n32 "whole" 2 n16 "halves" }
    expr "[first] + count" "sum"
    n32 code "entry"
    buf 16 hex "raw"
    at 0x40 n8 "late"
}
def fixed {
    16 n8 "bytes"
    buf 32 asc "text"
    n32 dec "big"
    3 n32 ptr fixed "back"
}
def vast {
    n8 oct "o"
    n16 ebc "e"
    n32 signed width 12 "w"
    n32 ptr pair add 4 mult 2 "scaled"
    n16 suppress "hidden"
    0x100000 n32 "many"
    buf 0x10000 hex "blob"
    1000 node "chain"
}
)";

// The bytes of the writable section: a header and a list of three nodes
// whose last one points back to the first, so lists and pointers loop.
std::vector<unsigned char> writable_bytes()
{
    std::vector<unsigned char> b(writable_size);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(i * 7 + 3);
    auto put = [&](std::size_t at, std::uint64_t value, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    std::memcpy(b.data(), "ZJFUZZ\0\0", 8);
    put(8, 0x5F000000, 4);
    put(12, writable_base + 0x10, 4);
    put(16, writable_base + 0x100, 4);
    put(20, 3, 2);
    for (int n = 0; n < 3; ++n) {
        const std::size_t at = 0x100 + 0x20 * n;
        put(at, n == 2 ? writable_base + 0x100 : writable_base + at + 0x20, 4);
        put(at + 4, 100 * n + 7, 2);
        put(at + 6, n, 2);
    }
    return b;
}

class FuzzSection : public MemSection {
public:
    FuzzSection(const char* name_, Number base_, std::vector<unsigned char> bytes_, bool writable_)
        : label(name_), base(base_), bytes(std::move(bytes_)), writable(writable_) {}
    const char* error() const override { return nullptr; }
    const char* name() const override { return label; }
    void refresh() override {}
    int read_byte(unsigned char* out, Number address) override
    {
        if (address - base >= bytes.size())
            return 0;
        *out = bytes[address - base];
        return 1;
    }
    int write_byte(unsigned char value, Number address) override
    {
        if (!writable || address - base >= bytes.size())
            return 0;
        bytes[address - base] = value;
        changed = 1;
        return 1;
    }
    int has_unsaved_changes() const override { return changed; }
    int save() override
    {
        changed = 0;
        return 1;
    }
    int set_options(const char* options, const char** message) override
    {
        *message = *options ? "no such option" : "no options";
        return 0;
    }

    const char* label;
    Number base;
    std::vector<unsigned char> bytes;
    bool writable;
    int changed = 0;
};

std::string scratch_dir;
const char* const kept_files[] = {"zj.ini", "zj.hlp"};

// The fuzzer's own directory, where it keeps its corpus and writes what it
// finds: each input runs in the scratch directory and goes back there.
int home_dir = -1;

void write_file(const char* name, const char* text) { std::ofstream(name) << text; }

// Every file but the kept ones.
void empty_dir(const std::string& dir)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    std::vector<std::string> doomed;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool kept = false;
        for (const char* k : kept_files)
            kept = kept || name == k;
        if (!kept)
            doomed.push_back(name);
    }
    closedir(d);
    for (const std::string& name : doomed)
        unlink((dir + "/" + name).c_str());
}

void setup_once()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Removed, with what the inputs leave, when the fuzzer ends through
    // exit(), as it does after its runs; a crash, a timeout or an interrupt
    // ends it through _Exit and leaves it behind.
    scratch_dir = make_scratch_dir();
    home_dir = open(".", O_RDONLY | O_DIRECTORY);
    if (home_dir < 0 || chdir(scratch_dir.c_str()) != 0)
        std::abort();
    // Plug-ins are looked up along PATH (LIBPATH for the 32-bit program):
    // only the test disassembler's folder.
    setenv("PATH", ZJ_PLUGIN_DIR, 1);
    setenv("LIBPATH", ZJ_PLUGIN_DIR, 1);
    dis_ext = new DisExt("dis_test");
    if (dis_ext->error) {
        std::fprintf(stderr, "%s: dis_test in %s\n", dis_ext->error, ZJ_PLUGIN_DIR);
        std::abort();
    }
    write_file("zj.ini", definitions);
    write_file("zj.hlp", "keys\n\tq\texit\nEsc\tback\n");
    if (fchdir(home_dir) != 0)
        std::abort();
    symbol_table.add("start", writable_base);
    symbol_table.add("nodes", writable_base + 0x100);
    symbol_table.add("fixed", fixed_base);
    symbol_table.set_max_offset(0x1000);
}

void reset_settings()
{
    // Runaway texts are cut sooner than in the program, so that one input
    // stays quick; the cut is the same code at any bound.
    line_text_bound_in_force = std::size_t(1) << 18;
    step_size = 4;
    max_depth = 8;
    max_lines = 4096;
    stop_code_at_new_symbol = 1;
    skip_line_redraw = 0;
    keep_going_on_error = 0;
    ere_searching = 0;
    case_sensitive_searching = 1;
    show_address_column = show_offset_column = show_length_column = 0;
    show_index_column = 1;
    symbolic_addresses = 0;
    index_radix = INDEX_HEX;
    set_address_bits(32);
    update_index_formats();
    colour_scheme = 0;
    maplet_separator_bar = 1;
    show_pointer_values = 1;
    lj_long_form = 0;
    show_as_default = 3;
    refresh_interval_index = 4;
    find_forwards = sort_ascending = sort_comparison = 0;
    slide_match_mode = SLIDE_MATCH_ALL;
    slide_refresh_mode = SLIDE_REFRESH_ADDRESS;
    slide_active = 0;
    slide_low_bound = slide_high_bound = 0;
    set_print_file_name("zj.log");
    find_searcher.clear();
    filter_searcher.clear();
    sort_searcher.clear();
    for (Searcher& s : slide_matchers)
        s.clear();
}

// The keys a byte stands for: the codes 1 to 127 as themselves, the rest the
// cursor, function, Alt and Shift keys the browser knows. Alt-U is left out:
// auto-refresh waits on the real clock between passes.
std::vector<std::int32_t> make_key_table()
{
    std::vector<std::int32_t> t(256, key::esc);
    for (int c = 1; c < 128; ++c)
        t[c] = c;
    const std::int32_t extended[] = {
        key::up, key::down, key::left, key::right, key::home, key::end, key::pgup, key::pgdn,
        key::insert, key::del, key::f1, key::f2, key::f3, key::f4, key::f5, key::f6, key::f7,
        key::f8, key::f9, key::f10, key::f11, key::f12,
        0x7300, 0x7400, 0x7500, 0x7600, 0x7700, 0x8400,  // Ctrl-Left .. Ctrl-PgUp
        0x1000, 0x1100, 0x1200, 0x1300, 0x1400, 0x1500, 0x1700, 0x1800, 0x1900,  // Alt-Q .. Alt-P
        0x1E00, 0x1F00, 0x2000, 0x2100, 0x2200, 0x2300, 0x2400, 0x2500, 0x2600,  // Alt-A .. Alt-L
        0x2C00, 0x2D00, 0x2E00, 0x2F00, 0x3000, 0x3100, 0x3200,  // Alt-Z .. Alt-M
        0x5400, 0x5500, 0x5600, 0x5700, 0x5800, 0x5900, 0x5A00, 0x5B00, 0x5C00, 0x5D00,  // Shift-F1..F10
        0x8700, 0x8800,  // Shift-F11, Shift-F12
        0x6800, 0x6900, 0x6A00, 0x6B00,  // Alt-F1 .. Alt-F4
        0x7800, 0x7900, 0x7A00, 0x7B00, 0x7C00, 0x7D00, 0x7E00, 0x7F00, 0x8000, 0x8100,  // Alt-1..Alt-0
    };
    const std::size_t n = sizeof extended / sizeof extended[0];
    for (int b = 128; b < 256; ++b)
        t[b] = extended[(b - 128) % n];
    return t;
}

// Opens panels in several sessions before the input's own keys: a def panel
// in session 1, the list in session 2, the sessions list in session 5 and
// an opened field in session 3, then back to session 1.
const std::int32_t prelude[] = {
    key::down, key::down, key::down, key::enter,
    0x7900, key::enter,
    0x7C00, 0x2500,
    0x7A00, key::end, key::enter,
    0x7800,
};

const std::uint8_t* input_keys = nullptr;
std::size_t input_left = 0;
std::size_t prelude_next = 0;
const std::vector<std::int32_t>& key_table()
{
    static const std::vector<std::int32_t> table = make_key_table();
    return table;
}

bool message_row_starts(const char* text)
{
    return memory_console::row_text(message_row).rfind(text, 0) == 0;
}

bool at_file_prompt()
{
    static const char* const prompts[] = {"copy to: ", "paste from: ", "filename: ", "print to filename: "};
    for (const char* p : prompts)
        if (message_row_starts(p))
            return true;
    return false;
}

// With ZJ_FUZZ_TRACE set, each key is written to standard error after the
// screen it answers, for writing seeds.
void trace(std::int32_t key)
{
    static const bool on = std::getenv("ZJ_FUZZ_TRACE") != nullptr;
    if (!on)
        return;
    for (std::int32_t r = 0; r < console_rows; ++r)
        std::fprintf(stderr, "|%s\n", memory_console::row_trimmed(r).c_str());
    std::fprintf(stderr, "key 0x%x\n", static_cast<unsigned>(key));
}

// The main loop parks the cursor in the last cell before it reads; so does
// the repeat key's "keypress ... ", which is a question.
bool at_main_loop()
{
    return memory_console::output_column() == console_columns - 1 &&
           memory_console::output_row() == console_rows - 1 && !message_row_starts("keypress");
}

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "browser state broken: %s\n", what);
    std::abort();
}

bool one_display_bit(std::uint32_t attributes)
{
    const std::uint32_t mode = attributes & ATTR_DISPLAY_MASK;
    return mode != 0 && (mode & (mode - 1)) == 0;
}

// What must hold whenever the main loop waits for a key: every stack is
// linked in order within its session, every panel's cursor and window lie
// within its lines, and the field keys have left every field with a sound
// bit range, width, open level and exactly one display mode.
void check_invariants()
{
    const int rows = console_rows - 3;
    for (int s = 0; s < session_count; ++s) {
        const Panel* p = the_panel_manager.top[s];
        if (!p)
            broken("empty session");
        for (; p; p = p->below) {
            if (p->session != s)
                broken("panel in the wrong session");
            if (p->depth > panel_depth_limit || (p->below ? p->below->depth + 1 : 0) != p->depth)
                broken("depths out of order");
            int n = 0;
            for (const Line* l = p->lines.first(); l; l = static_cast<const Line*>(l->next))
                ++n;
            if (n != p->line_count())
                broken("line count");
            if (n > 0 && !(0 <= p->top && p->top <= p->current && p->current < n && p->current < p->top + rows))
                broken("cursor outside the lines or the window");
            if (p->scroll_column < 0 || p->scroll_column > std::max(line_text_limit - console_columns, 0))
                broken("scroll column");
        }
    }
    for (auto& bucket : defn_table) {
        ListIterOf<Defn> defs(bucket);
        for (Defn* d = defs.first(); d; d = defs.next()) {
            ListIterOf<Field> fields(d->fields);
            for (Field* f = fields.first(); f; f = fields.next()) {
                const BitRange& r = f->bit_range;
                if (!(r.ls <= r.ms && r.ms <= r.top))
                    broken("bit range");
                if (f->width > 500 || f->open_level > open_level_limit)
                    broken("width or open level");
                if (f->type != FT_DEF && !one_display_bit(f->attributes))
                    broken("display mode");
            }
        }
    }
}

std::int32_t choose_key()
{
    if (prelude_next < sizeof prelude / sizeof prelude[0])
        return prelude[prelude_next++];
    if (input_left > 0) {
        if (at_main_loop())
            check_invariants();
        std::int32_t k = key_table()[*input_keys++];
        --input_left;
        if (k == '/' && at_file_prompt())
            k = '_';
        return k;
    }
    if (message_row_starts("exit: ") || message_row_starts("save changes to "))
        return key::enter;
    if (at_main_loop()) {
        check_invariants();
        return 0x2D00;
    }
    return key::esc;
}

std::int32_t next_key()
{
    const std::int32_t k = choose_key();
    trace(k);
    return k;
}

struct ScreenSize {
    std::int32_t columns, rows;
};
const ScreenSize screen_sizes[] = {{80, 25}, {40, 6}, {132, 60}, {100, 40},
                                   {41, 7}, {132, 6}, {40, 150}, {132, 150}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    setup_once();
    if (size == 0)
        return 0;
    // Files an earlier input made must not change what this one reads.
    empty_dir(scratch_dir);
    if (chdir(scratch_dir.c_str()) != 0)
        std::abort();
    reset_settings();
    mem_section_list->clear();
    mem_section_list->append(new FuzzSection("writable.bin", writable_base, writable_bytes(), true));
    std::vector<unsigned char> fixed(fixed_size);
    for (std::size_t i = 0; i < fixed_size; ++i)
        fixed[i] = static_cast<unsigned char>(0xFF - i);
    mem_section_list->append(new FuzzSection("fixed.bin", fixed_base, fixed, false));
    mem_section_list->append(new FuzzSection("top.bin", top_base, std::vector<unsigned char>(top_size, 0xA5), true));
    reset_definition_store();
    forget_raised_open_levels();
    {
        std::istringstream in(definitions);
        std::ostringstream err;
        Parser parser("zj.ini", in, err);
        parser.advance();
        if (!parser.parse_statements()) {
            std::fprintf(stderr, "%s", err.str().c_str());
            std::abort();
        }
    }
    Defn* main_def = find_defn(String("main"));
    Defn* node_def = find_defn(String("node"));
    Defn* fixed_def = find_defn(String("fixed"));
    if (!main_def || !node_def || !fixed_def)
        std::abort();
    Defn* defs[session_count];
    Field* fields[session_count];
    Number addresses[session_count];
    for (int s = 0; s < session_count; ++s) {
        defs[s] = main_def;
        fields[s] = nullptr;
        addresses[s] = writable_base;
    }
    defs[2] = node_def;
    fields[2] = find_field(node_def, String("next"));
    addresses[2] = writable_base + 0x100;
    fields[3] = find_field(main_def, String("nodes"));
    defs[4] = fixed_def;
    addresses[4] = fixed_base;
    defs[6] = fixed_def;
    fields[6] = find_field(fixed_def, String("back"));
    addresses[6] = fixed_base;
    addresses[7] = 0xFFFFF0;  // unreadable
    Defn* vast_def = find_defn(String("vast"));
    if (!vast_def)
        std::abort();
    defs[8] = vast_def;
    addresses[8] = top_base + 8;
    defs[9] = vast_def;
    fields[9] = find_field(vast_def, String("chain"));
    addresses[9] = writable_base + 0x100;

    const ScreenSize screen = screen_sizes[data[0] % (sizeof screen_sizes / sizeof screen_sizes[0])];
    memory_console::reset(screen.columns, screen.rows);
    memory_console::set_empty_key_source(next_key);
    memory_console::break_every(break_poll_budget);
    input_keys = data + 1;
    input_left = size - 1 < key_limit ? size - 1 : key_limit;
    prelude_next = 0;

    const std::string program = scratch_dir + "/zj";
    const std::string ini = scratch_dir + "/zj.ini";
    if (!run_interactive(0, 0, true, program.c_str(), ini.c_str(), defs, addresses, fields, 1))
        std::abort();
    for (int s = 0; s < session_count; ++s)
        the_panel_manager.clear_session(s);
    the_panel_manager.current_session = the_panel_manager.previous_session = 1;
    mem_section_list->clear();
    reset_definition_store();
    if (fchdir(home_dir) != 0)
        std::abort();
    return 0;
}

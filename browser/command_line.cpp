#include "browser/command_line.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "language/definition_store.h"
#include "language/expression_text.h"
#include "sources/mem_section.h"
#include "sources/symbol_table.h"

// Room for a message and the longest path the host allows.
static constexpr int fatal_message_max = 4400;

void fatal_error(const char* format, ...)
{
    char text[fatal_message_max];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fflush(stdout);
    std::fprintf(stderr, "zj: %s\n", text);
    std::exit(1);
}

void usage()
{
    static constexpr int usage_colour_line = 18;
    // Descriptions start at column 24; the -A line names this build's widest
    // address space.
    static const char* const lines[] = {
        "usage: zj [-i inifile] {-I incpath} {-D symbol} {-S name=val}",
        "          { [-s s1[-s2]] [-d defn] [-a addr] [-f field] }",
        "          {-Y symfmt} {-y symfile[@bias]} [-C dx]",
        "          [-w width] [-h height] [-c colscheme] [-p] [-r] [-v viewflags]",
        "          [-g] [-A size] [--] { binfile[@addr] | mx![args[@addr]] }",
        "flags: -i inifile       override default initialisation file",
        "       -I incpath       append include path(s) for use by inifile",
        "       -D symbol        pre-$define symbol(s) for use by inifile",
        "       -S name=val      set constant name to be value",
        "       -s s1-s2         set sessions following -d, -a, -f and -p apply to",
        "       -d defn          initial definition to use (default: main)",
        "       -a addr          initial address to use (default: 0)",
        "       -f field         field name within defn (list link, or array to expand)",
        "       -Y symfmt        symbol table format",
        "       -y symfile@bias  input symbol table file(s) (with optional biases)",
        "       -C dx            code disassembler extension",
        "       -w width         screen width",
        "       -h height        screen height",
        nullptr,  // -c: usage_colour_line
        "       -p               print data to stdout, non-interactive",
        "       -r               restricted mode, no shelling out allowed",
        "       -v viewflags     combinations of A,O,L,I,Y,a,e,b,o,d,h,J,+,-",
        "       -g               perform seg:off->physical mapping on all addresses",
        nullptr,  // -A, with the widest address space
        "       binfile@addr     binary file(s) (with optional address, default: 0)",
        "       mx!args@addr     memory extension with arguments (and optional address)",
    };
    std::fflush(stdout);
    for (const char* const& line : lines) {
        if (line)
            std::fprintf(stderr, "%s\n", line);
        else if (&line == &lines[usage_colour_line])
            std::fprintf(stderr, "       -c colscheme     set colour scheme (0 to %d, default: 0)\n", highest_colour_scheme);
        else
            std::fprintf(stderr, "       -A size          address space size (8 to %d, default: 32)\n", number_bits);
    }
    std::exit(1);
}

const char* option_argument(int& index, int argc, char** argv)
{
    const char* rest = argv[index] + 2;
    if (*rest)
        return rest;
    if (index + 1 >= argc)
        usage();
    return argv[++index];
}

// Sets bit s for each session s on the way from first to last, wrapping from session 9 to 0: 8 to
// 1 gives bits 8, 9, 0 and 1, which is 0x303. last must be below session_count, since s may
// otherwise never reach it and the loop would not end.
std::uint16_t session_range(unsigned first, unsigned last)
{
    std::uint16_t set = 0;
    for (unsigned s = first;; s = (s + 1) % session_count) {
        set |= std::uint16_t(1u << s);
        // Tested after the bit is set, so that first == last gives one session and a full circle,
        // such as 3 to 2, gives all ten.
        if (s == last)
            break;
    }
    return set;
}

// Option values are expressions, read as at a prompt with no '.' and no def
// context; the caller words the fatal message.
int evaluate_option_expression(const char* text, Number* result)
{
    return evaluate_text(text, 0, result, nullptr, nullptr, 0);
}

// -s s1[-s2]
static void select_sessions(CommandLine& cl, const char* value)
{
    unsigned first = 0, last = 0;
    // sscanf counts the numbers it read: "3" gives 1 and "2-5" gives 2. Text that starts with no
    // number gives 0, and empty text gives EOF, which is negative.
    int items = std::sscanf(value, "%u-%u", &first, &last);
    if (items < 1)
        fatal_error("bad session selection(s)");
    if (items == 1)
        last = first;
    if (first >= session_count || last >= session_count)
        fatal_error("session numbers must be in the range 0 to %u", unsigned(session_count - 1));
    // print_set keeps its value here; only a later -p copies print_selection into it.
    cl.session_selection = cl.print_selection = session_range(first, last);
}

// Stores the same pointer for each selected session, so the text must outlive cl. After -s 2-3 the
// entries 2 and 3 change and the other eight keep theirs; a repeated option replaces the earlier
// text.
static void set_for_selected_sessions(const CommandLine& cl, const char* (&item)[session_count], const char* value)
{
    for (int s = 0; s < session_count; ++s) {
        if (cl.session_selection & (1u << s))
            item[s] = value;
    }
}

// -S name=value: the name is the text before the first '=', the value the
// word after it.
static void set_variable(const char* text)
{
    const char* eq = std::strchr(text, '=');
    if (!eq || eq == text)
        usage();
    const char* value = eq + 1;
    while (*value && std::isspace(static_cast<unsigned char>(*value)))
        ++value;
    // Only the first word counts: "n= 12 34" sets n from "12" and ignores the rest.
    const char* value_end = value;
    while (*value_end && !std::isspace(static_cast<unsigned char>(*value_end)))
        ++value_end;
    if (value_end == value)
        usage();
    Number n = 0;
    if (!evaluate_option_expression(std::string(value, value_end).c_str(), &n))
        fatal_error("bad set expression");
    add_var(new Var(String(std::string(text, eq).c_str()), n));
}

// -y file[@bias]
static void load_symbol_file(const CommandLine& cl, const char* text)
{
    const char* at = std::strchr(text, '@');
    std::string file = at ? std::string(text, at) : std::string(text);
    Number bias = 0;
    // With nothing after the '@' the bias stays 0. The first '@' ends the file name, so "a.sym@16"
    // loads a.sym with the value of "16" as bias.
    if (at && at[1] && !evaluate_option_expression(at + 1, &bias))
        fatal_error("bad symbol table bias");
    if (!symbol_table.load(file.c_str(), cl.symbol_format, bias))
        fatal_error("can't process %s symbol file: %s", cl.symbol_format, file.c_str());
}

static void set_view_flags(CommandLine& cl, const char* letters)
{
    // Letters add up over the word and over repeated -v options; of the radix letters the last one
    // wins, so "do" leaves 8.
    for (const char* p = letters; *p; ++p) {
        switch (*p) {
        case 'A': cl.show_address_column = 1; break;
        case 'O': cl.show_offset_column = 1; break;
        case 'L': cl.show_length_column = 1; break;
        case 'I': cl.show_index_column = 0; break;
        case 'Y': cl.symbolic_addresses = 1; break;
        case 'J': cl.lj_long_form = 1; break;
        case 'a': cl.index_radix = 1; break;
        case 'e': cl.index_radix = 2; break;
        case 'b': cl.index_radix = 4; break;
        case 'o': cl.index_radix = 8; break;
        case 'd': cl.index_radix = 16; break;
        case 'h': cl.index_radix = 32; break;
        // The count may pass below 0 for now. scan_options cuts it only after the last option, so
        // that "-+" and "+-" both come to 0.
        case '+': ++cl.detail_increment; break;
        case '-': --cl.detail_increment; break;
        default: usage();
        }
    }
}

// Drops the high bits and reads the rest as signed: 0xFFFFFFFF becomes -1.
static std::int32_t low_32_bits(Number n) { return std::int32_t(std::uint32_t(n)); }

int scan_options(CommandLine& cl, int argc, char** argv)
{
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const char* arg = argv[i];
        if (arg[1] == '-') {
            // The break skips the loop's own ++i, so the marker has to be stepped over here.
            ++i;
            break;
        }
        Number n = 0;
        switch (arg[1]) {
        case 'A':
            // All bits of the value count, so 0x100000008 is no size.
            if (!evaluate_option_expression(option_argument(i, argc, argv), &n))
                fatal_error("bad address space size expression");
            if (n < 8 || n > Number(number_bits))
                fatal_error("bad address space size");
            set_address_bits(int(n));
            break;
        case 'C':
            // A second -C is an error, where a second -i or -Y just replaces the first.
            if (cl.dis_ext_name)
                usage();
            cl.dis_ext_name = option_argument(i, argc, argv);
            break;
        case 'D':
            // Checked before the store, since the array has exactly max_preprocessor_symbols
            // entries; -I below works the same way.
            if (cl.preprocessor_symbol_count == max_preprocessor_symbols)
                fatal_error("too many -D's");
            cl.preprocessor_symbols[cl.preprocessor_symbol_count++] = option_argument(i, argc, argv);
            break;
        case 'I':
            if (cl.include_dir_count == max_include_dirs)
                fatal_error("too many -I's");
            cl.include_dirs[cl.include_dir_count++] = option_argument(i, argc, argv);
            break;
        case 'S':
            set_variable(option_argument(i, argc, argv));
            break;
        case 'Y':
            cl.symbol_format = option_argument(i, argc, argv);
            break;
        case 'a':
            set_for_selected_sessions(cl, cl.address_texts, option_argument(i, argc, argv));
            break;
        case 'c': {
            if (!evaluate_option_expression(option_argument(i, argc, argv), &n))
                fatal_error("bad colour scheme expression");
            std::int32_t scheme = low_32_bits(n);
            if (scheme < 0 || scheme > highest_colour_scheme)
                fatal_error("colour scheme must be from 0 to %u", unsigned(highest_colour_scheme));
            cl.colour_scheme = scheme;
            break;
        }
        case 'd':
            set_for_selected_sessions(cl, cl.defn_names, option_argument(i, argc, argv));
            break;
        case 'f':
            set_for_selected_sessions(cl, cl.field_names, option_argument(i, argc, argv));
            break;
        case 'g':
            seg_off_mapping = 1;
            break;
        case 'h':
            if (!evaluate_option_expression(option_argument(i, argc, argv), &n))
                fatal_error("bad height expression");
            cl.height = low_32_bits(n);
            break;
        case 'i':
            cl.ini_path = option_argument(i, argc, argv);
            break;
        case 'p':
            cl.print = 1;
            // A copy of the selection as it stands now: "-s 2-3 -p -s 5" prints sessions 2 and 3,
            // while a -d after it sets session 5 only. Without any -s this is session 0.
            cl.print_set = cl.print_selection;
            break;
        case 'r':
            cl.restricted = 1;
            break;
        case 's':
            select_sessions(cl, option_argument(i, argc, argv));
            break;
        case 'v':
            set_view_flags(cl, option_argument(i, argc, argv));
            break;
        case 'w':
            if (!evaluate_option_expression(option_argument(i, argc, argv), &n))
                fatal_error("bad width expression");
            cl.width = low_32_bits(n);
            break;
        case 'y':
            load_symbol_file(cl, option_argument(i, argc, argv));
            break;
        default:  // also "-" alone
            usage();
        }
    }
    if (cl.detail_increment < 0)
        cl.detail_increment = 0;
    return i;
}

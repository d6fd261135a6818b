// libFuzzer target: a whole initialisation file read by parse_statements in
// a scratch directory that holds a file to include, then every def read is
// formatted over a small memory. After every input each field's bit range
// has ls <= ms <= top, its width is at most 500, number, expr and buf fields
// have exactly one display bit, no field evaluation is left counted and no
// macro is left busy.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/console.h"
#include "language/definition_store.h"
#include "language/evaluator.h"
#include "language/field_format.h"
#include "language/parser.h"
#include "fuzz/support/fuzz_host.h"
#include "sources/mem_section.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr Number section_base = 0x100;
constexpr std::size_t section_size = 256;
constexpr std::size_t format_text_limit = 1 << 16;

class FixedSection : public MemSection {
public:
    FixedSection()
    {
        for (std::size_t i = 0; i < section_size; ++i)
            bytes[i] = static_cast<unsigned char>(i * 37 + 1);
        std::memcpy(bytes + 8, "hello\0ab", 8);
    }
    const char* error() const override { return nullptr; }
    const char* name() const override { return "fuzz"; }
    void refresh() override {}
    int read_byte(unsigned char* out, Number address) override
    {
        if (address - section_base >= section_size)
            return 0;
        *out = bytes[address - section_base];
        return 1;
    }
    int write_byte(unsigned char, Number) override { return 0; }
    int has_unsaved_changes() const override { return 0; }
    int save() override { return 1; }
    int set_options(const char*, const char** message) override
    {
        *message = "no options";
        return 0;
    }
    unsigned char bytes[section_size];
};

// Relative paths on the command line (the corpus, the dictionary, where
// artifacts go) name places below the caller's directory; they are made
// absolute before the target moves into its own.
void make_paths_absolute(int argc, char** argv)
{
    static std::vector<std::string> kept;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr)
        return;
    kept.reserve(std::size_t(argc));  // the pointers handed back must stay put
    const char* const path_flags[] = {"-dict=", "-artifact_prefix=", "-exact_artifact_path="};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string prefix;
        if (!arg.empty() && arg[0] == '-') {
            for (const char* flag : path_flags)
                if (arg.rfind(flag, 0) == 0)
                    prefix = flag;
            if (prefix.empty())
                continue;
            arg = arg.substr(prefix.size());
        }
        if (arg.empty() || arg[0] == '/')
            continue;
        kept.push_back(prefix + cwd + "/" + arg);
        argv[i] = kept.back().data();
    }
}

void setup_once()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Includes resolve inside a directory of our own, never the caller's.
    // The scratch goes when libFuzzer ends through exit(), as it does after
    // its runs; a crash, a timeout or an interrupt ends it through _Exit and
    // leaves the scratch in the temporary folder.
    const std::string scratch_dir = make_scratch_dir();
    if (chdir(scratch_dir.c_str()) != 0)
        std::abort();
    setenv("ZJINCLUDE", scratch_dir.c_str(), 1);
    setenv("PATH", scratch_dir.c_str(), 1);
    std::ofstream("inc.ini") << "set included 1\nmap im { \"a\" 1 \"b\" . }\ndef idef { n16 \"x\" n8 \"y\" }\n";
    std::ofstream("self.ini") << "include \"self.ini\"\n";
    mem_section_list->append(new FixedSection);
}

bool one_display_bit(std::uint32_t attributes)
{
    std::uint32_t mode = attributes & ATTR_DISPLAY_MASK;
    return mode != 0 && (mode & (mode - 1)) == 0;
}

void check_invariants()
{
    for (auto& bucket : defn_table) {
        ListIterOf<Defn> defs(bucket);
        for (Defn* d = defs.first(); d != nullptr; d = defs.next()) {
            ListIterOf<Field> fields(d->fields);
            for (Field* f = fields.first(); f != nullptr; f = fields.next()) {
                const BitRange& r = f->bit_range;
                if (!(r.ls <= r.ms && r.ms <= r.top))
                    std::abort();
                if (f->width > 500)
                    std::abort();
                if (f->type != FT_DEF && !one_display_bit(f->attributes))
                    std::abort();
                if (f->type == FT_DEF && (f->attributes & ATTR_DISPLAY_MASK) != 0)
                    std::abort();
                if (f->owner != d)
                    std::abort();
            }
        }
    }
    if (field_nesting != 0)
        std::abort();
    for (auto& bucket : macro_table) {
        ListIterOf<Macro> macros(bucket);
        for (Macro* m = macros.first(); m != nullptr; m = macros.next())
            if (m->busy)
                std::abort();
    }
}

void format_everything()
{
    for (auto& bucket : defn_table) {
        ListIterOf<Defn> defs(bucket);
        for (Defn* d = defs.first(); d != nullptr; d = defs.next()) {
            // Bounded as a field line's text is, since nested values
            // multiply with every level.
            LimitedText out(format_text_limit);
            d->print_instance(out, section_base, 2);
            ListIterOf<Field> fields(d->fields);
            for (Field* f = fields.first(); f != nullptr; f = fields.next()) {
                LimitedText type(format_text_limit);
                f->print_type_and_count(type);
                LimitedText value(format_text_limit);
                f->print_value(value, section_base + f->offset, f->open_level);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    make_paths_absolute(*argc, *argv);
    setup_once();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    setup_once();
    reset_break_budget();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream err;
    {
        Parser parser("fuzz.ini", in, err);
        parser.add_include_dir("incdir");
        parser.define_symbol("FUZZ");
        parser.advance();
        parser.parse_statements();
    }
    check_invariants();
    format_everything();
    check_invariants();
    reset_definition_store();
    return 0;
}

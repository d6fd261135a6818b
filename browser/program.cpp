#include "browser/program.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <atomic>
#include <new>

#include <unistd.h>

#include "browser/colour_schemes.h"
#include "browser/command_line.h"
#include "browser/startup_sessions.h"
#include "browser/front_end.h"
#include "browser/prefix_columns.h"
#include "foundation/console.h"
#include "foundation/number.h"
#include "foundation/startup.h"
#include "language/field_format.h"
#include "sources/dis_ext.h"
#include "sources/mem_section.h"

void out_of_memory_handler()
{
    // The symbol loader's parse threads allocate too, and two of them may run
    // out at once: only the first ends the program, as exit is not safe to
    // enter twice; any other waits here until the process is gone.
    // Running out again while ending leaves at once rather than wait on itself.
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    thread_local bool this_thread_ends = false;
    if (this_thread_ends)
        _exit(1);
    if (ending.test_and_set())
        for (;;)
            pause();
    this_thread_ends = true;
    restore_screen();
    fatal_error("out of memory");
}

// Start-up, stage by stage. A stage that fails ends the program through
// fatal_error; the order matters, because each stage sees what the ones
// before it made.

// The display settings the options chose become the browser's own.
static void apply_display_settings(const CommandLine& cl)
{
    // These globals hold their built-in defaults until this runs, so it has to come before
    // anything is formatted for printing or display.
    show_address_column = cl.show_address_column;
    show_offset_column = cl.show_offset_column;
    show_length_column = cl.show_length_column;
    show_index_column = cl.show_index_column;
    symbolic_addresses = cl.symbolic_addresses;
    index_radix = cl.index_radix;
    lj_long_form = cl.lj_long_form;
    colour_scheme = cl.colour_scheme;
}

// Every argument after the options is a memory section, in precedence order.
static void add_sections(int argc, char** argv, int first)
{
    char error[MEM_SECTION_ERROR_SIZE];
    char reason[MEM_SECTION_ERROR_SIZE];
    for (int i = first; i < argc; ++i) {
        if (add_memory_section(mem_section_list, argv[i], error, reason))
            continue;
        if (reason[0])
            fatal_error("%s: %s: %s", error, argv[i], reason);
        fatal_error("%s: %s", error, argv[i]);
    }
}

static void read_initialisation_file(const CommandLine& cl)
{
    // The failing cases need no break because fatal_error does not return. For a failed parse the
    // detailed messages have already gone to the error stream, so only a summary follows.
    switch (read_ini_file(cl.ini_path, cl.include_dirs, cl.include_dir_count,
                          cl.preprocessor_symbols, cl.preprocessor_symbol_count, std::cerr)) {
    case IniReadResult::ok:
        return;
    case IniReadResult::cannot_open:
        fatal_error("can't open %s", cl.ini_path);
    case IniReadResult::failed:
        fatal_error("error in initialisation file");
    }
}

// The variable disp_limit bounds how far from a symbol an address is still
// shown as that symbol plus an offset.
static void apply_disp_limit()
{
    set_symbol_offset_limit();
}

static void delete_disassembler()
{
    // Deleting a null pointer does nothing, so this also works when no extension was asked for.
    // Resetting the pointer makes a second call harmless.
    delete dis_ext;
    dis_ext = nullptr;
}

// The error text may be the plug-in's own, gone once it is unloaded.
static constexpr int dis_error_copy_max = 200;

static void load_disassembler(const CommandLine& cl)
{
    if (!cl.dis_ext_name)
        return;
    dis_ext = new DisExt(cl.dis_ext_name);
    // The constructor reports failure through this member, so the object exists even when loading
    // failed and still has to be deleted.
    if (dis_ext->error) {
        char error[dis_error_copy_max + 1];
        std::snprintf(error, sizeof error, "%s", dis_ext->error);
        delete_disassembler();
        fatal_error("%s: %s", error, cl.dis_ext_name);
    }
}

// All ten sessions are resolved, used or not, so that a bad start setting
// fails at once rather than when its session is first shown.
static void resolve_sessions(CommandLine& cl)
{
    for (int s = 0; s < session_count; ++s) {
        std::string message;
        if (!resolve_session_definition(cl.defn_names[s], cl.field_names[s], &cl.defns[s],
                                        &cl.fields[s], &message))
            fatal_error("%s", message.c_str());
        // The disassembler is released by hand here because fatal_error exits without returning to
        // zj_main, where the normal release stands.
        if (!evaluate_option_expression(cl.address_texts[s], &cl.addresses[s])) {
            delete_disassembler();
            fatal_error("bad address expression");
        }
    }
}

static void print_sessions(const CommandLine& cl)
{
    for (int s = 0; s < session_count; ++s) {
        // Bit s stands for session s: a set of binary 1001 prints sessions 0 and 3 and passes over
        // the others.
        if (!(cl.print_set & (1u << s)))
            continue;
        if (!print_session(cl.defns[s], cl.fields[s], cl.addresses[s], cl.detail())) {
            delete_disassembler();
            fatal_error("can't print definition");
        }
    }
}

// The screen takes the terminal and a stream each way on it, and its
// description is read through one more.
static constexpr int screen_descriptors = 4;

static void run_front_end(const CommandLine& cl, const char* program)
{
    if (!run_interactive(cl.width, cl.height, cl.restricted != 0, program, cl.ini_path, cl.defns,
                         cl.addresses, cl.fields, cl.detail())) {
        delete_disassembler();
        // The screen has given back what it took, so this sees what it saw.
        if (const int reason = descriptors_short(screen_descriptors))
            fatal_error("can't initialise screen: %s", std::strerror(reason));
        fatal_error("can't initialise screen");
    }
}

int zj_main(int argc, char** argv)
{
    const char* program = argc > 0 ? argv[0] : "zj";
    raise_open_file_limit();
    CommandLine cl;
    cl.ini_path = locate_ini_file(program);
    std::set_new_handler(out_of_memory_handler);
    if (argc <= 1)
        usage();
    int first_section = scan_options(cl, argc, argv);
    apply_display_settings(cl);
    add_sections(argc, argv, first_section);
    read_initialisation_file(cl);
    apply_disp_limit();
    load_disassembler(cl);
    resolve_sessions(cl);
    if (cl.print)
        print_sessions(cl);
    else
        run_front_end(cl, program);
    delete_disassembler();
    return 0;
}

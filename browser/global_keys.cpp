#include "browser/global_keys.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "browser/browser_settings.h"
#include "browser/colour_schemes.h"
#include "browser/commands.h"
#include "browser/front_end.h"
#include "browser/line_mem_section.h"
#include "browser/line_slide_matcher.h"
#include "browser/message_line.h"
#include "browser/panel_manager.h"
#include "browser/panel_text.h"
#include "browser/prefix_columns.h"
#include "browser/shell_command.h"
#include "browser/slide_matchers.h"
#include "foundation/console.h"
#include "foundation/polling.h"
#include "foundation/startup.h"
#include "language/expression_text.h"
#include "language/field_format.h"
#include "sources/dis_ext.h"
#include "sources/mem_section.h"

namespace {

// Answer buffers are declared one longer than these limits, for the NUL.
constexpr int setting_answer_max = 200;
constexpr int short_answer_max = 100;

// The second member is the interval in milliseconds, which auto_refresh reads back from the chosen
// item.
ChoiceItem refresh_interval_items[refresh_interval_count] = {
    {"50ms", 50, 0, 0},   {"100ms", 100, 0, 0}, {"200ms", 200, 0, 0},   {"500ms", 500, 0, 0},
    {"1s", 1000, 0, 0},   {"2s", 2000, 0, 0},   {"5s", 5000, 0, 0},     {"10s", 10000, 0, 0},
};

// A template because the settings differ in type. The negation leaves exactly 0 or 1, and the
// message is picked from the new state.
template <class T>
void toggle(T& setting, const char* on, const char* off)
{
    setting = !setting;
    show_message(setting ? on : off);
}

// The answer to a setting's prompt evaluated with '.' the setting's present
// value; false after Esc ("aborted") or an error the evaluator showed.
bool ask_setting(const char* prompt, Number dot, Number* value)
{
    char answer[setting_answer_max + 1];
    if (!prompt_line(prompt, answer, setting_answer_max)) {
        show_message("aborted");
        return false;
    }
    return evaluate_text(answer, 1, value, &dot, nullptr, 0) != 0;
}

void set_max_depth()
{
    Number value = 0;
    if (!ask_setting("max depth: ", static_cast<Number>(max_depth), &value))
        return;
    // Compared at the full width of Number and narrowed only afterwards. A huge answer, or a
    // negative one that wraps to a huge one, is "too deep" instead of turning into some small
    // depth.
    if (value == 0)
        show_message("too shallow");
    else if (value > static_cast<Number>(open_level_limit))
        show_message("too deep");
    else
        max_depth = static_cast<std::int32_t>(value);
}

void set_max_lines()
{
    Number value = 0;
    if (!ask_setting("max lines: ", static_cast<Number>(max_lines), &value))
        return;
    if (value < static_cast<Number>(max_lines_lowest))
        show_message("too few");
    else if (value > static_cast<Number>(max_lines_highest))
        show_message("too many");
    else {
        max_lines = static_cast<std::int32_t>(value);
        // Comes after the assignment, so that the formats are worked out from the new limit; a
        // refused answer leaves both alone.
        update_index_formats();
    }
}

void set_disassembler_options()
{
    if (!dis_ext) {
        show_message("no disassembler installed");
        return;
    }
    char answer[short_answer_max + 1];
    if (!prompt_line("options: ", answer, short_answer_max))
        return;
    // Starts as null because a failure need not bring a message. Success shows nothing, and
    // neither does Esc at the prompt.
    const char* message = nullptr;
    if (!dis_ext->set_options(answer, &message) && message)
        show_message(message);
}

void shell_command()
{
    // Refused before the prompt, so in restricted mode no command text is even read.
    if (restricted_mode) {
        show_message("restricted mode, shelling out disabled");
        return;
    }
    char command[short_answer_max + 1];
    if (!prompt_line("command: ", command, short_answer_max))
        return;
    // The flag tells a blank answer from a real command. The text is converted first, as the
    // console and the system may encode characters differently.
    const int ok = run_shell_command(console_text_to_system(command).c_str(), *command != '\0');
    show_message(ok ? "executed ok" : "error executing command");
}

void set_index_radix(std::int32_t radix, const char* message)
{
    index_radix = radix;
    show_message(message);
}

// Lists each session's stack from the top panel down to the bottom one under a ruled heading. The
// titles are copied as text, so later pushes and pops don't alter the lines.
PanelText* sessions_panel(const PanelManager& manager)
{
    constexpr int rule_length = 79;
    auto* panel = new PanelText(String("sessions"));
    for (int s = 0; s < session_count; ++s) {
        std::string rule(rule_length, '-');
        char label[32];
        const int n = std::snprintf(label, sizeof label, " session %u ", static_cast<unsigned>(s));
        // Replaces as many dashes as the label has characters, so the rule stays 79 long: for
        // session 3 that is 3 dashes, 11 characters of label and 65 dashes.
        rule.replace(3, static_cast<std::size_t>(n), label, static_cast<std::size_t>(n));
        panel->append_line(new LineText(String(rule.c_str())));
        for (const Panel* p = manager.top[s]; p; p = p->below)
            panel->append_line(new LineText(String((std::string("  ") + p->full_title().text()).c_str())));
    }
    panel->append_line(new LineText(String(std::string(rule_length, '-').c_str())));
    panel->append_line(new LineText(String("Note: this list only valid at time of creation")));
    return panel;
}

PanelText* sections_panel()
{
    auto* panel = new PanelText(String("memory sections"));
    ListIterOf<MemSection> it(*mem_section_list);
    // Goes through the list in its present order, which Ctrl-U and Ctrl-V rotate.
    for (MemSection* s = it.first(); s; s = it.next())
        panel->append_line(new LineMemSection(s));
    return panel;
}

PanelText* slide_matchers_panel()
{
    auto* panel = new PanelText(String("power address slide matchers"));
    for (int i = 0; i < slide_matcher_count; ++i)
        panel->append_line(new LineSlideMatcher(i));
    return panel;
}

// A text panel of the file under that title, or the message when it does
// not open.
void push_file_panel(PanelManager& manager, const char* path, const std::string& title,
                     const char* failure)
{
    // A path that was never set arrives here as an empty string and gets the same message as a
    // file that won't open.
    if (!path || !*path) {
        show_message(failure);
        return;
    }
    std::ifstream in(path);
    if (!in.is_open()) {
        show_message(failure);
        return;
    }
    // The stream is closed when this function returns, so the panel has to take its text while it
    // is being built.
    manager.push(new PanelText(String(title.c_str()), in));
}

void view_file(PanelManager& manager)
{
    char name[setting_answer_max + 1];
    if (!prompt_line("filename: ", name, setting_answer_max))
        return;
    // The file is opened by the converted name, while the title keeps the name as the user typed
    // it.
    push_file_panel(manager, console_text_to_system(name).c_str(), name, "can't open file");
}

void auto_refresh(PanelManager& manager)
{
    ChoiceItem* chosen = nullptr;
    if (!prompt_choice("interval: ", &chosen, refresh_interval_items, refresh_interval_count,
                       refresh_interval_index))
        return;
    refresh_interval_index = static_cast<int>(chosen - refresh_interval_items);
    forget_breaks();
    for (unsigned pass = 0;; ++pass) {
        char text[] = "auto-refreshing .....";
        text[16 + pass % 5] = '*';
        console_set_attribute(scheme_colour(COLOUR_HEADER));
        show_message(text);
        console_goto(console_columns - 1, console_rows - 1);
        console_flush();
        sleep_ms(static_cast<unsigned>(chosen->value));
        refresh_sections(mem_section_list);
        manager.current_top()->draw_lines();
        if (break_requested())
            break;
    }
    console_set_attribute(scheme_colour(COLOUR_HEADER));
    show_message("auto-refreshing stopped");
}

void copy_previous_session(PanelManager& manager)
{
    // Also protects the stack: with both numbers equal, the clearing below would destroy the very
    // panels that are to be copied.
    if (manager.current_session == manager.previous_session) {
        show_message("no previous session");
        return;
    }
    manager.clear_session(manager.current_session);
    manager.copy_stack(manager.top[manager.previous_session]);
    char text[40];
    std::snprintf(text, sizeof text, "copied session %u", static_cast<unsigned>(manager.previous_session));
    show_message(text);
}

// Esc and "no" both keep the program running. After "yes" the sections with unsaved changes are
// offered one by one, and an Esc or a failed save there cancels the exit too.
GlobalKeyResult confirm_exit()
{
    int yes = 0;
    if (!prompt_yes_no("exit: ", &yes) || !yes)
        return GlobalKeyResult::done;
    return offer_to_save_all_sections() ? GlobalKeyResult::exit : GlobalKeyResult::done;
}

}  // namespace

// The fifth item of refresh_interval_items, 1s, until the user picks another.
int refresh_interval_index = 4;

// scheme must be from 0 to 3, as scheme_colour uses it as an index without a check. The attribute
// is set before the message, so the message already appears in the new colours.
void set_colour_scheme(int scheme)
{
    colour_scheme = scheme;
    console_set_attribute(scheme_colour(COLOUR_HEADER));
    show_message("changed colour scheme");
}

// Plain characters arrive as their own code. Extended keys carry the PC scan code in the high byte
// and 0 in the low one, so Alt-X is 0x2D00. A command that the user cancels still counts as done,
// because the key itself was recognised.
GlobalKeyResult handle_global_key(PanelManager& manager, std::int32_t key)
{
    const int session = manager.current_session;
    switch (key) {
    case 0x15:  // Ctrl-U
        rotate_sections_forward(mem_section_list);
        break;
    case 0x16:  // Ctrl-V
        rotate_sections_backward(mem_section_list);
        break;
    case key::esc:
    case key::f4:
        // Only a panel with another below it is removed, so these keys can't empty a session. pop
        // hands the panel over, and it is deleted here.
        if (manager.top[session] && manager.top[session]->below)
            delete manager.pop(session);
        break;
    case '!':
        shell_command();
        break;
    case '#': {
        Number value = 0;
        // Any value is taken, 0 included; the present step is what '.' stands for in the answer.
        if (ask_setting("delta: ", step_size, &value))
            step_size = value;
        break;
    }
    case '%':
        set_max_depth();
        break;
    case '&':
        toggle(show_pointer_values, "pointer values shown", "pointer values not shown");
        break;
    case '?':
        // No dot, def or base is passed, since a global key belongs to no particular line. The
        // same holds for '@' and 'C'.
        evaluate_command(nullptr, nullptr, 0);
        break;
    case '@':
        def_at_address_command(nullptr);
        break;
    case 'A':
        toggle(show_address_column, "addresses shown", "addresses not shown");
        break;
    case 'C':
        code_at_address_command(nullptr);
        break;
    case 'D':
        set_disassembler_options();
        break;
    case 'I':
        toggle(show_index_column, "indices shown", "indices not shown");
        break;
    case 'L':
        toggle(show_length_column, "lengths shown", "lengths not shown");
        break;
    case 'O':
        toggle(show_offset_column, "offsets shown", "offsets not shown");
        break;
    case 'R':
        // Rereads the sections, which 'r' further down does not do.
        refresh_sections(mem_section_list);
        show_message("refreshed data and screen");
        break;
    case 'Y':
        toggle(stop_code_at_new_symbol, "disassembly stops when symbolic address changes",
               "disassembly does not stop when symbolic address changes");
        break;
    case '^':
        set_max_lines();
        break;
    case '|':
        toggle(maplet_separator_bar, "mappings show with |s", "mappings not shown with |s");
        break;
    case 'q':
    case 0x2D00:  // Alt-X
        // The only case that can end the program, and the only one besides the default that
        // returns directly.
        return confirm_exit();
    case 'r':
        show_message("refreshed screen");
        break;
    case 0x1100:  // Alt-W
        // The result is dropped because nothing depends on it here; the messages have told the
        // user how it went.
        offer_to_save_all_sections();
        break;
    case 0x1E00:  // Alt-A
        set_index_radix(INDEX_ASCII, "indices shown in ASCII");
        break;
    case 0x1200:  // Alt-E
        set_index_radix(INDEX_EBCDIC, "indices shown in EBCDIC");
        break;
    case 0x3000:  // Alt-B
        set_index_radix(INDEX_BINARY, "indices shown in binary");
        break;
    case 0x1800:  // Alt-O
        set_index_radix(INDEX_OCTAL, "indices shown in octal");
        break;
    case 0x2000:  // Alt-D
        set_index_radix(INDEX_DECIMAL, "indices shown in decimal");
        break;
    case 0x2300:  // Alt-H
        set_index_radix(INDEX_HEX, "indices shown in hex");
        break;
    case 0x1500:  // Alt-Y
        toggle(symbolic_addresses, "addresses shown symbolic", "addresses shown in hex");
        break;
    case 0x2400:  // Alt-J
        toggle(lj_long_form, "lj shown in long form", "lj shown in short form");
        break;
    case 0x1600:  // Alt-U
        auto_refresh(manager);
        break;
    case 0x2100:  // Alt-F
        manager.push(sections_panel());
        break;
    case 0x2500:  // Alt-K
        // The list is built before the push, so the new panel does not appear in it.
        manager.push(sessions_panel(manager));
        break;
    case 0x3200:  // Alt-M
        manager.push(slide_matchers_panel());
        break;
    case 0x2C00:  // Alt-Z
        manager.pop_to_bottom(session);
        show_message("back to initial nesting level");
        break;
    case 0x2E00:  // Alt-C
        copy_previous_session(manager);
        break;
    case 0x2F00:  // Alt-V
        view_file(manager);
        break;
    case key::f1: {
        const std::string help = locate_help_file(program_path.c_str());
        push_file_panel(manager, help.c_str(), "help " + console_text_from_system(help.c_str()),
                        "can't locate help file");
        break;
    }
    case key::f2:
        push_file_panel(manager, inifile_path.c_str(),
                        "inifile " + console_text_from_system(inifile_path.c_str()),
                        "can't locate initialisation file");
        break;
    case 0x6800:  // Alt-F1 .. Alt-F4
    case 0x6900:
    case 0x6A00:
    case 0x6B00:
        // The high byte counts up from 0x68 for Alt-F1, so 0x6A00, Alt-F3, gives scheme 2.
        set_colour_scheme((key >> 8) - 0x68);
        break;
    case 0x8700:  // Shift-F11, Shift-F12
    case 0x8800:
        // These two codes don't follow on from that of Shift-F10, so they are mapped apart: 0x8700
        // gives matcher 10 and 0x8800 gives 11.
        set_slide_matcher_command(10 + ((key >> 8) - 0x87));
        break;
    default:
        // Shift-F1 .. Shift-F10
        if (key >= 0x5400 && key <= 0x5D00 && (key & 0xFF) == 0) {
            // 0x5400 gives matcher 0 and 0x5D00 gives 9. The test of the low byte keeps out codes
            // such as 0x5401, which lie in the range but are no function keys.
            set_slide_matcher_command((key >> 8) - 0x54);
            break;
        }
        // Nothing has been changed or shown at this point, so the caller is free to treat the key
        // in its own way.
        return GlobalKeyResult::unknown;
    }
    return GlobalKeyResult::done;
}

/*
 * Runs short dialogues on the message line: a command asks for one or more answers, evaluates them
 * and then shows a value, changes a variable, pushes a panel or saves a section. Esc or a bad
 * answer ends a command with 0 before it has changed the variables or the panels, so callers need
 * not undo anything. Def panels share ask_def_and_count and open_def_panel, and values that are
 * shown go through show_value. Saving one section and saving all of them both rest on
 * offer_to_save_section, whose 0 stops whatever the caller was about to do.
 */
#include "browser/commands.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/message_line.h"
#include "browser/panel_data_code.h"
#include "browser/panel_data_elems.h"
#include "browser/panel_data_members.h"
#include "browser/panel_manager.h"
#include "browser/browser_settings.h"
#include "browser/slide_matchers.h"
#include "foundation/console.h"
#include "foundation/number_text.h"
#include "language/definition_store.h"
#include "language/defn.h"
#include "language/expression_text.h"
#include "language/field.h"
#include "language/var.h"
#include "sources/dis_ext.h"
#include "sources/mem_section.h"
#include "sources/symbol_table.h"

namespace {

// Answers of these commands are short expressions and names.
constexpr int command_answer_max = 100;

ChoiceItem show_as_items[show_as_item_count] = {
    {"sbinary", 0, 0, 0}, {"ubinary", 1, 0, 0}, {"octal", 2, 0, 0},
    {"decimal", 3, 0, 0}, {"hex", 4, 0, 0},     {"symbolic", 5, 0, 0},
};

// These are the positions in show_as_items, because show_value takes the position of the chosen
// item and switches on it. A change of order has to be made in both.
enum ShowAs { SBINARY, UBINARY, OCTAL, DECIMAL, HEX, SYMBOLIC };

// The formatters return the end of what they wrote, so the digits are taken by length and need no
// NUL.
void append(std::string& out, const char* begin, const char* end) { out.append(begin, end - begin); }

// The prompt's answer; false after "aborted".
bool ask(const char* prompt, char* answer)
{
    if (prompt_line(prompt, answer, command_answer_max))
        return true;
    show_message("aborted");
    return false;
}

// The def named by the first word of an answer and the count after it.
bool ask_def_and_count(Defn** def, Number* count)
{
    char answer[command_answer_max + 1];
    if (!ask("def: ", answer))
        return false;
    // As large as the whole answer, so that an answer of one long word still fits.
    char word[command_answer_max + 1];
    const char* rest = split_first_word(answer, word);
    *def = find_defn(String(word));
    if (!*def) {
        show_message("unknown def");
        return false;
    }
    *count = 1;
    // "foo" leaves the count at 1 and "foo 8" makes it 8. A count that can't be evaluated fails
    // the command instead of falling back to 1.
    if (*rest && !evaluate_text(rest, 1, count, nullptr, nullptr, 0))
        return false;
    return true;
}

}  // namespace

int show_as_default = DECIMAL;

int show_value(const char* label, Number value)
{
    std::string text = label;
    text += ' ';
    ChoiceItem* chosen = nullptr;
    if (!prompt_choice("show as: ", &chosen, show_as_items, show_as_item_count, show_as_default)) {
        show_message("aborted");
        return 0;
    }
    // Remembered even if the caller gives up later; Esc above leaves the former choice.
    show_as_default = static_cast<int>(chosen - show_as_items);
    const bool negative = static_cast<SNumber>(value) < 0;
    // Negation modulo the width of Number. A value with all bits set has magnitude 1, so decimal
    // shows it unsigned and then ", -1". The most negative value is its own magnitude, which is
    // still right when read as unsigned.
    const Number magnitude = Number(0) - value;
    // Used again for each number; append copies the digits out before the next formatting
    // overwrites them.
    char digits[160];
    switch (show_as_default) {
    case SBINARY:
        // The only form that replaces the number by sign and magnitude; zero gets a '+'.
        text += negative ? '-' : '+';
        append(text, digits, format_binary(digits, number_bits, negative ? magnitude : value));
        break;
    case UBINARY:
        append(text, digits, format_binary(digits, number_bits, value));
        break;
    case OCTAL:
        append(text, digits, format_octal(digits, number_bits, value));
        if (negative) {
            text += ", -";
            append(text, digits, format_octal(digits, number_bits, magnitude));
        }
        break;
    case DECIMAL:
        append(text, digits, format_decimal(digits, value));
        if (negative) {
            text += ", -";
            append(text, digits, format_decimal(digits, magnitude));
        }
        break;
    case HEX:
        append(text, digits, format_hex(digits, number_bits, value));
        if (negative) {
            text += ", -";
            append(text, digits, format_hex(digits, number_bits, magnitude));
        }
        break;
    default: {
        // An address is shown at the address width, not at the full width of Number as in the hex
        // form.
        const int bits = static_cast<int>(address_bits);
        append(text, digits, format_hex(digits, bits, value));
        char name[SYMBOL_NAME_MAX + 1];
        Number offset = 0;
        // A value 4 past symbol buf shows the address, then buf+ and the 4 in hex. An exact hit
        // shows the name alone, and no hit leaves just the address.
        if (symbol_table.lookup_address(name, value, &offset)) {
            text += ", ";
            text += name;
            if (offset != 0) {
                text += '+';
                append(text, digits, format_hex(digits, bits, offset));
            }
        }
        break;
    }
    }
    show_message(text.c_str());
    return 1;
}

int evaluate_command(Number* dot, Defn* def, Number base)
{
    char answer[command_answer_max + 1];
    if (!ask("evaluate: ", answer))
        return 0;
    Number value = 0;
    if (!evaluate_text(answer, 1, &value, dot, def, base))
        return 0;
    return show_value("equals", value);
}

int variable_command(Number* dot, Defn* def, Number base)
{
    char name[command_answer_max + 1];
    if (!ask("variable: ", name))
        return 0;
    // Looked up before the value is asked for, because it decides both what a blank answer does
    // and which label is shown. A blank answer for an unknown name changes nothing and still
    // counts as success.
    Var* old = find_var(String(name));
    char answer[command_answer_max + 1];
    if (!ask("value (or blank to unset): ", answer))
        return 0;
    if (!*answer) {
        if (old) {
            remove_var(old);
            show_message("unset");
        }
        return 1;
    }
    Number value = 0;
    if (!evaluate_text(answer, 1, &value, dot, def, base))
        return 0;
    // Esc at the chooser gives up the change as well: the old variable is removed only below this
    // point, so it keeps its value after a bad expression or an abort.
    if (!show_value(old ? "changed to" : "set to", value))
        return 0;
    // A changed variable moves to the end of the list, as a new one would.
    if (old)
        remove_var(old);
    add_var(new Var(String(name), value));
    return 1;
}

// word needs room for the whole of text and its NUL, as no length is checked. "  foo  8" puts
// "foo" in word and returns "8"; blank text gives an empty word and a pointer to the NUL. The
// casts matter because isspace is undefined for negative char values.
const char* split_first_word(const char* text, char* word)
{
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    while (*text && !std::isspace(static_cast<unsigned char>(*text)))
        *word++ = *text++;
    *word = '\0';
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

void open_def_panel(Number address, Defn* def, Number count)
{
    if (count == 1) {
        the_panel_manager.push(new PanelDataMembers(def, address));
        return;
    }
    // The elements panel copies what it needs of this field.
    Field array;
    // Describes count instances of def as one array field. The offset is 0 because address is
    // already that of the first instance, and no def owns the field.
    array.offset = 0;
    array.count = count;
    array.type = FT_DEF;
    array.bit_range = whole_bit_range(number_bits - 1);
    array.attributes = 0;
    array.element_size = def->size;
    array.nested_def = def;
    array.add = 0;
    array.mult = 1;
    array.map = nullptr;
    array.name = String((std::string(def->name.text()) + " array").c_str());
    array.open_level = 1;
    array.width = 0;
    array.owner = nullptr;
    the_panel_manager.push(new PanelDataElems(&array, address));
}

int def_at_address_command(Number* dot)
{
    Defn* def = nullptr;
    Number count = 1;
    if (!ask_def_and_count(&def, &count))
        return 0;
    char answer[command_answer_max + 1];
    if (!ask("address: ", answer))
        return 0;
    Number address = 0;
    if (!evaluate_text(answer, 1, &address, dot, nullptr, 0))
        return 0;
    open_def_panel(address, def, count);
    return 1;
}

int def_at_pointer_command(Number address)
{
    Defn* def = nullptr;
    Number count = 1;
    if (!ask_def_and_count(&def, &count))
        return 0;
    open_def_panel(address, def, count);
    return 1;
}

int code_at_address_command(Number* dot)
{
    // Tested first, so that the user isn't asked for an address that can't be used.
    if (!dis_ext) {
        show_message("no disassembler installed");
        return 0;
    }
    char answer[command_answer_max + 1];
    if (!ask("address: ", answer))
        return 0;
    Number address = 0;
    if (!evaluate_text(answer, 1, &address, dot, nullptr, 0))
        return 0;
    the_panel_manager.push(new PanelDataCode(0, address));
    return 1;
}

int set_slide_matcher_command(int index)
{
    Searcher& matcher = slide_matchers[index];
    if (!matcher.prompt("pattern (or blank)", ere_searching, case_sensitive_searching))
        return 0;
    // A blank answer is accepted too and returns 1; it clears the matcher instead of setting one.
    if (!*matcher.pattern()) {
        matcher.clear();
        show_message("pattern not set");
    } else {
        show_message("pattern set");
    }
    return 1;
}

int offer_to_save_section(MemSection* section)
{
    if (!section->has_unsaved_changes())
        return 1;
    const std::string name = console_text_from_system(section->name());
    // The fixed words take 18 columns, which leaves 6 for the answer. On 80 columns the name gets
    // 56 characters, and at 24 or fewer it gets none.
    const int room = console_columns > 24 ? console_columns - 24 : 0;
    const std::string cut = name.substr(0, static_cast<std::size_t>(room));
    const std::string question = "save changes to " + cut + ": ";
    console_goto(0, message_row);
    int yes = 0;
    if (!prompt_yes_no(question.c_str(), &yes)) {
        show_message("aborted");
        return 0;
    }
    // Declining lets the caller go on, and the changes stay unsaved in the section.
    if (!yes)
        return 1;
    if (section->save())
        return 1;
    // The section's own reason is preferred; the general message serves when it has none.
    if (const char* why = section->save_failure())
        show_message(console_text_from_system(why).c_str());
    else
        show_message(("can't save " + name).c_str());
    return 0;
}

int save_section_command(MemSection* section)
{
    if (!offer_to_save_section(section))
        return 0;
    show_message("no unsaved changes to memory section");
    return 1;
}

// Stops at the first section where the user presses Esc or the save fails. Later sections are then
// not asked about, and those saved before it stay saved.
int offer_to_save_all_sections()
{
    ListIterOf<MemSection> it(*mem_section_list);
    for (MemSection* s = it.first(); s; s = it.next())
        if (!offer_to_save_section(s))
            return 0;
    show_message("no unsaved changes to memory sections");
    return 1;
}

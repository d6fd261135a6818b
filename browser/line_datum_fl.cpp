/*
 * Renders one field of target memory as a line and turns keys into changes of that field or into
 * new panels. Text is built in one pass: the derived class writes its prefix columns, then the
 * value follows under a limit that counts both. A key is offered in turn to the tag toggle, the
 * field's state, the commands common to the types and those of its own type, and the first taker
 * ends the search. Display settings are written to the Field behind the pointer, not to the line,
 * so other lines on that Field show them too when next built.
 */
#include "browser/line_datum_fl.h"

#include <sstream>

#include "browser/browser_settings.h"
#include "browser/byte_range_commands.h"
#include "browser/commands.h"
#include "browser/message_line.h"
#include "browser/panel_data_code.h"
#include "browser/panel_data_elems.h"
#include "browser/panel_data_lelems.h"
#include "browser/panel_data_lines.h"
#include "browser/panel_data_map.h"
#include "browser/panel_data_members.h"
#include "browser/panel_manager.h"
#include "browser/prefix_columns.h"
#include "foundation/console.h"
#include "foundation/polling.h"
#include "language/definition_store.h"
#include "language/expression_text.h"
#include "language/field_format.h"
#include "sources/dis_ext.h"

namespace {

// The 32-bit program cuts a field's value text at what a line can show; the
// wide one keeps all of it, up to the bound of every line text.
constexpr std::size_t narrow_value_text_limit = 500;

// Spans the whole array: count 4 and element size 8 give 32.
Number field_length(const Field& f) { return f.count * f.element_size; }

// Callers that accept expressions as well test FT_EXPR themselves.
bool is_number_type(int type) { return type < number_type_count; }

// Code panels need a loaded disassembler extension.
bool disassembler_loaded() { return dis_ext != nullptr; }

}  // namespace

// Expects out to hold the columns already, since limit counts the whole line. Columns longer than
// limit leave no room; without that test the unsigned subtraction would wrap to a huge one.
void LineDatumFl::append_value_text(std::string& out, std::size_t limit, bool* interrupted) const
{
    const bool suppressed = (field->attributes & ATTR_SUPPRESS) != 0;
    if (suppressed)
        out += "( ";
    // The check is asked again on each build, at the line's own address, so an element line marks
    // its own element.
    if (field->attributes & ATTR_VALID)
        out += field->is_valid_at(address) ? "++ " : "-- ";
    // Only as much is built as is kept, of the value and of the line. A long
    // value can take a while, so its building stops at a break.
    std::size_t room = limit > out.size() ? limit - out.size() : 0;
    // With limit 1000 and 40 characters already in out, room is 960; the narrow program lowers it
    // to 500.
    if (!wide_numbers && room > narrow_value_text_limit)
        room = narrow_value_text_limit;
    LimitedText value(room, break_within_step, &out);
    // Level 0 names only type and count and needs no address. Level 3 prints the value and hands 2
    // on for what is nested in it.
    if (field->open_level == 0)
        field->print_type_and_count(value);
    else
        field->print_value(value, address, field->open_level - 1);
    // Added even after a cut value and not counted in room, so the line may pass limit here;
    // line_text trims it.
    if (suppressed)
        out += " )";
    if (interrupted)
        *interrupted = value.stopped();
}

namespace {

std::string line_text(const LineDatumFl& line, std::size_t limit, bool* interrupted = nullptr)
{
    std::string out;
    line.append_columns(out);
    line.append_value_text(out, limit, interrupted);
    // The columns and marks are not held to limit while being written: a limit of 20 with 40
    // characters of columns keeps just the first 20 of them.
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

}  // namespace

// A text cut at the bound or stopped by a break looks like any other here; whole_text is the call
// that tells them apart.
String LineDatumFl::text() const { return String(line_text(*this, line_text_bound_in_force).c_str()); }

String LineDatumFl::text_within(int limit) const
{
    // A negative limit becomes 0 before the cast, which would otherwise turn it into a huge size.
    // The smaller of limit and bound then applies.
    const std::size_t kept = limit < 0 ? 0 : std::size_t(limit);
    return String(line_text(*this, kept < line_text_bound_in_force ? kept : line_text_bound_in_force).c_str());
}

String LineDatumFl::whole_text(TextEnd* end) const
{
    // One character more than the bound tells a text that passes it from
    // one that only reaches it.
    const std::size_t bound = line_text_bound_in_force;
    bool interrupted = false;
    std::string out = line_text(*this, bound + 1, &interrupted);
    *end = TextEnd::whole;
    // Tested before the length, so a text that was stopped counts as interrupted even if it also
    // passed the bound.
    if (interrupted) {
        *end = TextEnd::interrupted;
    } else if (out.size() > bound) {
        // With a bound of 10, up to 11 characters are built: 10 means whole, 11 is cut back to 10
        // and reported as bound.
        out.resize(bound);
        *end = TextEnd::bound;
    }
    return String(out.c_str());
}

void LineDatumFlMember::append_columns(std::string& out) const
{
    format_address_column(out, address);
    format_offset_column(out, field->offset);
    // A member line stands for the whole field, so an array shows the length of all its elements.
    format_length_column(out, field_length(*field));
    out += field->name.text();
    out += " : ";
}

void LineDatumFlElem::append_columns(std::string& out) const
{
    format_address_column(out, address);
    // Counted from the start of the array, not of the enclosing def: element 3 of size 4 shows 12.
    // The length column is that of one element.
    format_offset_column(out, Number(element_index) * field->element_size);
    format_length_column(out, field->element_size);
    format_index_column(out, static_cast<std::int32_t>(element_index));
}

void LineDatumFlLelem::append_columns(std::string& out) const
{
    // List elements are reached through pointers, so no offset follows from the position and that
    // column is left out.
    format_address_column(out, address);
    format_length_column(out, field->element_size);
    format_index_column(out, static_cast<std::int32_t>(list_position));
}

// Kept in step with handle_key by hand: a change of the conditions there needs the same change
// here. Some keys work without being listed, among them v, V, P, M and the Alt keys.
String LineDatumFl::key_help() const
{
    std::string out;
    const int level = field->open_level;
    // At either end of the range only the key that can still move the level is offered, though
    // field_state_key takes the other one too and answers with a message.
    if (level >= max_depth)
        out += ", -";
    else if (level == 0)
        out += ", +";
    else
        out += ", +,-";
    out += ", t, w";
    const int type = field->type;
    if (is_number_type(type) || type == FT_EXPR) {
        if (type != FT_N8 && type != FT_EXPR)
            out += ", g/l";
        out += ", s/u, a/e/b/o/d/h/k/y";
        if (field->map)
            out += "/m";
        // These act on one value, so arrays do not offer them; an expression has a value to follow
        // but no storage to change.
        if (field->count == 1) {
            out += ", *";
            if (type != FT_EXPR)
                out += ", =";
        }
        if ((field->attributes & ATTR_CODE) && field->count == 1 && disassembler_loaded())
            out += ", c";
        // Enter opens the elements of an array, or else the def that a single pointer leads to.
        if ((field->attributes & ATTR_PTR) || field->count != 1)
            out += ", Enter";
    } else if (type == FT_BUF) {
        out += ", a/e/h, z";
        if (field->count == 1)
            out += ", =";
    } else if (type == FT_DEF) {
        out += ", Enter";
    }
    return String(out.c_str());
}

namespace {

// Gives back whether the key was taken, so callers can use it as a condition. A key taken without
// a message leaves the message line as it is.
int shown(FieldKeyResult r)
{
    if (r.taken && r.message)
        show_message(r.message);
    return r.taken;
}

}  // namespace

namespace {

// Longest answer of the field lines' prompts.
constexpr int field_answer_max = 100;
// Widest display width a field may be given.
constexpr Number field_width_limit = 500;

// An empty answer counts as blank.
bool is_blank(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t')
            return false;
    return true;
}

// The answer without its leading and trailing blanks.
std::string trimmed(const char* text)
{
    std::string s(text);
    const auto first = s.find_first_not_of(" \t");
    // Must come before substr, which throws when it starts at npos. For two blanks, "ab" and one
    // blank, first is 2, the last hit is 3, and 3 - 2 + 1 keeps 2 characters.
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// 1 with the answer in buffer; on Esc shows "aborted" and gives 0.
int ask(const char* prompt, char* buffer)
{
    // The callers' buffers are one longer than field_answer_max, for the NUL.
    if (prompt_line(prompt, buffer, field_answer_max))
        return 1;
    // Callers still return 1 after this, so an aborted prompt does not pass its key on to the
    // panel.
    show_message("aborted");
    return 0;
}

// Enter may arrive as carriage return or as line feed.
bool is_enter(std::int32_t key) { return key == 13 || key == 10; }

}  // namespace

int LineDatumFl::handle_key(std::int32_t key)
{
    if (Line::handle_key(key))
        return 1;
    // Comes before the type is looked at, so arrays of numbers, buffers and defs all open their
    // elements. The Enter cases further down therefore see only a count of 1.
    if (is_enter(key) && field->count != 1) {
        the_panel_manager.push(new PanelDataElems(field, address));
        return 1;
    }
    if (shown(field_state_key(*field, key)))
        return 1;
    if (common_key(key))
        return 1;
    const int type = field->type;
    if (is_number_type(type) || type == FT_EXPR)
        return number_key(key);
    if (type == FT_BUF) {
        if (shown(buffer_display_key(*field, key)))
            return 1;
        if (key == '=' && field->count == 1) {
            write_bytes_command(address, field->element_size, (field->attributes & ATTR_ZTERM) != 0);
            return 1;
        }
        return 0;
    }
    if (type == FT_DEF && is_enter(key)) {
        the_panel_manager.push(new PanelDataMembers(field->nested_def, address));
        return 1;
    }
    return 0;
}

int LineDatumFl::common_key(std::int32_t key)
{
    char answer[field_answer_max + 1];
    switch (key) {
    case 't':
        the_panel_manager.push(new PanelDataLines(address, field_length(*field)));
        return 1;
    case 'w': {
        if (!ask("width: ", answer))
            return 1;
        Number width = 0;
        // A blank answer skips the evaluation and stores width 0. A failed evaluation leaves the
        // old width.
        if (!is_blank(answer) && !evaluate_text(answer, 1, &width, nullptr, nullptr, 0))
            return 1;
        // Limited before the cast to 16 bits: 70000 becomes 500, where the cast alone would give
        // 4464.
        field->width = static_cast<std::uint16_t>(width > field_width_limit ? field_width_limit : width);
        return 1;
    }
    case 'V': {
        if (!ask("validity check (or blank): ", answer))
            return 1;
        const std::string text = trimmed(answer);
        // Kept as typed; nothing here evaluates it, so the message confirms only that a text was
        // stored.
        field->validity_text = String(text.c_str());
        if (!text.empty()) {
            // Defining a check does not switch it on: 'v' does.
            show_message("validity check defined");
        } else {
            // The flag goes with the text, so the check is not left on with nothing to evaluate.
            // For the same reason v refuses to switch on an empty check.
            field->attributes &= ~ATTR_VALID;
            show_message("validity check removed");
        }
        return 1;
    }
    }
    // Remaining keys get the range of the whole field, also for a line that shows one element of
    // it.
    return byte_range_key(key, address, field_length(*field));
}

int LineDatumFl::number_key(std::int32_t key)
{
    if (shown(number_display_key(*field, key)))
        return 1;
    const bool single = field->count == 1;
    char answer[field_answer_max + 1];
    Number value = 0;
    if (key == '=' && single) {
        if (field->type == FT_EXPR) {
            show_message("can't change expression");
            return 1;
        }
        if (!ask("new value: ", answer))
            return 1;
        Number old_value = 0;
        // The old value is handed to the evaluation, so a field that can't be read is not changed,
        // even if the answer is a plain constant.
        if (!field->fetch(&old_value, address)) {
            show_message("can't fetch old value");
            return 1;
        }
        if (!evaluate_text(answer, 1, &value, &old_value, nullptr, 0))
            return 1;
        show_message(field->store(address, value) ? "applied changes" : "can't apply changes");
        return 1;
    }
    // No test for a single value is needed: handle_key has already turned Enter on an array into
    // an element panel.
    if (is_enter(key) && (field->attributes & ATTR_PTR)) {
        if (!field->fetch(&value, address)) {
            show_message("can't fetch value");
            return 1;
        }
        // The field keeps the target's name, not the definition itself, so it is looked up on each
        // use and may be gone by now.
        Defn* target = find_defn(field->pointer_target_name);
        if (!target) {
            show_message("can't find datatype definition");
            return 1;
        }
        // ATTR_NULL marks a field for which zero may be followed like other values.
        if (value == 0 && !(field->attributes & ATTR_NULL)) {
            show_message("can't follow null pointer");
            return 1;
        }
        // The panel's address comes from pointer_target, which also gets the field's own address,
        // rather than directly from the fetched value.
        the_panel_manager.push(
            new PanelDataMembers(target, field->pointer_target(target, value, address)));
        return 1;
    }
    // Unlike Enter this needs no ATTR_PTR: a single number or expression of whatever kind can
    // serve as the address.
    if (key == '*' && single) {
        if (!field->fetch(&value, address))
            show_message("can't fetch value");
        else
            def_at_pointer_command(value);
        return 1;
    }
    if (key == 'c' && single && (field->attributes & ATTR_CODE) && disassembler_loaded()) {
        // A glue field's value leads to the code through a second fetch.
        if (!field->fetch_glued(&value, address))
            show_message("can't fetch value");
        else
            the_panel_manager.push(new PanelDataCode(0, value));
        return 1;
    }
    // The display modes share the bits under the mask, so the masked value is compared as a whole
    // instead of testing one bit.
    if (key == 'M' && single && (field->attributes & ATTR_DISPLAY_MASK) == ATTR_MAP) {
        the_panel_manager.push(new PanelDataMap(field, address, field->map));
        return 1;
    }
    if (key == 'P') {
        if (!ask("def (or blank): ", answer))
            return 1;
        const std::string name = trimmed(answer);
        if (name.empty()) {
            // Only the flag is cleared; the old target name stays behind unused.
            field->attributes &= ~ATTR_PTR;
            show_message("numeric field modified not to point to def");
            return 1;
        }
        // Checked before anything is stored, so an unknown name leaves the earlier pointer setting
        // in force.
        if (!find_defn(String(name.c_str()))) {
            show_message("unknown def");
            return 1;
        }
        field->pointer_target_name = String(name.c_str());
        field->attributes |= ATTR_PTR;
        show_message("numeric field modified to point to def");
        return 1;
    }
    return 0;
}

int LineDatumFlMember::handle_key(std::int32_t key)
{
    if (LineDatumFl::handle_key(key))
        return 1;
    if (key != 0x2600)  // Alt-L
        return 0;
    const bool numeric = is_number_type(field->type) || field->type == FT_EXPR;
    // A list can be followed only if the field points to the same def that contains it, as a next
    // pointer does. Otherwise Alt-L goes on to the panel.
    if (!numeric || !(field->attributes & ATTR_PTR) || !field->owner ||
        find_defn(field->pointer_target_name) != field->owner)
        return 0;
    // Following a long list takes a while: the message stays up meanwhile.
    show_message("building list ...");
    // Parks the cursor in the bottom right corner; the flush brings the message out before the
    // slow work starts.
    console_goto(console_columns - 1, console_rows - 1);
    console_flush();
    // Taking off the member's offset gives the start of the def: a field at 0x1010 with offset
    // 0x10 starts the list at 0x1000.
    the_panel_manager.push(new PanelDataLelems(field, address - field->offset, 1));
    show_message("");
    return 1;
}

// Changes the field and returns the message without touching the screen; the caller shows it. An
// empty result means the key was not taken.
FieldKeyResult field_state_key(Field& f, std::int32_t key)
{
    switch (key) {
    case '+':
        if (f.open_level < max_depth) {
            ++f.open_level;
            return {1, "more detail"};
        }
        // A refused step is still taken, so the key does not wander on to the panel.
        return {1, "no more detail allowed"};
    case '-':
        if (f.open_level > 0) {
            --f.open_level;
            return {1, "less detail"};
        }
        return {1, "no less detail allowed"};
    case 'v':
        if (f.attributes & ATTR_VALID) {
            f.attributes &= ~ATTR_VALID;
            return {1, "validity check disabled"};
        }
        if (f.validity_text.length() != 0) {
            f.attributes |= ATTR_VALID;
            return {1, "validity check enabled"};
        }
        return {1, "no validity check defined"};
    case 0x1F00:  // Alt-S
        if (f.attributes & ATTR_SUPPRESS) {
            f.attributes &= ~ATTR_SUPPRESS;
            return {1, "no longer suppressed"};
        }
        f.attributes |= ATTR_SUPPRESS;
        return {1, "suppressed"};
    case 0x3100:  // Alt-N
        // Sets where Alt-S toggles, so repeating Alt-N keeps the field suppressed.
        f.attributes |= ATTR_SUPPRESS;
        return {1, "suppressed"};
    }
    return {};
}

namespace {

void set_display(Field& f, std::uint32_t mode) { f.attributes = with_display_mode(f.attributes, mode); }

}  // namespace

// Display modes replace one another, while sign and byte order are separate flags that survive a
// change of mode.
FieldKeyResult number_display_key(Field& f, std::int32_t key)
{
    switch (key) {
    case 'a': set_display(f, ATTR_ASC); return {1, "display number in ASCII"};
    case 'e': set_display(f, ATTR_EBC); return {1, "display number in EBCDIC"};
    case 'b': set_display(f, ATTR_BIN); return {1, "display number in binary"};
    case 'o': set_display(f, ATTR_OCT); return {1, "display number in octal"};
    case 'd': set_display(f, ATTR_DEC); return {1, "display number in decimal"};
    case 'h': set_display(f, ATTR_HEX); return {1, "display number in hex"};
    case 'k': set_display(f, ATTR_TIME); return {1, "display number as seconds since epoch"};
    case 'y': set_display(f, ATTR_SYM); return {1, "display number symbolic"};
    case 'm':
        // Without a map the key is still taken, silently.
        if (!f.map)
            return {1, nullptr};
        set_display(f, ATTR_MAP);
        return {1, "display number via mapping table"};
    case 's': f.attributes |= ATTR_SIGNED; return {1, "number is signed"};
    case 'u': f.attributes &= ~ATTR_SIGNED; return {1, "number is unsigned"};
    case 'g':
    case 'l':
        // Left untaken, so g and l go on to whoever is next; an expression takes them and explains
        // why nothing changes.
        if (f.type == FT_N8)
            return {};
        if (f.type == FT_EXPR)
            return {1, "expressions have no endianness of their own"};
        if (key == 'g') {
            f.attributes |= ATTR_BE;
            return {1, "number is big-endian"};
        }
        f.attributes &= ~ATTR_BE;
        return {1, "number is little-endian"};
    }
    return {};
}

FieldKeyResult buffer_display_key(Field& f, std::int32_t key)
{
    switch (key) {
    case 'a': set_display(f, ATTR_ASC); return {1, "display buffer in ASCII"};
    case 'e': set_display(f, ATTR_EBC); return {1, "display buffer in EBCDIC"};
    case 'h': set_display(f, ATTR_HEX); return {1, "display buffer in hex"};
    case 'z':
        // Toggled first, so the message describes the new state.
        f.attributes ^= ATTR_ZTERM;
        return {1, (f.attributes & ATTR_ZTERM) ? "display buffer until zero terminator"
                                          : "display buffer past zero terminator"};
    }
    return {};
}

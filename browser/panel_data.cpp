/*
 * Routes a key through the base panel first, then the step keys, then the commands that use the
 * panel's address. The step keys and the typed delta or address all end in step, which shifts the
 * lines and the panel's address by one delta, so each line keeps its distance from the panel. The
 * field list is counted by hand: a new panel starts it at one, sharing constructors add one, and
 * the destructor that reaches zero deletes it.
 */
#include "browser/panel_data.h"

#include <cstdio>
#include <string>

#include "browser/prefix_columns.h"

#include "browser/browser_settings.h"
#include "browser/commands.h"
#include "browser/message_line.h"
#include "language/expression_text.h"
#include "foundation/number_text.h"

namespace {

// Answers of the step prompts are short expressions.
constexpr int step_answer_max = 100;

}  // namespace

PanelData::PanelData(Number address_) : address(address_), shared_fields(new SharedFieldList) {}

PanelData::PanelData(SharedFieldList* shared, Number address_)
    : address(address_), shared_fields(shared)
{
    // Without this count, the first of the sharing panels to be destroyed would delete Fields that
    // the others' lines still point to.
    ++shared_fields->count;
}

PanelData::PanelData(const PanelData& other)
    : Panel(other), address(other.address), shared_fields(other.shared_fields)
{
    ++shared_fields->count;
}

Panel* PanelData::empty_copy() const { return new PanelData(shared_fields, address); }

Panel* PanelData::clone() const { return new PanelData(*this); }

PanelData::~PanelData()
{
    // This runs before the base part and its list of lines go, so a line's destructor must not
    // read its Field.
    if (--shared_fields->count == 0)
        delete shared_fields;
}

int PanelData::handle_key(std::int32_t key)
{
    if (Panel::handle_key(key))
        return 1;
    if (const char* message = step_for_key(key)) {
        show_message(message);
        return 1;
    }
    // The commands see the panel's address as '.', never as a place to write.
    Number dot = address;
    switch (key) {
    case '$':
        variable_command(&dot, nullptr, 0);
        return 1;
    case '?':
        evaluate_command(&dot, nullptr, 0);
        return 1;
    case '@':
        def_at_address_command(&dot);
        return 1;
    case 'C':
        code_at_address_command(&dot);
        return 1;
    case ',':
    case '.': {
        char answer[step_answer_max + 1];
        if (!prompt_line(key == ',' ? "delta: " : "address: ", answer, step_answer_max)) {
            show_message("aborted");
            return 1;
        }
        Number value = 0;
        // Only an address may be written relative to '.'; a delta is evaluated without it. When
        // evaluation fails the panel stays put, yet the key counts as taken.
        if (!evaluate_text(answer, 1, &value, key == ',' ? nullptr : &dot, nullptr, 0))
            return 1;
        // An address becomes a wrapping delta: at 0x1000, typing 0xff0 steps by minus 0x10.
        step(key == ',' ? value : value - address);
        return 1;
    }
    case '[':
    case ']':
        slide(key == ']');
        return 1;
    case '{':
    case '}':
        repeat_slide(key == '}');
        return 1;
    }
    return 0;
}

void PanelData::step(Number delta)
{
    for (Line* line = lines.first(); line; line = static_cast<Line*>(line->next))
        line->relocate(delta);
    address += delta;
}

namespace {

// "stepped forwards by 0x..." with the step size in the full number width.
const char* step_message(const char* direction)
{
    // Static because the caller gets a pointer into it; the next call overwrites the text.
    static std::string message;
    char hex[40];
    char* end = format_hex(hex, number_bits, step_size);
    message = "stepped ";
    message += direction;
    message += " by ";
    message.append(hex, end - hex);
    return message.c_str();
}

}  // namespace

const char* PanelData::step_for_key(std::int32_t key)
{
    switch (key) {
    case '(':
        // Adding all ones subtracts 1 modulo the number width, so 0x1000 becomes 0xfff.
        step(number_all_ones);
        return "stepped backwards by 1";
    case ')':
        step(1);
        return "stepped forwards by 1";
    case '<':
        step(Number(0) - step_size);
        return step_message("backwards");
    case '>':
        step(step_size);
        return step_message("forwards");
    }
    return nullptr;
}

Field* PanelData::keep_field(Field* field)
{
    shared_fields->fields.append(field);
    return field;
}

String PanelData::title_with_address(const char* head) const
{
    std::string out = head;
    format_title_address(out, address);
    return String(out.c_str());
}

std::string format_title_head(const char* head_format, const char* name)
{
    // The formats are the kinds' own constants; the name is only an argument.
    char buf[360];
    std::snprintf(buf, sizeof buf, head_format, name);
    return buf;
}

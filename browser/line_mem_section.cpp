/*
 * Shows a memory section's name and whether it has unsaved changes, and turns keys into a save or
 * a prompt for options.
 */
#include "browser/line_mem_section.h"

#include "browser/commands.h"
#include "browser/message_line.h"
#include "foundation/console.h"
#include "sources/mem_section.h"

String LineMemSection::text() const
{
    String out(console_text_from_system(section->name()).c_str());
    if (section->has_unsaved_changes())
        out += " - unsaved changes";
    return out;
}

int LineMemSection::handle_key(std::int32_t key)
{
    if (key == 'W') {
        save_section_command(section);
        return 1;
    }
    if (key != 'o')
        return Line::handle_key(key);
    constexpr int options_max = 100;
    char answer[options_max + 1];
    if (!prompt_line("options: ", answer, options_max)) {
        show_message("aborted");
        return 1;
    }
    const char* message = nullptr;
    // A refusal is reported when it comes with a non-empty text, so message has to start as null.
    if (!section->set_options(answer, &message) && message && *message)
        show_message(message);
    return 1;
}

#include "browser/power_slide.h"

#include "browser/browser_settings.h"
#include "browser/colour_schemes.h"
#include "browser/message_line.h"
#include "browser/panel_data.h"
#include "browser/slide_matchers.h"
#include "foundation/console.h"
#include "foundation/polling.h"
#include "language/expression_text.h"

std::int32_t slide_match_mode = SLIDE_MATCH_ALL;
std::int32_t slide_refresh_mode = SLIDE_REFRESH_ADDRESS;
std::int32_t slide_active = 0;
Number slide_low_bound = 0;
Number slide_high_bound = 0;

namespace {

// Offered in this order; each value is also its item's index, so the
// current mode is the default item.
const ChoiceItem match_mode_items[] = {
    {"one", SLIDE_MATCH_ONE, 0, 0},
    {"all", SLIDE_MATCH_ALL, 0, 0},
    {"all-in-order", SLIDE_MATCH_ALL_IN_ORDER, 0, 0},
};
const ChoiceItem refresh_mode_items[] = {
    {"nothing", SLIDE_REFRESH_NOTHING, 0, 0},
    {"address", SLIDE_REFRESH_ADDRESS, 0, 0},
    {"all", SLIDE_REFRESH_ALL, 0, 0},
};
constexpr int mode_item_count = 3;

int any_matcher_set()
{
    for (const Searcher& matcher : slide_matchers)
        if (matcher.is_set())
            return 1;
    return 0;
}

// A stored mode from an older run may be anything; the chooser needs an item.
int default_item(std::int32_t mode)
{
    return mode >= 0 && mode < mode_item_count ? mode : 0;
}

int choose_mode(const char* prompt, const ChoiceItem* items, std::int32_t* mode)
{
    const ChoiceItem* chosen = nullptr;
    if (!prompt_choice(prompt, &chosen, items, mode_item_count, default_item(*mode))) {
        show_message("aborted");
        return 0;
    }
    *mode = chosen->value;
    return 1;
}

// The cursor is kept out of the way of the progress message and the title.
void park_and_flush()
{
    console_goto(console_columns - 1, console_rows - 1);
    console_flush();
}

// The first line from `from` on that matcher matches, or null.
const Line* first_match(const Searcher& matcher, const Line* from)
{
    for (const Line* line = from; line; line = static_cast<const Line*>(line->next))
        if (matcher.matches(line->text().text()))
            return line;
    return nullptr;
}

}  // namespace

void PanelData::slide(int direction)
{
    if (setup_slide(direction))
        run_slide(direction);
}

void PanelData::repeat_slide(int direction)
{
    if (!slide_active) {
        show_message("no previous power address slide");
        return;
    }
    // The matchers may all have been cleared since the set-up; sliding
    // without a pattern could only end at the bound or with a false match.
    if (!any_matcher_set()) {
        show_message("no matching expressions set");
        return;
    }
    run_slide(direction);
}

int PanelData::setup_slide(int direction)
{
    slide_active = 0;
    if (!any_matcher_set()) {
        show_message("no matching expressions set");
        return 0;
    }
    if (!choose_mode(direction ? "slide forwards until match: " : "slide backwards until match: ",
                     match_mode_items, &slide_match_mode))
        return 0;
    if (!choose_mode("refreshing: ", refresh_mode_items, &slide_refresh_mode))
        return 0;
    char answer[slide_bound_answer_max + 1];
    if (!prompt_line(direction ? "scan forwards until address (~0 is the default): "
                               : "scan backwards until address (0 is the default): ",
                     answer, slide_bound_answer_max)) {
        show_message("aborted");
        return 0;
    }
    const char* text = *answer ? answer : direction ? "~0" : "0";
    Number dot = address;
    Number bound = 0;
    if (!evaluate_text(text, 1, &bound, &dot, nullptr, 0))
        return 0;
    if (direction) {
        slide_low_bound = address;
        slide_high_bound = bound;
    } else {
        slide_low_bound = bound;
        slide_high_bound = address;
    }
    slide_active = 1;
    return 1;
}

void PanelData::run_slide(int direction)
{
    show_message("power address sliding...");
    park_and_flush();
    // A break pressed before the slide must not stop it.
    forget_breaks();
    for (;;) {
        if (break_requested()) {
            show_message("interrupted");
            return;
        }
        // The bound is tested on the wrapped address before stepping, so the
        // panel never passes it; the default bounds let the slide go round.
        if (direction) {
            if (address + step_size > slide_high_bound) {
                show_message("not found");
                return;
            }
            step(step_size);
        } else {
            if (address - step_size < slide_low_bound) {
                show_message("not found");
                return;
            }
            step(Number(0) - step_size);
        }
        if (slide_matches()) {
            show_message("found a match");
            return;
        }
        switch (slide_refresh_mode) {
        case SLIDE_REFRESH_ADDRESS:
            draw_title_row();
            park_and_flush();
            break;
        case SLIDE_REFRESH_ALL:
            draw_title_row();
            draw_help_row();
            draw_lines();
            park_and_flush();
            console_set_attribute(scheme_colour(COLOUR_HEADER));
            break;
        }
    }
}

int PanelData::slide_matches() const
{
    const Line* first = lines.first();
    if (!first)
        return 0;
    int tested = 0;
    const Line* from = first;
    for (const Searcher& matcher : slide_matchers) {
        if (!matcher.is_set())
            continue;
        ++tested;
        switch (slide_match_mode) {
        case SLIDE_MATCH_ONE:
            if (first_match(matcher, first))
                return 1;
            break;
        case SLIDE_MATCH_ALL_IN_ORDER: {
            const Line* line = from ? first_match(matcher, from) : nullptr;
            if (!line)
                return 0;
            from = static_cast<const Line*>(line->next);
            break;
        }
        default:
            if (!first_match(matcher, first))
                return 0;
            break;
        }
    }
    // With no pattern set nothing has matched, whatever the mode.
    return slide_match_mode == SLIDE_MATCH_ONE || !tested ? 0 : 1;
}

// Line searches over panels of plain lines, without a session: the panels
// the filters and the sort build are kept in pushed instead, and the search
// toggles are put back as the program starts them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/browser_settings.h"
#include "browser/line.h"
#include "browser/panel.h"
#include "browser/panel_find.h"
#include "browser/panel_manager.h"
#include "browser/searcher.h"
#include "foundation/console.h"
#include "tests/support/memory_console.h"

inline std::vector<std::unique_ptr<Panel>> pushed;
inline void keep_pushed(Panel* panel) { pushed.emplace_back(panel); }

// An 80x25 console and the search toggles as the program starts them, with
// built panels kept in pushed; gives the push hook to put back.
inline void (*begin_line_searches())(Panel*)
{
    memory_console::reset(80, 25);
    console_columns = 80;
    console_rows = 25;
    skip_line_redraw = 0;
    ere_searching = 0;
    case_sensitive_searching = 1;
    find_forwards = 0;
    pushed.clear();
    void (*saved)(Panel*) = push_built_panel;
    push_built_panel = keep_pushed;
    return saved;
}

inline void end_line_searches(void (*saved_push)(Panel*))
{
    find_searcher.clear();
    filter_searcher.clear();
    sort_searcher.clear();
    push_built_panel = saved_push;
    pushed.clear();
    // Other tests expect the toggles as the program starts.
    ere_searching = 0;
    case_sensitive_searching = 1;
}

class LineSearchFixture : public ::testing::Test {
protected:
    void SetUp() override { saved_push = begin_line_searches(); }
    void TearDown() override { end_line_searches(saved_push); }
    std::string message() { return memory_console::row_trimmed(2); }
    void (*saved_push)(Panel*) = nullptr;
};

// A line that presses Ctrl-Break as it is searched.
class BreakingLine : public LineText {
public:
    explicit BreakingLine(const char* text_) : LineText(text_) {}
    BreakingLine* clone() const override { return new BreakingLine(*this); }
    String text() const override
    {
        memory_console::press_break();
        return fixed_text;
    }

protected:
    BreakingLine(const BreakingLine&) = default;
};

// Auto-refresh, the exit's save questions, the disassembler options key, the
// symbolic value form and the main loop's one-shot redraw skip, on the
// in-memory console.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "browser/browser_settings.h"
#include "browser/colour_schemes.h"
#include "browser/commands.h"
#include "browser/global_keys.h"
#include "browser/message_line.h"
#include "browser/panel_data_members.h"
#include "browser/panel_manager.h"
#include "browser/panel_text.h"
#include "browser_fixture.h"
#include "foundation/console.h"
#include "sources/dis_ext.h"
#include "sources/symbol_table.h"
#include "tests/support/memory_console.h"
#include "tests/support/scratch_dir.h"

namespace {

// Each test starts with the same screen, settings and sessions whichever ran before it. Globals
// not set here, such as refresh_interval_index, keep what a test leaves in them, so a test that
// changes one has to put it back itself.
class GlobalKeys : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        memory_console::reset(80, 25);
        ASSERT_EQ(console_open(0, 80, 25), 1);
        the_panel_manager.current_session = the_panel_manager.previous_session = 1;
        for (int s = 0; s < session_count; ++s)
            the_panel_manager.set_bottom(new PanelText(String("bottom")), s);
        colour_scheme = 0;
        show_as_default = 3;
        // A flag left set by an earlier test would make the next one miss a redraw.
        skip_line_redraw = 0;
    }
    void TearDown() override
    {
        // MainLoopSkipsTheLineRedrawOnce leaves its hook installed and relies on this; so does a
        // test that an ASSERT ends early.
        memory_console::set_key_hook(nullptr);
        for (int s = 0; s < session_count; ++s)
            the_panel_manager.clear_session(s);
        console_close();
        BrowserTest::TearDown();
    }
    // Hands one key straight to the panel manager, without the main loop. Keys that answer the
    // command's questions must be queued beforehand. The message row is blanked first, so an empty
    // message() afterwards means the command left nothing there.
    int key(std::int32_t code)
    {
        console_goto(0, message_row);
        console_clear_to_eol();
        return the_panel_manager.dispatch_key(code);
    }
    std::string message() { return memory_console::row_trimmed(message_row); }
};

// What the screen showed each time a pass refreshed the sections.
struct RefreshSeen {
    std::string message;
    std::string line_row;
    std::string line_text;
};

// A byte that changes on every refresh; after a set number of refreshes it
// presses Ctrl-Break.
class CountingSection : public BytesSection {
public:
    CountingSection(const Panel* panel_, int passes_) : BytesSection(0x20, {0}), panel(panel_), passes(passes_) {}
    void refresh() override
    {
        // The record is made before the byte changes. It therefore pairs the row drawn by the
        // previous pass with the text that the same byte value gives, and the two match only if
        // that pass redrew the line after its refresh.
        seen.push_back({memory_console::row_trimmed(message_row), memory_console::row_trimmed(3),
                        panel->lines.first()->text().text()});
        ++bytes[0];
        // The test is for equality and seen keeps growing across commands, so a later command
        // needs a higher passes to be stopped again: raising it from 7 to 8 allows exactly one
        // more refresh.
        if (static_cast<int>(seen.size()) == passes)
            memory_console::press_break();
    }
    const Panel* panel;
    int passes;
    std::vector<RefreshSeen> seen;
};

// The section's single byte lies at 0x20, where the panel reads its field, so each refresh changes
// the text of the panel's only line.
TEST_F(GlobalKeys, AutoRefreshMovesItsStarEachPassUntilABreak)
{
    define("def counter { n8 \"v\" }\n");
    auto* panel = new PanelDataMembers(def("counter"), 0x20);
    the_panel_manager.push(panel);
    auto* section = new CountingSection(panel, 7);
    mem_section_list->append(section);
    console_goto(0, 0);
    // Nothing in the command should touch row 0. This text stands in for the title, so a pass that
    // redrew more than the lines would overwrite it.
    console_put_string("title row");
    // A break from before the command is not the one that stops it.
    memory_console::press_break();
    memory_console::push_keys({key::left, key::left, key::left, key::left, key::enter});  // 50ms
    key(0x1600);
    ASSERT_EQ(section->seen.size(), 7u);
    for (std::size_t n = 0; n < section->seen.size(); ++n) {
        std::string expected = "auto-refreshing .....";
        // The prefix "auto-refreshing " is 16 characters long, so index 16 is the first of the
        // five dots. Pass 4 puts the star at 20 and pass 5 brings it back to 16.
        expected[16 + n % 5] = '*';
        EXPECT_EQ(section->seen[n].message, expected) << n;
        // Each pass redraws the lines it refreshed.
        if (n > 0) {
            EXPECT_EQ(section->seen[n].line_row, section->seen[n].line_text) << n;
        }
    }
    // The last refresh changed the byte after its record was made, so this checks that the
    // interrupted pass still drew its lines before the command ended.
    EXPECT_EQ(memory_console::row_trimmed(3), std::string(panel->lines.first()->text().text()));
    EXPECT_EQ(memory_console::row_trimmed(0), "title row");
    EXPECT_EQ(message(), "auto-refreshing stopped");
    EXPECT_EQ(memory_console::attribute_at(0, message_row), colour_schemes[0][COLOUR_HEADER]);
    EXPECT_EQ(refresh_interval_index, 0);

    // The last interval is offered first; Esc ends the command silently.
    section->passes = 8;
    // Enter alone accepts the interval offered, and the eighth refresh presses Ctrl-Break at once.
    memory_console::push_key(key::enter);
    key(0x1600);
    EXPECT_EQ(section->seen.size(), 8u);
    EXPECT_EQ(refresh_interval_index, 0);
    memory_console::push_key(key::esc);
    key(0x1600);
    EXPECT_EQ(section->seen.size(), 8u);
    EXPECT_EQ(message(), "");
    // SetUp does not reset this index. The four steps left above took it from 4 to 0, and other
    // tests expect the starting value.
    refresh_interval_index = 4;
}

// A section with changes pending until saved.
class ChangedSection : public BytesSection {
public:
    explicit ChangedSection(std::string name_) : BytesSection(0, {1}), label(std::move(name_)) {}
    const char* name() const override { return label.c_str(); }
    // Once save() has succeeded the section no longer counts as changed. An override of save()
    // that returns 0 without setting saved leaves it pending.
    int has_unsaved_changes() const override { return !saved; }
    int save() override
    {
        ++saves;
        saved = true;
        return 1;
    }
    std::string label;
    bool saved = false;
    int saves = 0;
};

// Filled by record_message_row while it is the key hook: one entry for each key read, holding the
// question on screen at that moment.
std::vector<std::string> rows_at_keys;

void record_message_row(std::int32_t) { rows_at_keys.push_back(memory_console::row_trimmed(message_row)); }

TEST_F(GlobalKeys, ExitWithTwoChangedSections)
{
    // The questions start on "yes", so Enter alone agrees, and Right followed by Enter answers no.
    const std::int32_t no[] = {key::right, key::enter};
    const struct {
        const char* what;
        std::vector<std::int32_t> keys;
        // What dispatch_key returns: 0 lets the program end, 1 keeps it running. Answering no to a
        // save question still lets it end; Esc at one does not.
        int result;
        int saves_first, saves_second;
        const char* shown;
    } cases[] = {
        {"Esc at exit", {key::esc}, 1, 0, 0, ""},
        {"no to exit", {no[0], no[1]}, 1, 0, 0, ""},
        {"Esc at the first question", {key::enter, key::esc}, 1, 0, 0, "aborted"},
        {"no to both", {key::enter, no[0], no[1], no[0], no[1]}, 0, 0, 0, "no unsaved changes to memory sections"},
        {"yes then no", {key::enter, key::enter, no[0], no[1]}, 0, 1, 0, "no unsaved changes to memory sections"},
    };
    for (const auto& c : cases) {
        // Sections saved in one case would raise no question in the next, so every case gets new
        // ones.
        mem_section_list->clear();
        // 80 columns leave 56 characters of the name in the question.
        auto* first = new ChangedSection(std::string(60, 'a') + "first");
        auto* second = new ChangedSection("second.bin");
        mem_section_list->append(first);
        mem_section_list->append(second);
        for (std::int32_t k : c.keys)
            memory_console::push_key(k);
        rows_at_keys.clear();
        memory_console::set_key_hook(record_message_row);
        EXPECT_EQ(key('q'), c.result) << c.what;
        memory_console::set_key_hook(nullptr);
        EXPECT_EQ(first->saves, c.saves_first) << c.what;
        EXPECT_EQ(second->saves, c.saves_second) << c.what;
        EXPECT_EQ(message(), c.shown) << c.what;
        // A question too few would leave some of the queued keys unread.
        EXPECT_EQ(memory_console::pending_keys(), 0) << c.what;
        ASSERT_FALSE(rows_at_keys.empty());
        EXPECT_EQ(rows_at_keys[0].rfind("exit: ", 0), 0u) << rows_at_keys[0];
        // The second entry is a save question only if the first key accepted the exit. In "no to
        // exit" it is still the exit question, read again after Right. The 56 comes from the row's
        // width: 16 for "save changes to ", 56 for the name, 2 for ": " and 6 for "yes no" make
        // 80.
        if (rows_at_keys.size() > 1 && c.keys[0] == key::enter) {
            EXPECT_EQ(rows_at_keys[1].rfind("save changes to " + std::string(56, 'a') + ": ", 0), 0u)
                << rows_at_keys[1];
        }
    }
}

TEST_F(GlobalKeys, AFailedSaveNamesTheWholeSection)
{
    class Failing : public ChangedSection {
    public:
        using ChangedSection::ChangedSection;
        int save() override { return 0; }
    };
    // The name has 64 characters, more than the 56 the question can show. With the 11 of "can't
    // save " the message takes 75 columns, so it fits uncut.
    const std::string name = std::string(60, 'b') + "tail";
    mem_section_list->append(new Failing(name));
    memory_console::push_keys({key::enter});
    key(0x1100);  // Alt-W
    EXPECT_EQ(message(), "can't save " + name);
}

// A section that can say why its save failed has that said instead, in
// the console's code page, and the questions stop there.
TEST_F(GlobalKeys, AFailedSaveSaysWhyWhenTheSectionKnows)
{
    class Refusing : public ChangedSection {
    public:
        using ChangedSection::ChangedSection;
        int save() override { return 0; }
        // The two UTF-8 bytes c3 a5 are one character, which code page 437 holds as the single
        // byte 86.
        const char* save_failure() const override { return "d\xc3\xa5ta.bin is not the file that was read"; }
    };
    auto* later = new ChangedSection("later.bin");
    mem_section_list->append(new Refusing("d\xc3\xa5ta.bin"));
    mem_section_list->append(later);
    memory_console::push_keys({key::enter, key::enter});
    key(0x1100);  // Alt-W
    EXPECT_EQ(message(), "d\x86ta.bin is not the file that was read");
    // The second queued Enter would have said yes to later.bin, so a count of 0 shows that its
    // question was never asked.
    EXPECT_EQ(later->saves, 0);
}

// A section's name comes from the system: the screen shows it in code page
// 437, so its characters count one column each.
TEST_F(GlobalKeys, ASectionNameFromTheSystemShowsInTheConsolesCodePage)
{
    class Failing : public ChangedSection {
    public:
        using ChangedSection::ChangedSection;
        int save() override { return 0; }
    };
    mem_section_list->append(new Failing("d\xc3\xa5ta.bin"));
    rows_at_keys.clear();
    memory_console::set_key_hook(record_message_row);
    memory_console::push_keys({key::enter});
    key(0x1100);  // Alt-W
    memory_console::set_key_hook(nullptr);
    ASSERT_FALSE(rows_at_keys.empty());
    EXPECT_EQ(rows_at_keys[0], "save changes to d\x86ta.bin: yes no");
    EXPECT_EQ(message(), "can't save d\x86ta.bin");
}

std::string options_seen;

// Follows the convention the key relies on: 1 for accepted options, with message left alone, or 0
// with message pointing to the reason.
int fake_options(const char* options, const char** message)
{
    options_seen = options;
    if (std::string(options) == "good")
        return 1;
    *message = "bad option";
    return 0;
}

TEST_F(GlobalKeys, DisassemblerOptionsKey)
{
    DisExt dis("fake");
    dis.error = nullptr;
    dis_ext = &dis;
    const struct { bool has_options; const char* answer; const char* shown; } cases[] = {
        {true, "good", ""},
        {true, "x y", "bad option"},
        {true, nullptr, ""},  // Esc
        {false, "good", "disassembler does not support options"},
    };
    for (const auto& c : cases) {
        // A null function pointer is how a disassembler without options is recognised.
        dis.zjdis_options = c.has_options ? fake_options : nullptr;
        if (c.answer)
            memory_console::push_text(c.answer);
        memory_console::push_key(c.answer ? key::enter : key::esc);
        key('D');
        EXPECT_EQ(message(), c.shown) << (c.answer ? c.answer : "Esc");
    }
    // Neither Esc nor the case without a function called fake_options, so the options from the
    // second case are still the last ones seen.
    EXPECT_EQ(options_seen, "x y");
    // dis is a local object, so the global pointer must be cleared before it goes out of scope.
    dis_ext = nullptr;
}

TEST_F(GlobalKeys, SymbolicValueNamesTheSymbolAndItsOffset)
{
    // The table is shared by every test: an address no other test names and
    // below theirs, so that their later additions keep it in order.
    ASSERT_TRUE(symbol_table.add("global_keys_symbol", 0x5a5a0000u));
    // Loading a file sorts the table again, the symbol added above too.
    const std::string empty = make_scratch_dir() + "/zj_global_keys.syms";
    { std::ofstream(empty) << ""; }
    symbol_table.load(empty.c_str(), "ksyms", 0);
    symbol_table.set_max_offset(number_all_ones);
    const struct { const char* expression; const char* shown; } cases[] = {
        {"0x5a5a0000", "equals 0x5a5a0000, global_keys_symbol"},
        {"0x5a5a0010", "equals 0x5a5a0010, global_keys_symbol+0x00000010"},
    };
    for (const auto& c : cases) {
        show_as_default = 3;
        memory_console::push_text(c.expression);
        memory_console::push_keys({key::enter, key::right, key::right, key::enter});
        key('?');
        EXPECT_EQ(message(), c.shown) << c.expression;
        EXPECT_EQ(show_as_default, 5);
    }
}

// A panel whose key 's' changes its line without redrawing it.
class QuietPanel : public PanelText {
public:
    QuietPanel() : PanelText(String("quiet")) { append_line(new LineText(String("before"))); }
    int handle_key(std::int32_t code) override
    {
        if (code != 's')
            return PanelText::handle_key(code);
        // The text is changed behind the screen's back. Setting skip_line_redraw then claims that
        // the line has already been drawn, so the old text staying on screen reveals the skipped
        // redraw.
        static_cast<LineText*>(lines.first())->fixed_text = String("after");
        skip_line_redraw = 1;
        return 1;
    }
};

struct LoopSeen {
    std::string line_row;
    std::int32_t column, row;
};
std::vector<LoopSeen> loop_seen;

void record_loop(std::int32_t)
{
    loop_seen.push_back({memory_console::row_trimmed(3), memory_console::output_column(), memory_console::output_row()});
}

TEST_F(GlobalKeys, MainLoopSkipsTheLineRedrawOnce)
{
    the_panel_manager.push(new QuietPanel);
    // Four keys give four records: 's' changes the line, 'J' gives the loop one more pass, 'q'
    // asks to exit and Enter agrees, which makes run() return.
    memory_console::push_keys({'s', 'J', 'q', key::enter});
    memory_console::set_key_hook(record_loop);
    loop_seen.clear();
    the_panel_manager.run();
    ASSERT_EQ(loop_seen.size(), 4u);
    EXPECT_EQ(loop_seen[0].line_row, "before");
    // While the loop waits for a key the cursor is parked in the last cell of the 80x25 screen.
    EXPECT_EQ(loop_seen[0].column, 79);
    EXPECT_EQ(loop_seen[0].row, 24);
    // The handler said it had drawn what it changed: one pass skips the lines.
    EXPECT_EQ(loop_seen[1].line_row, "before");
    EXPECT_EQ(loop_seen[2].line_row, "after");
    EXPECT_EQ(skip_line_redraw, 0);
}

}  // namespace

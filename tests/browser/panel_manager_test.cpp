// Sessions, the main loop and the global keys, on the in-memory console.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browser/browser_settings.h"
#include "browser/colour_schemes.h"
#include "browser/commands.h"
#include "browser/front_end.h"
#include "browser/global_keys.h"
#include "browser/line_mem_section.h"
#include "browser/slide_matchers.h"
#include "browser/message_line.h"
#include "browser/panel_data_members.h"
#include "browser/panel_manager.h"
#include "browser/panel_text.h"
#include "browser/prefix_columns.h"
#include "browser_fixture.h"
#include "foundation/console.h"
#include "language/definition_store.h"
#include "language/field_format.h"
#include "language/var.h"
#include "tests/support/memory_console.h"
#include "tests/support/scratch_dir.h"

namespace {

// Counts the panels alive, so that leaks and double deletes show.
int live_panels = 0;

// Stands in for a real panel and can claim one key for itself. The default of -1 matches none of
// the keys sent here, so such a panel leaves all of them to PanelText.
class CountedPanel : public PanelText {
public:
    explicit CountedPanel(const char* name_, std::int32_t taken_key_ = -1)
        : PanelText(String(name_)), taken_key(taken_key_) { ++live_panels; }
    // Written out because the implicit copy constructor would not raise the count, while the
    // destructor would still lower it. clone() comes through here.
    CountedPanel(const CountedPanel& other) : PanelText(other), taken_key(other.taken_key) { ++live_panels; }
    ~CountedPanel() override { --live_panels; }
    Panel* clone() const override { return new CountedPanel(*this); }
    // Returning 1 tells the dispatcher that the key is used up, so the global table does not see
    // it.
    int handle_key(std::int32_t key) override
    {
        if (key == taken_key)
            return 1;
        return PanelText::handle_key(key);
    }
    std::int32_t taken_key;
};

// A section whose changes are pending until saved.
class ChangedSection : public BytesSection {
public:
    ChangedSection(const char* name_, bool save_works_) : BytesSection(0, {1, 2}), label(name_), save_works(save_works_) {}
    const char* name() const override { return label.c_str(); }
    int has_unsaved_changes() const override { return changed; }
    // A failed save leaves the changes pending, and saves counts attempts whether they work or
    // not.
    int save() override
    {
        ++saves;
        if (save_works)
            changed = 0;
        return save_works;
    }
    std::string label;
    bool save_works;
    int changed = 1;
    int saves = 0;
};

// Gives each session a bottom panel named after its number, so a title tells which stack is
// showing. Session 1 is current, and tests push on top of its bottom panel at depth 0.
class Sessions : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        memory_console::reset(80, 25);
        ASSERT_EQ(console_open(0, 80, 25), 1);
        // Zeroed before the bottom panels are made, so that they are counted as well.
        live_panels = 0;
        // With both set to the same session, Alt-C answers that there is no previous one.
        the_panel_manager.current_session = the_panel_manager.previous_session = 1;
        for (int s = 0; s < session_count; ++s)
            the_panel_manager.set_bottom(new CountedPanel(("bottom " + std::to_string(s)).c_str()), s);
        // These are globals that tests change through keys. Setting them here keeps one test from
        // depending on another.
        step_size = 4;
        show_as_default = 3;
        colour_scheme = 0;
        restricted_mode = 0;
    }
    void TearDown() override
    {
        // The stacks own their panels, so emptying them must bring the count to 0. A higher count
        // means a leak, a negative one a double delete.
        for (int s = 0; s < session_count; ++s)
            the_panel_manager.clear_session(s);
        EXPECT_EQ(live_panels, 0);
        console_close();
        BrowserTest::TearDown();
    }

    // What the main loop does with one key: clear the message row, dispatch.
    int key(std::int32_t code)
    {
        // Because the row is emptied first, an empty message() afterwards shows that this key left
        // no message.
        console_goto(0, message_row);
        console_clear_to_eol();
        return the_panel_manager.dispatch_key(code);
    }
    // A key whose prompt is answered with text and Enter.
    int key_answered(std::int32_t code, const char* answer)
    {
        // Only the answer goes through the queue; the key itself is handed straight to
        // dispatch_key.
        memory_console::push_text(answer);
        memory_console::push_key(key::enter);
        return key(code);
    }
    std::string message() { return memory_console::row_trimmed(message_row); }
    std::string top_title() { return the_panel_manager.current_top()->full_title().text(); }
    int depth() { return the_panel_manager.current_top()->depth; }
};

// The codes follow the keyboard's digit row in steps of 0x100, so 0 comes after 9: 0x7800 is 1,
// 0x7C00 is 5, 0x8100 is 0. The codes on either side, a plain 1 and a code with a low byte set are
// no session keys.
TEST(SessionForKey, AltDigitsOnly)
{
    const struct { std::int32_t code; int session; } cases[] = {
        {0x7800, 1}, {0x7C00, 5}, {0x8000, 9}, {0x8100, 0},
        {0x7700, -1}, {0x8200, -1}, {'1', -1}, {0x7801, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(session_for_key(c.code), c.session) << std::hex << c.code;
}

TEST_F(Sessions, AStackHoldsAtMost999Panels)
{
    for (int i = 1; i <= panel_depth_limit; ++i)
        the_panel_manager.push(new CountedPanel("p"));
    // The bottom panel has depth 0, so panel_depth_limit pushes on top of it reach the limit
    // exactly.
    EXPECT_EQ(depth(), panel_depth_limit);
    Panel* full_top = the_panel_manager.current_top();
    const int alive = live_panels;
    // push takes ownership even when it refuses: the new panel is deleted, the count is as before
    // and no message appears.
    the_panel_manager.push(new CountedPanel("one too many"));
    EXPECT_EQ(the_panel_manager.current_top(), full_top);
    EXPECT_EQ(live_panels, alive);
    EXPECT_EQ(message(), "");
}

TEST_F(Sessions, EscPopsButNeverTheBottomPanel)
{
    the_panel_manager.push(new CountedPanel("above"));
    EXPECT_EQ(top_title(), "above");
    // push writes the session number into the panel.
    EXPECT_EQ(the_panel_manager.current_top()->session, 1);
    EXPECT_EQ(key(key::esc), 1);
    EXPECT_EQ(top_title(), "bottom 1");
    // On the bottom panel Esc and F4 count as handled but do nothing and say nothing; only Alt-Z
    // reports that it is there.
    EXPECT_EQ(key(key::f4), 1);
    EXPECT_EQ(top_title(), "bottom 1");
    EXPECT_EQ(message(), "");
    EXPECT_EQ(key(0x2C00), 1);  // Alt-Z
    EXPECT_EQ(message(), "back to initial nesting level");
}

TEST_F(Sessions, AltZLeavesOnlyTheBottomPanel)
{
    for (int i = 0; i < 3; ++i)
        the_panel_manager.push(new CountedPanel("p"));
    key(0x2C00);
    EXPECT_EQ(top_title(), "bottom 1");
    EXPECT_EQ(the_panel_manager.current_top()->below, nullptr);
}

TEST_F(Sessions, SwitchingAndCopyingSessions)
{
    key(0x7800);  // Alt-1
    EXPECT_EQ(message(), "already on session 1");
    // The refused Alt-1 did not set a previous session, so there is still nothing to copy.
    key(0x2E00);  // Alt-C
    EXPECT_EQ(message(), "no previous session");
    key(0x7A00);  // Alt-3
    EXPECT_EQ(message(), "switching to session 3");
    the_panel_manager.push(new CountedPanel("three up"));
    // Going back to 1 makes 3 the previous session, which is the one Alt-C copies.
    key(0x7800);
    EXPECT_EQ(top_title(), "bottom 1");
    key(0x2E00);
    EXPECT_EQ(message(), "copied session 3");
    EXPECT_EQ(top_title(), "three up");
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(the_panel_manager.current_top()->session, 1);
    // The whole stack is cloned, not just its top. Titles stay those of session 3, while each
    // clone carries the number of the session it now belongs to.
    Panel* below = the_panel_manager.current_top()->below;
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(std::string(below->full_title().text()), "bottom 3");
    EXPECT_EQ(below->session, 1);
    EXPECT_EQ(below->depth, 0);
    // The copy is the current session's own: session 3 is untouched.
    EXPECT_NE(below, the_panel_manager.top[3]->below);
}

// While the panel claims A, the address column stays off. Once Esc has popped it, the same key
// reaches the global toggle.
TEST_F(Sessions, KeysThePanelTakesNeverReachTheGlobalTable)
{
    the_panel_manager.push(new CountedPanel("takes A", 'A'));
    key('A');
    EXPECT_EQ(show_address_column, 0);
    key(key::esc);
    key('A');
    EXPECT_EQ(show_address_column, 1);
    EXPECT_EQ(message(), "addresses shown");
}

// A key that nobody takes leaves a message, as UnknownKey shows, so the empty row means the panel
// received F3 as Enter.
TEST_F(Sessions, F3IsEnterToThePanel)
{
    the_panel_manager.push(new CountedPanel("takes Enter", key::enter));
    key(key::f3);
    EXPECT_EQ(message(), "");
}

TEST_F(Sessions, SectionKeysRotateAndRefreshTheList)
{
    BytesSection* a = add_bytes(0, {1});
    BytesSection* b = add_bytes(8, {2});
    BytesSection* c = add_bytes(16, {3});
    // The first section moves to the end: a b c becomes b c a.
    key(0x15);  // Ctrl-U
    EXPECT_EQ(mem_section_list->first(), b);
    EXPECT_EQ(mem_section_list->last(), a);
    // The reverse, last to front: the first press restores a b c, the second gives c a b.
    key(0x16);  // Ctrl-V
    key(0x16);
    EXPECT_EQ(mem_section_list->first(), c);
    key('R');
    EXPECT_EQ(message(), "refreshed data and screen");
    key('r');
    EXPECT_EQ(message(), "refreshed screen");
}

TEST_F(Sessions, UnknownKey)
{
    key('Z');
    EXPECT_EQ(message(), "keystroke not valid at this time");
}

TEST_F(Sessions, TogglesSayTheirNewState)
{
    // Fixes the starting states that the first message of each case depends on.
    show_pointer_values = 1;
    maplet_separator_bar = 1;
    lj_long_form = 0;
    stop_code_at_new_symbol = 1;
    const struct { std::int32_t code; const char* first; const char* second; } cases[] = {
        {'A', "addresses shown", "addresses not shown"},
        {'O', "offsets shown", "offsets not shown"},
        {'L', "lengths shown", "lengths not shown"},
        {'I', "indices not shown", "indices shown"},
        {'&', "pointer values not shown", "pointer values shown"},
        {'|', "mappings not shown with |s", "mappings show with |s"},
        {'Y', "disassembly does not stop when symbolic address changes",
         "disassembly stops when symbolic address changes"},
        {0x1500, "addresses shown symbolic", "addresses shown in hex"},
        {0x2400, "lj shown in long form", "lj shown in short form"},
    };
    // Each key is pressed twice, so a case also puts its setting back for the ones after it.
    for (const auto& c : cases) {
        key(c.code);
        EXPECT_EQ(message(), c.first);
        key(c.code);
        EXPECT_EQ(message(), c.second);
    }
    EXPECT_EQ(show_address_column, 0);
    EXPECT_EQ(show_pointer_values, 1u);
}

TEST_F(Sessions, IndexRadixKeys)
{
    const struct { std::int32_t code; std::int32_t radix; const char* text; } cases[] = {
        {0x1E00, INDEX_ASCII, "indices shown in ASCII"},   {0x1200, INDEX_EBCDIC, "indices shown in EBCDIC"},
        {0x3000, INDEX_BINARY, "indices shown in binary"}, {0x1800, INDEX_OCTAL, "indices shown in octal"},
        {0x2000, INDEX_DECIMAL, "indices shown in decimal"}, {0x2300, INDEX_HEX, "indices shown in hex"},
    };
    for (const auto& c : cases) {
        key(c.code);
        EXPECT_EQ(index_radix, c.radix);
        EXPECT_EQ(message(), c.text);
    }
}

// The cases build on each other and expect 4096 lines and depth 8 at the start. A refused answer
// keeps the value in force: 65537 leaves 256. In an answer the dot is the current setting, so .*2
// makes 512 of 256.
TEST_F(Sessions, SettingPromptsKeepTheirLimits)
{
    const struct { std::int32_t code; const char* answer; const char* shown; std::int32_t* setting; std::int32_t expected; } cases[] = {
        {'^', "255", "too few", &max_lines, 4096},
        {'^', "256", "", &max_lines, 256},
        {'^', "65537", "too many", &max_lines, 256},
        {'^', ".*2", "", &max_lines, 512},
        {'%', "0", "too shallow", &max_depth, 8},
        {'%', "65", "too deep", &max_depth, 8},
        {'%', "64", "", &max_depth, 64},
    };
    for (const auto& c : cases) {
        key_answered(c.code, c.answer);
        EXPECT_EQ(message(), c.shown) << c.answer;
        EXPECT_EQ(*c.setting, c.expected) << c.answer;
    }
}

// The dot is the current step, so .*2 turns 4 into 8. An expression with an error and an Esc both
// leave 8 in place.
TEST_F(Sessions, DeltaIsEvaluatedAgainstTheStepSize)
{
    key_answered('#', ".*2");
    EXPECT_EQ(step_size, 8u);
    key_answered('#', "1+");
    EXPECT_EQ(step_size, 8u);
    EXPECT_NE(message(), "");
    memory_console::push_key(key::esc);
    key('#');
    EXPECT_EQ(message(), "aborted");
    EXPECT_EQ(step_size, 8u);
}

TEST_F(Sessions, ColourSchemeKeys)
{
    // The schemes are counted from 0, so the third function key selects index 2. The console's
    // attribute follows at once, without waiting for a redraw.
    key(0x6A00);  // Alt-F3
    EXPECT_EQ(colour_scheme, 2);
    EXPECT_EQ(message(), "changed colour scheme");
    EXPECT_EQ(memory_console::attribute(), colour_schemes[2][COLOUR_HEADER]);
}

TEST_F(Sessions, RestrictedModeRefusesShellCommands)
{
    restricted_mode = 1;
    key('!');
    EXPECT_EQ(message(), "restricted mode, shelling out disabled");
}

TEST_F(Sessions, SessionsListIsASnapshotOfEveryStack)
{
    the_panel_manager.push(new CountedPanel("upper"));
    key(0x2500);  // Alt-K
    Panel* list = the_panel_manager.current_top();
    EXPECT_EQ(std::string(list->full_title().text()), "sessions");
    std::vector<std::string> lines;
    // The list's links have the base type, so next has to be cast back to Line.
    for (Line* l = list->lines.first(); l; l = static_cast<Line*>(l->next))
        lines.push_back(l->text().text());
    // 10 session headings, 11 panels (ten bottoms and "upper"), a rule and a note. The list panel
    // is not among them: its lines show the stacks as they were before it was pushed.
    ASSERT_EQ(lines.size(), 10u + 11u + 1u + 1u);
    // The heading's 14 characters are filled up with dashes to 79. Within a session the top panel
    // is listed first.
    EXPECT_EQ(lines[0], "--- session 0 " + std::string(79 - 14, '-'));
    EXPECT_EQ(lines[1], "  bottom 0");
    EXPECT_EQ(lines[2], "--- session 1 " + std::string(79 - 14, '-'));
    EXPECT_EQ(lines[3], "  upper");
    EXPECT_EQ(lines[4], "  bottom 1");
    EXPECT_EQ(lines[21], std::string(79, '-'));
    EXPECT_EQ(lines[22], "Note: this list only valid at time of creation");
}

TEST_F(Sessions, MemorySectionsPanelHasALinePerSection)
{
    add_bytes(0, {1});
    add_bytes(8, {2});
    key(0x2100);  // Alt-F
    EXPECT_EQ(top_title(), "memory sections");
    EXPECT_EQ(the_panel_manager.current_top()->line_count(), 2);
}

// Both ways to open a file, the fixed initialisation file and a prompted name, must fail with a
// message before any panel is pushed, so the depth stays 0.
TEST_F(Sessions, FilesThatDoNotOpenPushNothing)
{
    inifile_path = "/nonexistent/zj.ini";
    key(key::f2);
    EXPECT_EQ(message(), "can't locate initialisation file");
    key_answered(0x2F00, "/nonexistent/file");
    EXPECT_EQ(message(), "can't open file");
    EXPECT_EQ(depth(), 0);
}

TEST_F(Sessions, ViewingAFileShowsItsLines)
{
    const std::string path = make_scratch_dir() + "/zj_view.txt";
    { std::ofstream(path) << "first\n\tsecond\n"; }
    key_answered(0x2F00, path.c_str());
    EXPECT_EQ(top_title(), path);
    ASSERT_EQ(the_panel_manager.current_top()->line_count(), 2);
    EXPECT_EQ(std::string(the_panel_manager.current_top()->lines.nth(1)->text().text()), "        second");
}

// dispatch_key returns 0 only when the program is to end, and 1 here means that the exit was
// called off. The three attempts stop at different questions: no to the exit, Esc at the save
// question, and no to saving, which does end the program.
TEST_F(Sessions, ExitNeedsBothConfirmations)
{
    auto* changed = new ChangedSection("changed.bin", true);
    mem_section_list->append(changed);
    // "exit: " answered no.
    memory_console::push_keys({key::right, key::enter});
    EXPECT_EQ(key('q'), 1);
    // yes, then Esc at the save question.
    memory_console::push_keys({key::enter, key::esc});
    EXPECT_EQ(key('q'), 1);
    EXPECT_EQ(message(), "aborted");
    // yes, then no to saving: the program ends without saving.
    memory_console::push_keys({key::enter, key::right, key::enter});
    // Alt-X runs the same questions as q.
    EXPECT_EQ(key(0x2D00), 0);
    EXPECT_EQ(changed->saves, 0);
}

// The two Enters say yes to the exit and yes to saving the first section. Its failure ends the
// questions, so the second section is neither asked about nor saved and the program goes on.
TEST_F(Sessions, AFailedSaveCancelsTheExitAndStopsTheQuestions)
{
    auto* failing = new ChangedSection("failing.bin", false);
    auto* other = new ChangedSection("other.bin", true);
    mem_section_list->append(failing);
    mem_section_list->append(other);
    memory_console::push_keys({key::enter, key::enter});
    EXPECT_EQ(key('q'), 1);
    EXPECT_EQ(message(), "can't save failing.bin");
    EXPECT_EQ(other->saves, 0);
    EXPECT_EQ(memory_console::pending_keys(), 0);
}

TEST_F(Sessions, SavingEverySectionWithAltW)
{
    auto* changed = new ChangedSection("changed.bin", true);
    mem_section_list->append(changed);
    add_bytes(0x100, {0});
    // One answer is enough: the plain byte section has no changes and raises no question.
    memory_console::push_keys({key::enter});
    key(0x1100);
    EXPECT_EQ(changed->saves, 1);
    EXPECT_EQ(message(), "no unsaved changes to memory sections");
}

TEST_F(Sessions, MainLoopDrawsTheTopPanelAndEndsOnConfirmedExit)
{
    auto* top = new CountedPanel("drawn");
    top->append_line(new LineText(String("line zero")));
    the_panel_manager.push(top);
    // r redraws, q asks and Enter accepts the default yes. Without a changed section no save
    // question follows, so run() returns with the queue empty.
    memory_console::push_keys({'r', 'q', key::enter});
    the_panel_manager.run();
    // rfind with position 0 tests only whether the row begins with the title; other text may
    // follow it.
    EXPECT_EQ(memory_console::row_trimmed(0).rfind("drawn", 0), 0u);
    EXPECT_EQ(memory_console::row_trimmed(3), "line zero");
    EXPECT_EQ(memory_console::pending_keys(), 0);
}

// Values, variables and def panels asked for through the global keys.
class Commands : public Sessions {};

TEST_F(Commands, ValuesInEachForm)
{
    // The arrows move from form 3, decimal: one Right is hex, one Left octal, three Lefts binary.
    // A value with its top bit set is given unsigned and then signed, so -1 has two readings and 5
    // only one. Octal needs 22 digits for 64 bits and 11 for 32, hence the 21 or 10 zeros before
    // the 5.
    const struct { const char* expression; std::vector<std::int32_t> choice; std::string shown; } cases[] = {
        {"-1", {key::right}, number_bits == 64 ? "equals 0xffffffffffffffff, -0x0000000000000001"
                                               : "equals 0xffffffff, -0x00000001"},
        {"-1", {}, number_bits == 64 ? "equals 18446744073709551615, -1" : "equals 4294967295, -1"},
        {"0", {key::left, key::left, key::left}, "equals +0b" + std::string(number_bits, '0')},
        {"5", {key::left}, "equals 0o" + std::string(number_bits == 64 ? 21 : 10, '0') + "5"},
    };
    for (const auto& c : cases) {
        // The chosen form becomes the next default, so without this the arrows of a later case
        // would start from the wrong item.
        show_as_default = 3;
        memory_console::push_text(c.expression);
        memory_console::push_key(key::enter);
        for (std::int32_t k : c.choice)
            memory_console::push_key(k);
        memory_console::push_key(key::enter);
        key('?');
        EXPECT_EQ(message(), c.shown) << c.expression;
    }
}

TEST_F(Commands, ShowAsRemembersTheLastForm)
{
    // The first Enter ends the expression. Right then moves from 3 to 4, and the second Enter
    // stores that as the new default.
    memory_console::push_keys({'1', key::enter, key::right, key::enter});
    key('?');
    EXPECT_EQ(show_as_default, 4);
    memory_console::push_keys({'1', key::enter, key::esc});
    key('?');
    EXPECT_EQ(message(), "aborted");
}

TEST_F(Commands, VariablesAreSetChangedAndUnset)
{
    Number dot = 0;
    memory_console::push_text("v x");
    // Three prompts are answered in turn: the name, which may contain a blank, the value, and the
    // form for showing it.
    memory_console::push_keys({key::enter, '7', key::enter, key::enter});
    EXPECT_EQ(variable_command(&dot, nullptr, 0), 1);
    EXPECT_EQ(message(), "set to 7");
    ASSERT_NE(find_var(String("v x")), nullptr);
    // Esc at "show as: " keeps the old value.
    memory_console::push_text("v x");
    memory_console::push_keys({key::enter, '9', key::enter, key::esc});
    // The variable is written only after the last prompt, so Esc there returns 0 and the 7
    // survives.
    EXPECT_EQ(variable_command(&dot, nullptr, 0), 0);
    EXPECT_EQ(message(), "aborted");
    EXPECT_EQ(find_var(String("v x"))->value, 7u);
    memory_console::push_text("v x");
    memory_console::push_keys({key::enter, '9', key::enter, key::enter});
    variable_command(&dot, nullptr, 0);
    EXPECT_EQ(message(), "changed to 9");
    EXPECT_EQ(find_var(String("v x"))->value, 9u);
    memory_console::push_text("v x");
    // The second Enter gives an empty value, which removes the variable.
    memory_console::push_keys({key::enter, key::enter});
    variable_command(&dot, nullptr, 0);
    EXPECT_EQ(message(), "unset");
    EXPECT_EQ(find_var(String("v x")), nullptr);
}

TEST_F(Commands, DefAnswersOpenMembersOrAnArray)
{
    define("def foo { n8 \"a\" n8 \"b\" }\n");
    // A foo is two bytes, so these six hold exactly the three elements of the largest case.
    add_bytes(0x40, {1, 2, 3, 4, 5, 6});
    // A number after the def's name is a count. A count of 1 opens the members just as no count
    // does; 3 opens an array.
    const struct { const char* answer; std::string title; } cases[] = {
        {"foo", "members of foo at 0x00000040"},
        {"foo 1", "members of foo at 0x00000040"},
        {"foo 3", "elements of foo array at 0x00000040"},
    };
    for (const auto& c : cases) {
        memory_console::push_text(c.answer);
        memory_console::push_key(key::enter);
        memory_console::push_text("0x40");
        memory_console::push_key(key::enter);
        key('@');
        EXPECT_EQ(depth(), 1) << c.answer;
        EXPECT_EQ(top_title(), c.title);
        if (std::string(c.answer) == "foo 3")
            EXPECT_EQ(the_panel_manager.current_top()->line_count(), 3);
        else
            EXPECT_NE(dynamic_cast<PanelDataMembers*>(the_panel_manager.current_top()), nullptr);
        // Pops the panel so that the next case finds depth 1 again.
        key(key::esc);
    }
}

TEST_F(Commands, UnknownDefAsksNoAddress)
{
    memory_console::push_text("nosuch");
    memory_console::push_key(key::enter);
    memory_console::push_text("0x40");
    key('@');
    EXPECT_EQ(message(), "unknown def");
    // The four characters of 0x40 are still queued, which shows that the address prompt was not
    // reached.
    EXPECT_EQ(memory_console::pending_keys(), 4);
    EXPECT_EQ(depth(), 0);
}

TEST_F(Commands, CodeWithoutADisassemblerAsksNothing)
{
    memory_console::push_key('1');
    key('C');
    EXPECT_EQ(message(), "no disassembler installed");
    // The 1 is still unread: the missing disassembler is reported before any prompt.
    EXPECT_EQ(memory_console::pending_keys(), 1);
    memory_console::push_key(key::enter);
    key('D');
    EXPECT_EQ(message(), "no disassembler installed");
}

// Blanks and tabs are skipped before and after the word, while those inside the rest are kept. A
// text of blanks alone gives an empty word and an empty rest.
TEST(SplitFirstWord, SkipsBlanksAroundTheWord)
{
    char word[32];
    const char* rest = split_first_word("  foo \t 3 + 1", word);
    EXPECT_STREQ(word, "foo");
    EXPECT_STREQ(rest, "3 + 1");
    rest = split_first_word("   ", word);
    EXPECT_STREQ(word, "");
    EXPECT_STREQ(rest, "");
}

// Text panels read from streams.
TEST(TextPanel, LinesInTheirDisplayForm)
{
    memory_console::reset(80, 25);
    // Tabs become blanks up to the next multiple of 8. A last line needs no newline, empty input
    // gives no lines, and text longer than 500 characters goes on in a new line: 600 become 500
    // and 100.
    const struct { std::string input; std::vector<std::string> lines; } cases[] = {
        {"", {}},
        {"a\tb\n", {"a       b"}},
        {"last", {"last"}},
        {"x\n\ny\n", {"x", "", "y"}},
        {std::string(600, 'c'), {std::string(500, 'c'), std::string(100, 'c')}},
        {std::string(496, 'd') + "\tx\n", {std::string(496, 'd')}},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        PanelText panel(String("t"), in);
        ASSERT_EQ(panel.line_count(), static_cast<int>(c.lines.size())) << c.input.substr(0, 20);
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(std::string(panel.lines.nth(static_cast<int>(i))->text().text()), c.lines[i]);
        EXPECT_EQ(std::string(panel.full_title().text()), "t");
    }
}

// The whole interactive run on the in-memory console.
class Interactive : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        define("def main { n8 \"first\" n8 \"second\" }\n");
        add_bytes(0, {7, 9});
        // Each session starts from the same def at address 0 with no field, so a test can switch
        // to any of them.
        for (int s = 0; s < session_count; ++s) {
            defs[s] = def("main");
            fields[s] = nullptr;
            addresses[s] = 0;
        }
    }
    int run(std::int32_t columns, std::int32_t rows)
    {
        return run_interactive(columns, rows, false, "zj", "zj.ini", defs, addresses, fields, 0);
    }
    Defn* defs[session_count];
    Field* fields[session_count];
    Number addresses[session_count];
};

TEST_F(Interactive, RunsUntilTheExitAndClosesTheConsole)
{
    memory_console::reset(80, 25);
    // Down moves within session 1, 0x7C00 switches to session 5, and q with Enter leaves. The
    // cursor position and the session can both be checked because the panels are still there after
    // the run.
    memory_console::push_keys({key::down, 0x7C00, 'q', key::enter});
    EXPECT_EQ(run(0, 0), 1);
    EXPECT_FALSE(memory_console::is_open());
    EXPECT_EQ(memory_console::pending_keys(), 0);
    EXPECT_EQ(the_panel_manager.current_session, 5);
    ASSERT_NE(the_panel_manager.top[1], nullptr);
    EXPECT_EQ(the_panel_manager.top[1]->current, 1);
    EXPECT_EQ(restricted_mode, 0);
    EXPECT_EQ(inifile_path, "zj.ini");
    // This fixture does not empty the stacks in a TearDown, and RefusesScreensItCannotLayOut
    // expects top[0] to be null.
    for (int s = 0; s < session_count; ++s)
        the_panel_manager.clear_session(s);
    the_panel_manager.current_session = the_panel_manager.previous_session = 1;
}

TEST_F(Interactive, RefusesScreensItCannotLayOut)
{
    // One value too wide, too narrow, too low and too high, then a good size whose console fails
    // to open. Each must return 0 with the console closed and no panel left behind.
    const struct { std::int32_t columns, rows; bool fail_open; } cases[] = {
        {133, 25, false}, {39, 25, false}, {80, 5, false}, {80, 151, false}, {80, 25, true},
    };
    for (const auto& c : cases) {
        memory_console::reset(80, 25);
        // Has to follow the reset and come right before the run, since it makes just the next open
        // fail.
        if (c.fail_open)
            memory_console::fail_next_open();
        EXPECT_EQ(run(c.columns, c.rows), 0) << c.columns << "x" << c.rows;
        EXPECT_FALSE(memory_console::is_open());
        EXPECT_EQ(the_panel_manager.top[0], nullptr);
    }
}

}  // namespace

namespace {

// The prompting keys of data panels, with the panel's address as '.'.
class DataPanelCommands : public Sessions {
protected:
    void SetUp() override
    {
        Sessions::SetUp();
        define("def rec { n8 \"v\" n16 \"w\" }\n");
        // The byte 5 is v, and 0x34 0x12 is w with its low byte first, read as 0x1234.
        add_bytes(0x10, {5, 0x34, 0x12});
        panel = new PanelDataMembers(def("rec"), 0x10);
        the_panel_manager.push(panel);
    }
    // Borrowed: the panel manager owns the panel after the push, so the pointer must not be used
    // once the panel is popped.
    PanelDataMembers* panel = nullptr;
};

TEST_F(DataPanelCommands, DeltaAndAddressStepThePanel)
{
    // The cases run on from each other. A comma adds a signed delta, 0x10 - 2 = 0x0E and back,
    // while a dot sets the address from an expression in which . is the present one, so .+4 gives
    // 0x14.
    const struct { std::int32_t code; const char* answer; Number address; } cases[] = {
        {',', "-2", 0x0E}, {',', "2", 0x10}, {'.', ".+4", 0x14}, {'.', ".", 0x14}, {'.', "0x10", 0x10},
    };
    for (const auto& c : cases) {
        key_answered(c.code, c.answer);
        EXPECT_EQ(panel->address, c.address) << c.answer;
        EXPECT_EQ(message(), "") << c.answer;
    }
    // Back at 0x10, the lines must show the section's bytes again: the panel is changed in place
    // and no new one is pushed.
    EXPECT_EQ(std::string(panel->lines.nth(1)->text().text()), "w : 0x1234");
    memory_console::push_key(key::esc);
    key(',');
    EXPECT_EQ(message(), "aborted");
    EXPECT_EQ(panel->address, 0x10u);
}

TEST_F(DataPanelCommands, EvaluateSeesThePanelAddress)
{
    memory_console::push_text(".+1");
    memory_console::push_keys({key::enter, key::enter});
    key('?');
    // The panel stands at 0x10, so .+1 is 0x11, shown in the default decimal form.
    EXPECT_EQ(message(), "equals 17");
}

TEST_F(DataPanelCommands, DefAtAddressDefaultsToThePanel)
{
    memory_console::push_text("rec");
    memory_console::push_key(key::enter);
    memory_console::push_text(".+1");
    memory_console::push_key(key::enter);
    key('@');
    EXPECT_EQ(top_title(), "members of rec at 0x00000011");
    // Bottom panel at 0, the data panel at 1 and the new one at 2: the panel that supplied the
    // address stays beneath.
    EXPECT_EQ(depth(), 2);
}

TEST_F(DataPanelCommands, AltPPushesTheParents)
{
    key(0x1900);
    EXPECT_EQ(depth(), 2);
    EXPECT_NE(the_panel_manager.current_top(), panel);
}

}  // namespace

namespace {

class SlideMatchers : public Sessions {
protected:
    void TearDown() override
    {
        // The matchers are global and would otherwise still hold their patterns in later tests.
        for (Searcher& m : slide_matchers)
            m.clear();
        Sessions::TearDown();
    }
    std::string line(int i) { return the_panel_manager.current_top()->lines.nth(i)->text().text(); }
};

TEST_F(SlideMatchers, ShiftFunctionKeysSetTheirMatcher)
{
    // The first ten keys have consecutive codes, 0x5400 for index 0 to 0x5D00 for index 9. The
    // last two lie apart at 0x8700 and 0x8800, so they need cases of their own.
    const struct { std::int32_t code; int index; } cases[] = {{0x5400, 0}, {0x5D00, 9}, {0x8700, 10}, {0x8800, 11}};
    for (const auto& c : cases) {
        key_answered(c.code, "abc");
        EXPECT_EQ(message(), "pattern set");
        EXPECT_TRUE(slide_matchers[c.index].is_set()) << c.index;
    }
    EXPECT_FALSE(slide_matchers[1].is_set());
    // An empty answer is not an abort here: it clears the matcher.
    key_answered(0x8800, "");
    EXPECT_EQ(message(), "pattern not set");
    EXPECT_FALSE(slide_matchers[11].is_set());
}

TEST_F(SlideMatchers, ListShowsEachMatcherAndEqualsSetsIt)
{
    // A matcher takes on the search modes in force when it is set, so they are fixed first to get
    // a line without flags.
    ere_searching = 0;
    case_sensitive_searching = 1;
    key_answered(0x5500, "needle");  // Shift-F2
    key(0x3200);                     // Alt-M
    EXPECT_EQ(top_title(), "power address slide matchers");
    ASSERT_EQ(the_panel_manager.current_top()->line_count(), slide_matcher_count);
    EXPECT_EQ(line(0), " 1 : disabled :");
    EXPECT_EQ(line(1), " 2 :          : needle");
    EXPECT_EQ(line(1).find("needle"), 16u);
    // The = key works on the matcher of the current line: index 11 is the one numbered 12, and its
    // line must change at once.
    the_panel_manager.current_top()->set_current(11);
    ere_searching = 1;
    case_sensitive_searching = 0;
    key_answered('=', "a+");
    EXPECT_EQ(line(11), "12 : ERE I    : a+");
    // The search modes are global too and go back to the values this test began with.
    ere_searching = 0;
    case_sensitive_searching = 1;
}

TEST_F(Sessions, SectionLineSavesAndSetsOptions)
{
    auto* changed = new ChangedSection("changed.bin", true);
    mem_section_list->append(changed);
    key(0x2100);  // Alt-F
    EXPECT_EQ(std::string(the_panel_manager.current_top()->lines.nth(0)->text().text()),
              "changed.bin - unsaved changes");
    // Answers yes to the save question that W asks about the section of the current line.
    memory_console::push_key(key::enter);
    key('W');
    EXPECT_EQ(changed->saves, 1);
    EXPECT_EQ(message(), "no unsaved changes to memory section");
    // The prompt takes an answer even though this section has no options; the reply comes
    // afterwards.
    key_answered('o', "x");
    EXPECT_EQ(message(), "no options");
}

}  // namespace

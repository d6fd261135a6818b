/*
 * Presses keys on the lines of a members panel and checks what they leave behind: the message row,
 * the bytes in memory, the attributes of the Field, or the panel now on top. Definitions, memory
 * and an in-memory console are set up for each test, with the panel at the bottom of the current
 * session. Prompts read from a queue of keys, so an answer must be queued before the key that asks
 * for it. The lines point at the Fields of the definition itself, so a width, check or pointer
 * target set by one key is still there for the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "browser/line_datum_fl.h"
#include "browser/message_line.h"
#include "browser/panel_data_members.h"
#include "browser/panel_manager.h"
#include "browser_fixture.h"
#include "foundation/console.h"
#include "language/attributes.h"
#include "tests/support/memory_console.h"

namespace {

constexpr std::int32_t enter = 13;
constexpr std::int32_t esc = 27;
constexpr std::int32_t alt_l = 0x2600;

// A members panel at the bottom of the current session, so that keys that
// open panels push above it; the keys reach the current line through it.
class FieldLineKeys : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        memory_console::reset(80, 25);
        ASSERT_EQ(console_open(0, 80, 25), 1);
        // The fields of rec lie packed: w at +0, m at +2, p at +3, arr at +7, sub at +10 and b at
        // +16, while e is an expression and takes no bytes. The addresses in the expected titles
        // follow from these offsets, so a field added or resized here shifts them.
        define("map nib { \"hi3\" 0x30 : 0xF0 }\n"
               "def node { n16 \"v\" n32 ptr node \"next\" }\n"
               "def rec { n16 \"w\" n8 map nib \"m\" n32 ptr node \"p\" 3 n8 \"arr\" "
               "expr \"7\" \"e\" node \"sub\" buf 2 \"b\" }\n");
        // rec at 0x10: w = 0x1234, m = 0x5A, p = 0x30 (a node), arr, b.
        std::vector<unsigned char> bytes(0x30);
        // An index into bytes is the address less 0x10: the node at 0x30 starts at index 0x20, and
        // the next of the node at 0x36 is at index 0x28, left zero by the vector. The section ends
        // at 0x3F.
        put_le(bytes, 0, 0x1234, 2);
        bytes[2] = 0x5A;
        put_le(bytes, 3, 0x30, 4);
        // node at 0x30: v = 0x77, next = 0x36; node at 0x36: next = 0.
        put_le(bytes, 0x20, 0x77, 2);
        put_le(bytes, 0x22, 0x36, 4);
        section = add_bytes(0x10, bytes);
        session = the_panel_manager.current_session;
        bottom = new PanelDataMembers(def("rec"), 0x10);
        the_panel_manager.set_bottom(bottom, session);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, so the panels go before the console and the fixture they were
        // built on.
        the_panel_manager.clear_session(session);
        console_close();
        BrowserTest::TearDown();
    }

    // The key on the member line of the named field of rec.
    int key_on(const char* name, std::int32_t key)
    {
        // The panel hands the key to its current line first, so a result of 0 means that neither
        // the line nor the panel took it.
        bottom->set_current(line_of(name));
        return bottom->handle_key(key);
    }
    int line_of(const char* name)
    {
        // Compares Field pointers, not shown names, so padding and columns don't matter. The cast
        // needs the bottom panel to hold nothing but LineDatumFl lines. An unknown name records a
        // failure and gives 0, so the test runs on with the first line.
        const Field* f = field("rec", name);
        for (int i = 0; i < bottom->lines.count(); ++i)
            if (static_cast<LineDatumFl*>(bottom->lines.nth(i))->field == f)
                return i;
        ADD_FAILURE() << name;
        return 0;
    }
    // Answers the next prompt with text and Enter.
    void answer(const char* text)
    {
        memory_console::push_text(text);
        memory_console::push_key(enter);
    }
    std::string message() { return memory_console::row_trimmed(message_row); }
    std::string top_title() { return the_panel_manager.current_top()->full_title().text(); }
    Panel* top() { return the_panel_manager.current_top(); }
    std::string member_text(const char* name)
    {
        return bottom->lines.nth(line_of(name))->text().text();
    }
    // The section starts where rec does, so its first two bytes are w, low byte first: 0x34 and
    // 0x12 give 0x1234.
    std::uint32_t w_value() { return section->bytes[0] | section->bytes[1] << 8; }

    BytesSection* section = nullptr;
    PanelDataMembers* bottom = nullptr;
    int session = 1;
};

// With w at 0x1234, ". + 1" stores 0x1235; 0x10005 is too wide for 16 bits and keeps its low half,
// 0x0005. An expression that fails to evaluate leaves the bytes alone.
TEST_F(FieldLineKeys, NewValueIsEvaluatedWithTheOldValueAsDot)
{
    struct Case {
        const char* answer;
        std::uint32_t stored;
        const char* message;
    } cases[] = {
        {". + 1", 0x1235, "applied changes"},
        {"0x10000 + 5", 0x0005, "applied changes"},  // cut to the field's size
        {". *", 0x1234, nullptr},                     // the evaluator's own words
    };
    for (const Case& c : cases) {
        // Put back for each case, as the case before may have stored another value.
        section->bytes[0] = 0x34;
        section->bytes[1] = 0x12;
        answer(c.answer);
        EXPECT_EQ(key_on("w", '='), 1) << c.answer;
        EXPECT_EQ(w_value(), c.stored) << c.answer;
        if (c.message) {
            EXPECT_EQ(message(), c.message) << c.answer;
        } else {
            // The wording belongs to the evaluator, so the test asks just for some message other
            // than success.
            EXPECT_NE(message(), "applied changes") << c.answer;
            EXPECT_NE(message(), "") << c.answer;
        }
    }
    memory_console::push_text("99");
    memory_console::push_key(esc);
    EXPECT_EQ(key_on("w", '='), 1);
    EXPECT_EQ(message(), "aborted");
    EXPECT_EQ(w_value(), 0x1234u);
}

TEST_F(FieldLineKeys, NewValueRefusesWhatCannotBeChanged)
{
    EXPECT_EQ(key_on("e", '='), 1);
    EXPECT_EQ(message(), "can't change expression");
    EXPECT_EQ(memory_console::pending_keys(), 0);
    // An array's element values are edited on the elements panel.
    EXPECT_EQ(key_on("arr", '='), 0);
    // Moves the panel beyond the section's bytes, so w has no old value to give to the dot.
    bottom->step(0x1000);
    answer("1");
    EXPECT_EQ(key_on("w", '='), 1);
    EXPECT_EQ(message(), "can't fetch old value");
}

TEST_F(FieldLineKeys, WidthIsEvaluatedAndCapped)
{
    Field* w = field("rec", "w");
    struct Case {
        // A bare "20" is read as decimal. Blank text and a broken expression both give 0, and 1000
        // is cut to 500.
        const char* answer;
        int width;
    } cases[] = {{"20", 20}, {"1000", 500}, {"  ", 0}, {"3 +", 0}};
    w->width = 9;
    for (const Case& c : cases) {
        answer(c.answer);
        EXPECT_EQ(key_on("w", 'w'), 1);
        EXPECT_EQ(w->width, c.width) << c.answer;
    }
    // A value that differs from 0 and 500, so that an Esc which stored anything would show.
    w->width = 9;
    memory_console::push_key(esc);
    EXPECT_EQ(key_on("w", 'w'), 1);
    EXPECT_EQ(message(), "aborted");
    EXPECT_EQ(w->width, 9);
}

// The text and the ATTR_VALID bit are separate: 'V' sets the text and leaves the check off, 'v'
// switches it on. The value is then marked "--" when the check gives 0 and "++" when it gives 1.
TEST_F(FieldLineKeys, ValidityCheckIsDefinedThenEnabledThenRemoved)
{
    Field* w = field("rec", "w");
    answer("0");
    EXPECT_EQ(key_on("w", 'V'), 1);
    EXPECT_EQ(message(), "validity check defined");
    EXPECT_EQ(w->attributes & ATTR_VALID, 0u);
    EXPECT_EQ(key_on("w", 'v'), 1);
    EXPECT_EQ(message(), "validity check enabled");
    EXPECT_EQ(member_text("w"), "w   : -- 0x1234");
    // A new text leaves the enabled check on, so the mark changes without another 'v'.
    answer("1");
    key_on("w", 'V');
    EXPECT_EQ(member_text("w"), "w   : ++ 0x1234");
    memory_console::push_key(esc);
    EXPECT_EQ(key_on("w", 'V'), 1);
    EXPECT_EQ(message(), "aborted");
    EXPECT_EQ(std::string(w->validity_text.text()), "1");
    // An empty answer drops the text and clears the bit as well, unlike Esc, which keeps both.
    answer("");
    EXPECT_EQ(key_on("w", 'V'), 1);
    EXPECT_EQ(message(), "validity check removed");
    EXPECT_EQ(w->attributes & ATTR_VALID, 0u);
    EXPECT_EQ(key_on("w", 'v'), 1);
    EXPECT_EQ(message(), "no validity check defined");
}

// Blanks around the name are ignored. An unknown name or Esc leaves w a plain number, and an empty
// answer makes it one again.
TEST_F(FieldLineKeys, PointerTargetIsSetOnlyToAKnownDef)
{
    Field* w = field("rec", "w");
    answer("nosuch");
    EXPECT_EQ(key_on("w", 'P'), 1);
    EXPECT_EQ(message(), "unknown def");
    EXPECT_EQ(w->attributes & ATTR_PTR, 0u);
    memory_console::push_key(esc);
    EXPECT_EQ(key_on("w", 'P'), 1);
    EXPECT_EQ(message(), "aborted");
    answer(" node ");
    EXPECT_EQ(key_on("w", 'P'), 1);
    EXPECT_EQ(message(), "numeric field modified to point to def");
    EXPECT_NE(w->attributes & ATTR_PTR, 0u);
    EXPECT_EQ(std::string(w->pointer_target_name.text()), "node");
    answer("");
    EXPECT_EQ(key_on("w", 'P'), 1);
    EXPECT_EQ(message(), "numeric field modified not to point to def");
    EXPECT_EQ(w->attributes & ATTR_PTR, 0u);
}

// The array opens at its own address, 0x10 + 7 = 0x17, and the nested node at 0x10 + 10 = 0x1a,
// but the pointer opens at the value it holds, 0x30.
TEST_F(FieldLineKeys, EnterOpensWhatTheFieldHolds)
{
    struct Case {
        const char* field;
        const char* title;
    } cases[] = {
        {"arr", "elements of arr at 0x00000017"},
        {"p", "members of node at 0x00000030"},
        {"sub", "members of node at 0x0000001a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key_on(c.field, enter), 1) << c.field;
        ASSERT_NE(top(), bottom) << c.field;
        EXPECT_EQ(top_title(), c.title);
        EXPECT_EQ(top()->depth, 1);
        // Without this the next panel would be pushed at depth 2.
        the_panel_manager.pop_to_bottom(session);
    }
    // A plain number has nothing to open: the key goes on to the panel.
    EXPECT_EQ(key_on("w", enter), 0);
}

TEST_F(FieldLineKeys, EnterOnAPointerThatCannotBeFollowed)
{
    Field* p = field("rec", "p");
    put_le(section->bytes, 3, 0, 4);
    EXPECT_EQ(key_on("p", enter), 1);
    EXPECT_EQ(message(), "can't follow null pointer");
    EXPECT_EQ(top(), bottom);
    // ATTR_NULL makes zero an address like others, so the same key now opens a panel there.
    p->attributes |= ATTR_NULL;
    EXPECT_EQ(key_on("p", enter), 1);
    EXPECT_EQ(top_title(), "members of node at 0x00000000");
    the_panel_manager.pop_to_bottom(session);
    p->pointer_target_name = String("gone");
    EXPECT_EQ(key_on("p", enter), 1);
    EXPECT_EQ(message(), "can't find datatype definition");
    // The target name is still unknown here, yet the message is about the value: it is fetched
    // before the definition is looked up.
    bottom->step(0x1000);
    EXPECT_EQ(key_on("p", enter), 1);
    EXPECT_EQ(message(), "can't fetch value");
    EXPECT_EQ(top(), bottom);
}

TEST_F(FieldLineKeys, TextAndMapletPanels)
{
    EXPECT_EQ(key_on("b", 't'), 1);
    EXPECT_EQ(top_title(), "text length 0x00000002 at 0x00000020");
    the_panel_manager.pop_to_bottom(session);
    // M needs the map display mode.
    key_on("m", 'h');
    EXPECT_EQ(key_on("m", 'M'), 0);
    key_on("m", 'm');
    EXPECT_EQ(key_on("m", 'M'), 1);
    EXPECT_EQ(top_title(), "maplets of nib at 0x00000012");
    // The byte 0x5A under the mask 0xF0 is 0x50, not 0x30, so hi3 is absent.
    EXPECT_EQ(std::string(top()->lines.first()->text().text()), "hi3 : 0");
}

// The name typed is applied at the value of p, 0x30, not at the address of p. An array has no
// single value, so the key isn't taken there.
TEST_F(FieldLineKeys, StarAsksForADefAtTheValue)
{
    answer("node");
    EXPECT_EQ(key_on("p", '*'), 1);
    EXPECT_EQ(top_title(), "members of node at 0x00000030");
    the_panel_manager.pop_to_bottom(session);
    EXPECT_EQ(key_on("arr", '*'), 0);
    bottom->step(0x1000);
    EXPECT_EQ(key_on("p", '*'), 1);
    EXPECT_EQ(message(), "can't fetch value");
}

TEST_F(FieldLineKeys, AltLFollowsALinkOfTheFieldsOwnDef)
{
    PanelDataMembers* list_head = new PanelDataMembers(def("node"), 0x30);
    the_panel_manager.push(list_head);
    list_head->set_current(1);
    EXPECT_EQ(list_head->handle_key(alt_l), 1);
    EXPECT_EQ(message(), "");
    ASSERT_NE(top(), list_head);
    EXPECT_EQ(top_title(), "list of node linked by next at 0x00000030");
    // The nodes at 0x30 and 0x36 take the first two lines; the zero next in the second ends the
    // chain.
    ASSERT_EQ(top()->lines.count(), 3);
    EXPECT_EQ(std::string(top()->lines.nth(1)->text().text()), "[0x001] : node");
    the_panel_manager.pop_to_bottom(session);
    // p points to node, not to rec, the def that holds it.
    EXPECT_EQ(key_on("p", alt_l), 0);
    EXPECT_EQ(top(), bottom);
}

}  // namespace

/*
 * Checks the panel that lists machine instructions, from the bytes in memory to lines, titles and
 * keys. The fixture opens an in-memory console, puts a hand-filled DisExt into the global dis_ext
 * and lays a small program at 0x1000. A panel then decodes from its address on until a note line
 * ends the list. Tests change bytes, entries or settings before they build a panel, since the walk
 * happens in the constructor. TearDown empties the session before it takes the disassembler away.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browser_settings.h"
#include "browser/commands.h"
#include "browser/line_datum_code.h"
#include "browser/panel_data_code.h"
#include "browser/panel_data_members.h"
#include "browser/panel_manager.h"
#include "browser_fixture.h"
#include "foundation/console.h"
#include "plugins/dis_fake.h"
#include "sources/dis_ext.h"
#include "sources/symbol_table.h"
#include "tests/support/memory_console.h"

namespace {

// The browser tests load no libraries: the fake instruction set is bound to
// a DisExt by hand, through the 32-bit entries every build can use.
int fake_disassemble(std::uint32_t a, std::uint32_t* length, char* text)
{
    // The fake reports lengths in 64 bits, so a local takes the result and is narrowed afterwards.
    // On failure *length stays as it was.
    std::uint64_t n = 0;
    if (!fake::disassemble(a, false, &n, text))
        return 0;
    *length = std::uint32_t(n);
    return 1;
}

// Only a reference to code gives a target: jmp has one, while ld returns 0 here and leaves *target
// untouched.
int fake_ref_code(std::uint32_t a, std::uint32_t* target)
{
    std::uint64_t t = 0;
    if (!fake::reference(a, false, fake::Kind::code_ref, &t))
        return 0;
    *target = std::uint32_t(t);
    return 1;
}

int fake_ref_data(std::uint32_t a, std::uint32_t* target)
{
    std::uint64_t t = 0;
    if (!fake::reference(a, false, fake::Kind::data_ref, &t))
        return 0;
    *target = std::uint32_t(t);
    return 1;
}

// A plug-in that fills all the room it may.
int long_disassemble(std::uint32_t, std::uint32_t* length, char* text)
{
    // The terminator takes the last byte, so the text itself is one character shorter than
    // ZJDIS_TEXT_SIZE.
    std::memset(text, 'x', ZJDIS_TEXT_SIZE - 1);
    text[ZJDIS_TEXT_SIZE - 1] = '\0';
    *length = 1;
    return 1;
}

// Code at 0x1000: nop; jmp 0x1005; ld 0x1015; ret; halt.
const std::vector<unsigned char> program = {0x00, 0x01, 0x02, 0x02, 0x10, 0x03, 0x04};

class CodePanel : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        memory_console::reset(80, 25);
        ASSERT_EQ(console_open(0, 80, 25), 1);
        // No symbol names an address unless a test says so.
        symbol_table.set_max_offset(0);
        stop_code_at_new_symbol = 1;
        fake::read32 = dis_read_callback;
        fake::symbol32 = dis_symbol_callback;
        dis = new DisExt("fake");
        dis->error = nullptr;
        dis->zjdis_disassemble = fake_disassemble;
        dis->zjdis_ref_code = fake_ref_code;
        dis->zjdis_ref_data = fake_ref_data;
        dis_ext = dis;
        section = add_bytes(0x1000, program);
    }
    void TearDown() override
    {
        the_panel_manager.clear_session(the_panel_manager.current_session);
        // The global is cleared before the object goes, so that it does not dangle.
        dis_ext = nullptr;
        delete dis;
        // These settings are global and outlive the fixture, so they are put back for the tests
        // that follow.
        symbol_table.set_max_offset(number_all_ones);
        stop_code_at_new_symbol = 1;
        console_close();
        BrowserTest::TearDown();
    }
    static std::vector<std::string> texts(const Panel& p)
    {
        std::vector<std::string> out;
        for (const Line* l = p.lines.first(); l; l = static_cast<const Line*>(l->next))
            out.push_back(l->text().text());
        return out;
    }
    std::string message() { return memory_console::row_trimmed(2); }
    std::string top_title() { return the_panel_manager.current_top()->title().text(); }

    // Kept beside dis_ext so that a test may set the global to null and TearDown still frees the
    // object.
    DisExt* dis = nullptr;
    BytesSection* section = nullptr;
};

TEST_F(CodePanel, ListsInstructionsUntilTheWalkStops)
{
    struct Case {
        std::vector<unsigned char> bytes;
        std::vector<std::string> lines;
    };
    // Operands count from the end of the instruction: jmp at 0x1001 is 2 bytes long with operand
    // 2, hence 0x1005, and ld at 0x1003 with operand 0x10 gives 0x1015. The halt gets no line of
    // its own but ends the walk with its note.
    const std::vector<Case> cases = {
        {program, {"nop", "jmp 0x1005", "ld 0x1015", "ret", "... disassembly stops"}},
        {{0x03, 0xff}, {"ret", "... can't fetch data"}},
        // The operand of the jump lies beyond the memory.
        {{0x00, 0x01}, {"nop", "... can't fetch data"}},
        {{}, {"... can't fetch data"}},
    };
    for (const auto& c : cases) {
        section->bytes = c.bytes;
        PanelDataCode p(0, 0x1000);
        EXPECT_EQ(texts(p), c.lines);
    }
}

TEST_F(CodePanel, LinesShowTheirColumnsAndKeepTheirPlaceAfterAStep)
{
    show_offset_column = show_length_column = 1;
    PanelDataCode p(0, 0x1000);
    const auto* jump = static_cast<const LineDatumCode*>(p.lines.nth(1));
    EXPECT_EQ(jump->address, 0x1001u);
    EXPECT_EQ(jump->offset, 1u);
    EXPECT_EQ(jump->length, 2u);
    // The expected prefix comes from the same formatting functions, so the test fixes the order of
    // the columns and not their width.
    std::string prefix;
    format_offset_column(prefix, 1);
    format_length_column(prefix, 2);
    EXPECT_EQ(std::string(jump->text().text()), prefix + "jmp 0x1005");
    // Stepping by one shows what lies there now, with the length as built;
    // an instruction that can't be decoded shows as ???.
    p.step(1);
    EXPECT_EQ(jump->address, 0x1002u);
    EXPECT_EQ(jump->offset, 1u);
    // Read from 0x1002, the bytes 0x02 0x02 are an ld whose operand 2 leads to 0x1006.
    EXPECT_EQ(std::string(jump->text().text()), prefix + "ld 0x1006");
    // The line has now moved by 6 to 0x1007, one past the last byte of the program.
    p.step(5);
    EXPECT_EQ(std::string(jump->text().text()), prefix + "???");
}

TEST_F(CodePanel, TheLongestInstructionTextFitsBehindAllColumns)
{
    show_address_column = show_offset_column = show_length_column = 1;
    dis->zjdis_disassemble = long_disassemble;
    LineDatumCode line(0x1000, 0, 1);
    std::string prefix;
    format_address_column(prefix, 0x1000);
    format_offset_column(prefix, 0);
    format_length_column(prefix, 1);
    const std::string text = line.text().text();
    EXPECT_EQ(text, prefix + std::string(ZJDIS_TEXT_SIZE - 1, 'x'));
    // Strictly less leaves room for the terminating zero.
    EXPECT_LT(text.size(), std::size_t(code_line_size));
}

TEST_F(CodePanel, EndsWithMoreAtTheLineLimitUnlessTheWalkStopsFirst)
{
    max_lines = max_lines_lowest;
    section->bytes.assign(max_lines + 1, 0x00);
    PanelDataCode full(0, 0x1000);
    ASSERT_EQ(full.lines.count(), max_lines + 1);
    EXPECT_EQ(std::string(full.lines.nth(max_lines)->text().text()), "... more");
    // The walk looks at the instruction behind the limit before it picks the note, so a halt there
    // wins over "... more".
    section->bytes[max_lines] = 0x04;
    PanelDataCode stopped(0, 0x1000);
    EXPECT_EQ(std::string(stopped.lines.nth(max_lines)->text().text()), "... disassembly stops");
}

TEST_F(CodePanel, StopsWhereTheNearestSymbolChanges)
{
    const Number base = 0x7ffe2000;
    section->bytes.assign(8, 0x00);
    section->base = base;
    ASSERT_TRUE(symbol_table.add("code_panel_first", base));
    ASSERT_TRUE(symbol_table.add("code_panel_second", base + 3));
    symbol_table.set_max_offset(number_all_ones);
    // The nearest symbol is code_panel_first until base + 3, where code_panel_second takes over,
    // so two nops are listed and the note stands in place of the third.
    EXPECT_EQ(texts(PanelDataCode(0, base + 1)), (std::vector<std::string>{"nop", "nop", "... new symbol"}));
    stop_code_at_new_symbol = 0;
    // Seven nops up to base + 7 and the note for the end of the memory make eight lines.
    EXPECT_EQ(PanelDataCode(0, base + 1).lines.count(), 8);
}

TEST_F(CodePanel, TitleCopiesAndClones)
{
    PanelDataCode p(0, 0x1000);
    EXPECT_EQ(std::string(p.title().text()), "code at 0x00001000");
    // A first argument of 1 builds the panel without lines.
    EXPECT_EQ(PanelDataCode(1, 0x1000).lines.count(), 0);
    Panel* copy = p.empty_copy();
    auto* code_copy = dynamic_cast<PanelDataCode*>(copy);
    ASSERT_NE(code_copy, nullptr);
    EXPECT_EQ(copy->lines.count(), 0);
    EXPECT_EQ(code_copy->address, 0x1000u);
    EXPECT_NE(code_copy->shared_fields, p.shared_fields);
    delete copy;
    Panel* clone = p.clone();
    EXPECT_EQ(texts(*clone), texts(p));
    delete clone;
}

TEST_F(CodePanel, KeyHelpAndKeysFollowTheReferences)
{
    define("def rec { n8 \"v\" }\n");
    PanelDataCode p(0, 0x1000);
    Line* nop = p.lines.nth(0);
    Line* jump = p.lines.nth(1);
    Line* load = p.lines.nth(2);
    EXPECT_EQ(std::string(nop->key_help().text()), "");
    EXPECT_EQ(std::string(jump->key_help().text()), ", c");
    EXPECT_EQ(std::string(load->key_help().text()), ", *");
    // Without a target the keys go on to the panel.
    EXPECT_EQ(nop->handle_key('c'), 0);
    EXPECT_EQ(jump->handle_key('*'), 0);
    EXPECT_EQ(load->handle_key('c'), 0);

    // The session gets a clone because the manager takes the panel over, while p and the lines
    // under test stay on the stack.
    the_panel_manager.set_bottom(p.clone(), the_panel_manager.current_session);
    EXPECT_EQ(jump->handle_key('c'), 1);
    EXPECT_EQ(top_title(), "code at 0x00001005");
    EXPECT_EQ(texts(*the_panel_manager.current_top()), (std::vector<std::string>{"ret", "... disassembly stops"}));
    // The answer is queued first, since the key prompts for a definition at once.
    memory_console::push_text("rec\r");
    EXPECT_EQ(load->handle_key('*'), 1);
    EXPECT_EQ(top_title(), "members of rec at 0x00001015");
}

TEST_F(CodePanel, CodeCommandAndFieldKeyOpenCodePanels)
{
    the_panel_manager.set_bottom(new PanelDataCode(1, 0), the_panel_manager.current_session);
    Number dot = 0x1000;
    memory_console::push_text(".+1\r");
    EXPECT_EQ(code_at_address_command(&dot), 1);
    EXPECT_EQ(top_title(), "code at 0x00001001");

    define("def entry { n16 code \"go\" n16 \"plain\" }\n");
    // Read as little-endian, go holds 0x1003, which is where the c key must lead.
    section->bytes = {0x03, 0x10, 0x00, 0x00, 0x03};
    PanelDataMembers m(def("entry"), 0x1000);
    EXPECT_NE(std::string(m.lines.nth(0)->key_help().text()).find(", c"), std::string::npos);
    EXPECT_EQ(std::string(m.lines.nth(1)->key_help().text()).find(", c"), std::string::npos);
    EXPECT_EQ(m.lines.nth(0)->handle_key('c'), 1);
    EXPECT_EQ(top_title(), "code at 0x00001003");

    // Without a disassembler neither way leads to code.
    dis_ext = nullptr;
    // m was built while there was a disassembler; key_help looks again when it is called.
    EXPECT_EQ(std::string(m.lines.nth(0)->key_help().text()).find(", c"), std::string::npos);
    EXPECT_EQ(code_at_address_command(&dot), 0);
    EXPECT_EQ(message(), "no disassembler installed");
}

}  // namespace

/*
 * Checks what single keys do on data panels: change how a field is shown, move the panel, store
 * through a maplet, toggle search settings and append to the print file. The fixture defines a
 * record of three fields over five bytes at 0x10 and opens an in-memory console. handle_key
 * returns 1 when the key was taken and 0 when it was not. Answers to prompts have to be queued
 * before the key that asks. Display changes are kept in the Field, so they also reach other panels
 * on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "browser/browser_settings.h"
#include "browser/line_datum_maplet.h"
#include "browser/panel_data.h"
#include "browser/panel_data_map.h"
#include "browser/panel_data_members.h"
#include "browser/print_file.h"
#include "browser_fixture.h"
#include "foundation/console.h"
#include "tests/support/memory_console.h"
#include "tests/support/run_program.h"

namespace {

// Keys reach the current line first, then the panel, then the data panel;
// the message row shows what they did.
class DataPanelKeys : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        memory_console::reset(80, 25);
        ASSERT_EQ(console_open(0, 80, 25), 1);
        define("map nib { \"hi3\" 0x30 : 0xF0 }\n"
               "def rec { n8 map nib \"v\" n16 \"w\" buf 2 \"b\" }\n");
        // v is 0x5A, w is 0x34 0x12 and b holds the letters h and i.
        section = add_bytes(0x10, {0x5A, 0x34, 0x12, 'h', 'i'});
    }
    void TearDown() override
    {
        console_close();
        BrowserTest::TearDown();
    }
    std::string message() { return memory_console::row_trimmed(2); }
    std::string text(const Panel& p, int i) { return p.lines.nth(i)->text().text(); }

    BytesSection* section = nullptr;
};

TEST_F(DataPanelKeys, FieldKeysChangeEveryLineOfTheField)
{
    PanelDataMembers p(def("rec"), 0x10);
    // One byte higher, w is made of 0x12 and the letter h, which is 0x6812 or 26642.
    PanelDataMembers other(def("rec"), 0x11);
    p.set_current(1);
    EXPECT_EQ(p.handle_key('d'), 1);
    EXPECT_EQ(message(), "display number in decimal");
    EXPECT_EQ(text(p, 1), "w : 4660");
    EXPECT_EQ(text(other, 1), "w : 26642");
    EXPECT_EQ(p.handle_key('g'), 1);
    EXPECT_EQ(message(), "number is big-endian");
    // The bytes now read as 0x3412, which is 13330; the decimal display stays.
    EXPECT_EQ(text(p, 1), "w : 13330");
    EXPECT_EQ(p.handle_key(0x1F00), 1);
    EXPECT_EQ(text(p, 1), "w : ( 13330 )");
    p.set_current(2);
    EXPECT_EQ(p.handle_key('a'), 1);
    EXPECT_EQ(message(), "display buffer in ASCII");
    EXPECT_EQ(text(p, 2), "b : \"hi\"");
    p.set_current(0);
    // n8 has no byte order: the key is no field line's.
    EXPECT_EQ(p.handle_key('g'), 0);
}

TEST_F(DataPanelKeys, StepKeysMoveThePanelAndSaySo)
{
    PanelDataMembers p(def("rec"), 0x10);
    EXPECT_EQ(p.handle_key(')'), 1);
    EXPECT_EQ(message(), "stepped forwards by 1");
    // v now reads 0x34: the bits under 0xF0 match hi3, and the remaining 0x4 is shown behind it.
    EXPECT_EQ(text(p, 0), "v : hi3|0x4");
    EXPECT_EQ(p.handle_key('('), 1);
    EXPECT_EQ(std::string(p.title().text()), "members of rec at 0x00000010");
}

TEST_F(DataPanelKeys, DeltaAndAddressPromptsMoveThePanel)
{
    PanelDataMembers p(def("rec"), 0x10);
    // Each case starts at the address the one before it left, so their order matters. The comma
    // key adds its answer to the address and the full stop key replaces it: from 0x40, a delta of
    // 0x10 gives 0x50.
    struct Case {
        int key;
        const char* answer;  // null: Esc
        Number address;
        const char* message;
    } cases[] = {
        {',', "2", 0x12, ""},
        {',', "-3", 0xF, ""},
        {'.', ". + 1", 0x10, ""},
        {'.', ".", 0x10, ""},
        {'.', "0x40", 0x40, ""},
        {',', nullptr, 0x40, "aborted"},
        {'.', nullptr, 0x40, "aborted"},
        {',', "0x10", 0x50, ""},
        {'.', "0x10", 0x10, ""},
    };
    for (const Case& c : cases) {
        if (c.answer) {
            memory_console::push_text(c.answer);
            memory_console::push_key(key::enter);
        } else {
            memory_console::push_key(key::esc);
        }
        EXPECT_EQ(p.handle_key(c.key), 1);
        EXPECT_EQ(p.address, c.address) << char(c.key) << (c.answer ? c.answer : "Esc");
        EXPECT_EQ(message(), c.message);
    }
    // The lines moved with the panel: back on the bytes it was built for.
    EXPECT_EQ(text(p, 1), "w : 0x1234");
    // A failing answer moves nothing ('.' is no value for a delta).
    for (int k : {',', '.'}) {
        memory_console::push_text(k == ',' ? "." : "1 +");
        memory_console::push_key(key::enter);
        EXPECT_EQ(p.handle_key(k), 1);
        EXPECT_EQ(p.address, Number(0x10));
        EXPECT_NE(message().find("Error"), std::string::npos) << message();
    }
    // Stepping below 0 wraps to the highest address.
    p.step(Number(0) - p.address);
    // The panel now stands at 0, because unsigned 0 minus the address is the step that cancels it.
    EXPECT_EQ(p.handle_key('('), 1);
    EXPECT_EQ(p.address, number_all_ones);
}

// A Field that reports its destruction.
struct WatchedField : Field {
    explicit WatchedField(bool* gone_) : gone(gone_) {}
    ~WatchedField() override { *gone = true; }
    // The flag belongs to the test and has to outlive the field, as the destructor writes to it.
    bool* gone;
};

TEST(SharedFields, LiveUntilTheLastPanelSharingThemGoes)
{
    bool gone = false;
    auto* built = new PanelData(0x10);
    // The shared fields own the field from here on and delete it, so the test must not.
    built->keep_field(new WatchedField(&gone));
    auto* copy = static_cast<PanelData*>(built->clone());
    auto* empty = static_cast<PanelData*>(built->empty_copy());
    EXPECT_EQ(copy->shared_fields, built->shared_fields);
    EXPECT_EQ(empty->shared_fields, built->shared_fields);
    EXPECT_EQ(empty->address, Number(0x10));
    EXPECT_EQ(built->shared_fields->count, 3);
    delete built;
    delete copy;
    EXPECT_FALSE(gone);
    // The empty copy has no lines and still keeps the field alive.
    EXPECT_EQ(empty->shared_fields->count, 1);
    delete empty;
    EXPECT_TRUE(gone);
}

TEST_F(DataPanelKeys, MapletKeysStoreAndReportFailures)
{
    Field* v = field("rec", "v");
    PanelDataMap p(v, 0x10, v->map);
    EXPECT_EQ(text(p, 0), "hi3 : 0");
    EXPECT_EQ(p.handle_key('1'), 1);
    // The store replaces only the bits under the mask 0xF0: the 5 of 0x5A becomes 3 and the low
    // half stays.
    EXPECT_EQ(section->bytes[0], 0x3A);
    EXPECT_EQ(text(p, 0), "hi3 : 1");
    EXPECT_EQ(message(), "");
    // There is no memory at 0x110, so the old value can't be read. The key still counts as taken.
    p.step(0x100);
    EXPECT_EQ(p.handle_key('0'), 1);
    EXPECT_EQ(message(), "can't fetch value");
}

TEST_F(DataPanelKeys, SearchAndErrorTogglesReport)
{
    PanelDataMembers p(def("rec"), 0x10);
    // Each key comes twice in a row, so the second press undoes the first and the settings end as
    // they began.
    struct Case {
        int key;
        const char* message;
    } cases[] = {
        {0x0B, "keep going on error"},     {0x0B, "stop on error"},
        {0x1300, "ERE searching enabled"}, {0x1300, "ERE searching disabled"},
        {0x1700, "case sensitivity disabled"}, {0x1700, "case sensitivity enabled"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(p.handle_key(c.key), 1);
        EXPECT_EQ(message(), c.message);
    }
}

TEST_F(DataPanelKeys, CtrlPAppendsToThePrintFile)
{
    const std::string path = make_scratch_dir() + "/print.log";
    set_print_file_name(path.c_str());
    PanelDataMembers p(def("rec"), 0x10);
    EXPECT_EQ(p.handle_key(0x10), 1);
    EXPECT_EQ(message(), "appended ok");
    EXPECT_EQ(p.handle_key(0x10), 1);
    // The title line is filled up to 499 characters: 4 for the opening signs and blank, 28 for the
    // title, one blank and 466 more signs.
    const std::string block = "\n=== members of rec at 0x00000010 " + std::string(466, '=') +
                              "\n\nv : 0x5a\nw : 0x1234\nb : @6869\n";
    EXPECT_EQ(read_file(path), block + block);
    set_print_file_name("/nonexistent/dir/print.log");
    p.handle_key(0x10);
    EXPECT_EQ(message(), "can't open file");
    // The file name is global, so it is set again for later tests.
    set_print_file_name("zj.log");
}

}  // namespace

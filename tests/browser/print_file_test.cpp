#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "browser/line.h"
#include "browser/panel.h"
#include "browser/print_file.h"
#include "tests/support/run_program.h"

namespace {

// A panel with a fixed title and text lines.
class TitledPanel : public Panel {
public:
    explicit TitledPanel(std::string t) : fixed_title(std::move(t)) {}
    String title() const override { return String(fixed_title.c_str()); }
    std::string fixed_title;
};

std::string header_of(const Panel& p)
{
    std::ostringstream out;
    p.print_header(out);
    return out.str();
}

TEST(PrintFile, HeaderLineIsAlways499Characters)
{
    struct Case {
        std::size_t title_length;
        std::size_t shown;
    } cases[] = {{0, 0}, {10, 10}, {494, 494}, {600, 494}};
    for (const Case& c : cases) {
        TitledPanel p(std::string(c.title_length, 't'));
        std::string h = header_of(p);
        ASSERT_EQ(h.size(), 1 + 499 + 2u) << c.title_length;
        EXPECT_EQ(h.substr(0, 5), "\n=== ");
        std::string line = h.substr(1, 499);
        EXPECT_EQ(line.substr(4, c.shown), std::string(c.shown, 't'));
        EXPECT_EQ(line[4 + c.shown], ' ');
        EXPECT_EQ(line.substr(5 + c.shown), std::string(494 - c.shown, '='));
        EXPECT_EQ(h.substr(500), "\n\n");
    }
    TitledPanel suffixed("members");
    suffixed.title_suffix = " sorted";
    EXPECT_EQ(header_of(suffixed).substr(1, 20), "=== members sorted =");
}

TEST(PrintFile, LinesAreCutAndShownPrintable)
{
    Panel p;
    p.append_line(new LineText("a\tb\x7f" "c\xc3\xa9"));
    p.append_line(new LineText(std::string(600, 'x').c_str()));
    p.append_line(new LineText(""));
    std::ostringstream out;
    p.print_lines(out);
    EXPECT_EQ(out.str(), "a.b.c..\n" + std::string(500, 'x') + "\n\n");
}

class PrintToFile : public ::testing::Test {
protected:
    void SetUp() override { dir = make_scratch_dir(); }
    void TearDown() override { set_print_file_name("zj.log"); }
    std::string dir;
};

TEST_F(PrintToFile, CreateThenAppendBlocks)
{
    TitledPanel p("T");
    p.append_line(new LineText("one"));
    const std::string path = dir + "/out.log";
    set_print_file_name(path.c_str());
    EXPECT_EQ(print_panel_to_file(p, false), "wrote ok");
    EXPECT_EQ(print_panel_to_file(p, true), "appended ok");
    const std::string block = "\n=== T " + std::string(493, '=') + "\n\none\n";
    EXPECT_EQ(read_file(path), block + block);
    EXPECT_EQ(print_panel_to_file(p, false), "wrote ok");
    EXPECT_EQ(read_file(path), block);
}

// The name is typed at the console, in code page 437; the file gets the
// locale's (UTF-8 here) form of it.
TEST_F(PrintToFile, ATypedNameIsTheLocalesName)
{
    TitledPanel p("T");
    p.append_line(new LineText("one"));
    set_print_file_name((dir + "/caf\x82.log").c_str());
    EXPECT_EQ(print_panel_to_file(p, false), "wrote ok");
    EXPECT_NE(read_file(dir + "/café.log"), "");
}

TEST_F(PrintToFile, FailuresAreReportedNotWrittenOk)
{
    TitledPanel p("T");
    p.append_line(new LineText("one"));
    const std::string missing = dir + "/no/such/dir/out.log";
    set_print_file_name(missing.c_str());
    EXPECT_EQ(print_panel_to_file(p, false), "can't create file");
    EXPECT_EQ(print_panel_to_file(p, true), "can't open file");
    // The device takes the open but none of the data.
    set_print_file_name("/dev/full");
    EXPECT_EQ(print_panel_to_file(p, false), "can't write to file: No space left on device");
    EXPECT_EQ(print_panel_to_file(p, true), "can't write to file: No space left on device");
}

TEST(PrintFile, DefaultNameIsZjLog)
{
    EXPECT_STREQ(print_file_name, "zj.log");
}

}  // namespace

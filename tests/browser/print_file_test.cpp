#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "browser/line.h"
#include "browser/panel.h"
#include "browser/print_file.h"
#include "sources/mem_section.h"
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
    // The line is "=== ", the title, a blank and a fill of '='. A title of 10 gives 4 + 10 + 1 +
    // 484 = 499; one of 494 leaves no fill, and longer titles are cut there.
    struct Case {
        std::size_t title_length;
        std::size_t shown;
    } cases[] = {{0, 0}, {10, 10}, {494, 494}, {600, 494}};
    for (const Case& c : cases) {
        TitledPanel p(std::string(c.title_length, 't'));
        std::string h = header_of(p);
        // Must stop the test on failure: the substr calls and the index below rely on this length.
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
    // The tab, 0x7f and both bytes of the UTF-8 letter each become one dot. The literal is split
    // because c is a hex digit and would otherwise join the \x7f escape.
    p.append_line(new LineText("a\tb\x7f" "c\xc3\xa9"));
    p.append_line(new LineText(std::string(600, 'x').c_str()));
    p.append_line(new LineText(""));
    std::ostringstream out;
    p.print_lines(out);
    // The long line is cut to 500 characters, and the empty one still gets its newline.
    EXPECT_EQ(out.str(), "a.b.c..\n" + std::string(500, 'x') + "\n\n");
}

class PrintToFile : public ::testing::Test {
protected:
    void SetUp() override { dir = make_scratch_dir(); }
    void TearDown() override
    {
        set_print_file_name("zj.log");
        mem_section_list->clear();
    }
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

// A print over the file that a file section reads and saves into, by any of
// its names, would leave that section's next save writing its changes into
// the text: appending or not, it is refused and the file stays as it was.
TEST_F(PrintToFile, AFileThatAFileSectionHoldsIsRefused)
{
    const std::string path = dir + "/held.bin";
    write_file(path, "abcdefgh");
    std::filesystem::create_hard_link(path, dir + "/hard");
    std::filesystem::create_symlink(path, dir + "/soft");
    char error[MEM_SECTION_ERROR_SIZE] = "";
    ASSERT_EQ(add_memory_section(mem_section_list, (path + "@0x10").c_str(), error), 1) << error;
    TitledPanel p("T");
    p.append_line(new LineText("one"));
    for (const std::string& name : {path, dir + "/hard", dir + "/soft", dir + "/./held.bin"}) {
        for (bool append : {false, true}) {
            set_print_file_name(name.c_str());
            EXPECT_EQ(print_panel_to_file(p, append), "can't print to " + name + ": an open file section holds it")
                << name << " append " << append;
            EXPECT_EQ(read_file(path), "abcdefgh") << name << " append " << append;
        }
    }
    // Another file by a name the section does not hold prints as ever.
    set_print_file_name((dir + "/other.log").c_str());
    EXPECT_EQ(print_panel_to_file(p, false), "wrote ok");
}

// A FIFO would keep the print waiting for a reader, or hand it text that is
// not a file's: it is refused at once, with or without a reader.
TEST_F(PrintToFile, AFifoIsRefusedAtOnce)
{
    TitledPanel p("T");
    p.append_line(new LineText("one"));
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    set_print_file_name(fifo.c_str());
    for (bool reader : {false, true}) {
        const int other_end = reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        EXPECT_EQ(print_panel_to_file(p, false), "can't create file") << reader;
        EXPECT_EQ(print_panel_to_file(p, true), "can't open file") << reader;
        if (other_end >= 0) {
            char got;
            EXPECT_EQ(read(other_end, &got, 1), 0) << "nothing reached the FIFO";
            close(other_end);
        }
    }
}

// Past the file-size limit a print fails with the reason and the program
// goes on. A print file the print made goes; one that was there before
// keeps what reached it.
TEST_F(PrintToFile, APrintPastTheFileSizeLimitFailsThePrintOnly)
{
    TitledPanel p("T");
    for (int i = 0; i < 200; ++i)
        p.append_line(new LineText(std::string(500, 'x').c_str()));
    const std::string old_log = "an older print\n";
    struct Case {
        const char* name;
        bool there_before;
        bool append;
    } cases[] = {
        {"new.log", false, false},
        {"new-appended.log", false, true},
        {"emptied.log", true, false},
        {"appended.log", true, true},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        if (c.there_before)
            write_file(path, old_log);
        set_print_file_name(path.c_str());
        const RunResult r = run_in_child([&](int report) {
            const struct rlimit limit = {64 << 10, 64 << 10};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
            signal(SIGXFSZ, SIG_DFL);
            const std::string text = print_panel_to_file(p, c.append);
            (void)!write(report, text.data(), text.size());
            return 0;
        });
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, "can't write to file: File too large") << c.name;
        EXPECT_EQ(std::filesystem::exists(path), c.there_before) << c.name;
        if (c.there_before) {
            EXPECT_EQ(std::filesystem::file_size(path), std::uintmax_t(64 << 10)) << c.name;
            if (c.append) {
                EXPECT_EQ(read_file(path).substr(0, old_log.size()), old_log) << c.name;
            }
        }
    }
}

TEST(PrintFile, DefaultNameIsZjLog)
{
    EXPECT_STREQ(print_file_name, "zj.log");
}

}  // namespace

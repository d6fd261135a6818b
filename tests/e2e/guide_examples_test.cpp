// The user's guide under docs/ against the real programs: every definitions
// file it shows is the file under examples/ byte for byte, and every command
// it shows prints exactly the output written below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

const std::string source_dir = ZJ_SOURCE_DIR;
const char* const examples_prefix = "examples/guide/";

struct Block {
    std::string file;  // the guide file, for messages
    int line = 0;      // where the block's fence is
    std::string kind;  // the word after the opening fence
    std::vector<std::string> lines;
};

std::vector<std::string> guide_files()
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(source_dir + "/docs"))
        if (e.path().extension() == ".md")
            out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Block> fenced_blocks(const std::string& path)
{
    std::vector<Block> out;
    std::istringstream in(read_file(path));
    Block* open = nullptr;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (line.rfind("```", 0) == 0) {
            if (open) {
                open = nullptr;
            } else {
                out.push_back(Block{fs::path(path).filename().string(), n, line.substr(3), {}});
                open = &out.back();
            }
        } else if (open) {
            open->lines.push_back(line);
        }
    }
    EXPECT_EQ(open, nullptr) << path << ": a code block is not closed";
    return out;
}

std::string joined(const std::vector<std::string>& lines, std::size_t from)
{
    std::string out;
    for (std::size_t i = from; i < lines.size(); ++i)
        out += lines[i] + "\n";
    return out;
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

std::vector<Block> all_blocks()
{
    std::vector<Block> out;
    for (const std::string& path : guide_files())
        for (Block& b : fenced_blocks(path))
            out.push_back(std::move(b));
    return out;
}

// Definitions are shown as "ini" blocks whose first line names the file;
// other files as blocks opened with "file" and the file's name.
TEST(GuideExamples, FilesShownAreTheExampleFiles)
{
    std::set<std::string> shown;
    for (const Block& b : all_blocks()) {
        const std::string where = b.file + ":" + std::to_string(b.line);
        if (b.kind.rfind("file ", 0) == 0) {
            const std::string name = b.kind.substr(5);
            EXPECT_EQ(joined(b.lines, 0), read_file(source_dir + "/" + name)) << where << " shows " << name;
            shown.insert(name);
            continue;
        }
        if (b.kind != "ini" || b.lines.empty())
            continue;
        const std::string& first = b.lines.front();
        const std::size_t at = first.find(examples_prefix);
        ASSERT_TRUE(first.rfind("// ", 0) == 0 && at != std::string::npos)
            << where << ": an ini block starts with a comment naming its file";
        const std::string name = first.substr(at, first.find(':', at) - at);
        EXPECT_EQ(joined(b.lines, 0), read_file(source_dir + "/" + name)) << where << " shows " << name;
        shown.insert(name);
    }
    for (const auto& e : fs::directory_iterator(source_dir + "/" + examples_prefix)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".ini" || ext == ".inc" || ext == ".sym" || ext == ".map") {
            EXPECT_TRUE(shown.count(examples_prefix + e.path().filename().string()))
                << e.path() << " is not shown in the guide";
        }
    }
}

TEST(GuideExamples, CommandsPrintWhatTheGuideShows)
{
    std::set<std::string> run;
    for (const Block& b : all_blocks()) {
        if (b.kind != "console")
            continue;
        const std::string where = b.file + ":" + std::to_string(b.line);
        ASSERT_FALSE(b.lines.empty()) << where;
        ASSERT_EQ(b.lines.front().rfind("$ ", 0), 0u) << where << ": a console block starts with its command";
        std::vector<std::string> argv = words(b.lines.front().substr(2));
        // The guide runs the programs from the top of the source tree, as
        // build/bin/NAME; the test runs the ones of its own build.
        const std::string bin_prefix = "build/bin/";
        if (argv[0].rfind(bin_prefix, 0) == 0)
            argv[0] = argv[0].substr(bin_prefix.size());
        ASSERT_TRUE(argv[0] == "zj_dos32" || argv[0] == "ZJ_OS2") << where;
        argv[0] = program_path(argv[0]);
        for (const std::string& w : argv)
            if (w.rfind(examples_prefix, 0) == 0)
                run.insert(w.substr(0, w.find('@')));
        RunOptions options;
        options.cwd = source_dir;
        options.env = {{"TZ", "UTC"}};  // times show the same wherever the test runs
        const RunResult r = run_program(argv, options);
        EXPECT_EQ(r.out + r.err, joined(b.lines, 1)) << where << ": " << b.lines.front();
    }
    for (const auto& e : fs::directory_iterator(source_dir + "/" + examples_prefix)) {
        if (e.path().extension() == ".ini") {
            EXPECT_TRUE(run.count(examples_prefix + e.path().filename().string()))
                << e.path() << " is run by no command of the guide";
        }
    }
}

// The cells of a Markdown table row, without the outer bars; "\|" is a bar
// inside a cell.
std::vector<std::string> cells(const std::string& row)
{
    std::vector<std::string> out;
    std::string cell;
    for (std::size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '\\' && i + 1 < row.size() && (row[i + 1] == '|' || row[i + 1] == '\\')) {
            cell += row[++i];
        } else if (row[i] == '|') {
            out.push_back(cell);
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return out;
}

// Every key that the guide's tables of keys name is named in the help file
// that F1 shows.
TEST(GuideExamples, HelpFileNamesEveryKeyOfTheGuide)
{
    const std::string help = read_file(source_dir + "/examples/zj.hlp");
    EXPECT_NE(help.find("To quit"), std::string::npos);
    std::istringstream in(read_file(source_dir + "/docs/keys.md"));
    int key_column = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("|", 0) != 0) {
            key_column = -1;
            continue;
        }
        const std::vector<std::string> row = cells(line);
        if (key_column < 0) {
            for (std::size_t i = 0; i < row.size(); ++i)
                if (row[i] == " key ")
                    key_column = static_cast<int>(i);
            continue;
        }
        if (row.size() <= std::size_t(key_column) || row[key_column].find("---") != std::string::npos)
            continue;
        std::string keys = row[key_column];
        std::replace(keys.begin(), keys.end(), ',', ' ');
        for (std::string k : words(keys)) {
            if (k == "..")
                continue;
            if (k.size() > 1 && k.front() == '(')
                k.erase(0, 1);
            if (k.size() > 1 && k.back() == ')')
                k.pop_back();
            EXPECT_NE(help.find(k), std::string::npos) << "the help file does not name " << k;
        }
    }
}

// zj_dos32 on one of the guide's example files at address 0, from the
// source directory; the exit status shows after it ends.
std::string guide_example_command(const std::string& ini, const std::string& bin)
{
    return "cd " + shell_quoted(source_dir) + " && export LANG=C.UTF-8 && " + shell_quoted(program_path("zj_dos32")) +
           " -i " + examples_prefix + ini + " " + examples_prefix + bin + "@0; echo EXIT=$?; sleep 60";
}

// Quits a program that changed nothing: only the exit question comes.
void quit_unchanged(TmuxSession& tmux)
{
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for_row(2, "exit: yes no"));
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

// The steps the guide gives for an array whose count a record holds: a
// variable set from the record's field at a prompt, then a def and that count
// at an address. A field named by a keyword answers only through valof.
TEST(GuideExamples, ACountTheRecordHoldsOpensFromThePrompts)
{
    if (!tmux_available())
        GTEST_SKIP() << "tmux is not installed";
    TmuxSession tmux("guide_counts", 80, 25, guide_example_command("counts.ini", "counts.bin"));
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    tmux.type("$");
    ASSERT_TRUE(tmux.wait_for_row(2, "variable:"));
    tmux.type("k");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "value (or blank to unset):"));
    tmux.type("count");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("show as:", 2));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "set to 3"));

    tmux.type("@");
    ASSERT_TRUE(tmux.wait_for_row(2, "def:"));
    tmux.type("item k");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "address:"));
    tmux.type(". + 1");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("elements of item array at 0x00000001", 0));
    // The elements share one field, so one + opens them all.
    tmux.keys("+");
    ASSERT_TRUE(tmux.wait_for_row(3, "[0x000] : {10}"));
    EXPECT_EQ(tmux.row(4), "[0x001] : {20}");
    EXPECT_EQ(tmux.row(5), "[0x002] : {30}");
    EXPECT_EQ(tmux.row(6), "");

    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    quit_unchanged(tmux);
}

TEST(GuideExamples, AFieldNamedByAKeywordAnswersThroughValof)
{
    if (!tmux_available())
        GTEST_SKIP() << "tmux is not installed";
    TmuxSession tmux("guide_valof", 80, 25, guide_example_command("paths.ini", "list.bin"));
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    tmux.type("?");
    ASSERT_TRUE(tmux.wait_for_row(2, "evaluate:"));
    tmux.type("width");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "Error: bad number or numeric expression"));
    tmux.type("?");
    ASSERT_TRUE(tmux.wait_for_row(2, "evaluate:"));
    tmux.type("valof \"width\" * 2");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("show as:", 2));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "equals 6"));
    quit_unchanged(tmux);
}

// The guide's printing from the browser: p asks for a file and whether to
// append, even to a file that is not there yet, and Ctrl-P then adds to that
// file, not to zj.log. Run from a scratch folder, where zj.log would go.
TEST(GuideExamples, CtrlPAfterPAddsToTheFileThatPNamed)
{
    if (!tmux_available())
        GTEST_SKIP() << "tmux is not installed";
    const std::string dir = make_scratch_dir();
    const std::string example = source_dir + "/" + examples_prefix;
    TmuxSession tmux("guide_print", 80, 25,
                     "cd " + shell_quoted(dir) + " && " + shell_quoted(program_path("zj_dos32")) + " -i " +
                         shell_quoted(example + "long.ini") + " " + shell_quoted(example + "long.bin") +
                         "@0; echo EXIT=$?; sleep 60");
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    tmux.keys("p");
    ASSERT_TRUE(tmux.wait_for_row(2, "print to filename:"));
    tmux.type("panel.txt");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "append: yes no"));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for_row(2, "appended ok"));
    // Another message first, so the second "appended ok" is Ctrl-P's own.
    tmux.keys("j");
    ASSERT_TRUE(tmux.wait_for_row(2, "keystroke not valid at this time"));
    tmux.keys("C-p");
    ASSERT_TRUE(tmux.wait_for_row(2, "appended ok"));
    quit_unchanged(tmux);

    const std::string digits = [] {
        std::string d;
        while (d.size() < 600)
            d += "0123456789";
        return d;
    }();
    const std::string lines = std::string("digits   : \"") + digits.substr(0, 500 - 12) + "\n" +
                              "first 20 : \"" + digits.substr(0, 20) + "\"\n";
    std::string heading = "=== members of main at 0x00000000 ";
    heading.append(499 - heading.size(), '=');
    const std::string print = "\n" + heading + "\n\n" + lines;
    EXPECT_EQ(read_file(dir + "/panel.txt"), print + print);
    EXPECT_FALSE(fs::exists(dir + "/zj.log"));
}

}  // namespace

// The OS/2 console in a real terminal: console_echo_os2 run under tmux at
// three sizes, its screen captured and the terminal checked after it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"

namespace {

std::string quote(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// A tmux server of its own, so that no user session is touched.
class Tmux {
public:
    Tmux(int columns, int rows, const std::string& command)
        : server_("zj_console_os2_" + std::to_string(getpid()) + "_" + std::to_string(++servers_started)) {
        run("new-session -d -s t -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
            quote(command));
    }
    ~Tmux() { run("kill-server"); }

    void keys(const std::string& names) {
        run("send-keys -t t " + names);
        // Each key is read apart, as a user types them.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    void hex_keys(const std::string& bytes) {
        run("send-keys -t t -H " + bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    void resize(int columns, int rows) {
        run("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    }
    std::vector<std::string> screen(bool colours = false) {
        std::vector<std::string> lines;
        std::istringstream in(output_of(tmux() + " capture-pane -p " + (colours ? "-e " : "") + "-t t"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool shows(const std::string& text) {
        for (const std::string& line : screen())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // Waits until some row holds text; false when it never comes.
    bool wait_for(const std::string& text) {
        for (int i = 0; i < 100; ++i) {
            if (shows(text)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (const std::string& line : screen()) std::fprintf(stderr, "| %s\n", line.c_str());
        return false;
    }

private:
    // Each server has a name of its own: one that is shutting down may still
    // hold the last one's socket.
    static inline int servers_started = 0;
    std::string tmux() const { return "tmux -L " + server_ + " -f /dev/null"; }
    void run(const std::string& args) { (void)std::system((tmux() + " " + args + " >/dev/null 2>&1").c_str()); }
    std::string server_;
};

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The grid row of bytes 16*n to 16*n+15 as the terminal shows it.
const char* const grid_rows[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼", " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno", "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ", "áíóúñÑªº¿⌐¬½¼¡«»", "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", "αßΓπΣσµτΦΘΩδ∞φε∩", "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■",
};

struct SizeCase {
    int columns, rows;
    const char* size_text;  // the console's size as console_echo_os2 reports it
    int grid_rows_shown;
};

class Os2ConsoleEcho : public ::testing::TestWithParam<SizeCase> {
protected:
    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
    }
    // A shell that records the terminal settings around the program.
    std::string script(const std::string& program_args) {
        std::string echo = std::string(ZJ_BIN_DIR) + "/console_echo_os2";
        return "cd " + quote(dir_) + " && export LANG=C.UTF-8 && stty -a > before && echo MARK-BEFORE && " +
               "sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' " + quote(echo) + " " + program_args +
               "; echo EXIT=$?; stty -a > after; sleep 60";
    }
    void end(Tmux& tmux) {
        tmux.keys("Escape");
        tmux.keys("Escape");
        ASSERT_TRUE(tmux.wait_for("EXIT=0"));
        EXPECT_TRUE(tmux.wait_for("MARK-BEFORE"));
        EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after"));
    }
    std::string dir_;
};

TEST_P(Os2ConsoleEcho, ShowsEveryGlyphAndKeyCodeAndRestoresTheTerminal) {
    const SizeCase& c = GetParam();
    Tmux tmux(c.columns, c.rows, script("0 0"));
    ASSERT_TRUE(tmux.wait_for(c.size_text)) << "console_echo_os2 did not start";
    std::vector<std::string> screen = tmux.screen();
    ASSERT_GE(screen.size(), static_cast<std::size_t>(c.rows));
    EXPECT_EQ(trimmed(screen[1]), c.size_text);
    for (int r = 0; r < c.grid_rows_shown; ++r) EXPECT_EQ(trimmed(screen[2 + r]), trimmed(grid_rows[r])) << r;

    for (const char* k : {"a", "F1", "Up", "Delete", "M-x", "S-F5", "C-s", "Enter", "BSpace"}) tmux.keys(k);
    ASSERT_TRUE(tmux.wait_for("0008"));
    // The newest codes that fit the row.
    std::string codes = "0061 3B00 4800 5300 2D00 5800 0013 000D 0008 ";
    while (static_cast<int>(codes.size()) >= c.columns) codes.erase(0, 5);
    EXPECT_EQ(trimmed(tmux.screen()[0]), trimmed(codes));

    tmux.keys("Escape");
    tmux.keys("x");
    tmux.keys("Escape");
    EXPECT_FALSE(tmux.shows("EXIT=")) << "one Esc at a time must not end it";
    end(tmux);
}

// The last number in each case is how many grid rows fit below the two header rows, with 16 as the
// whole grid.
INSTANTIATE_TEST_SUITE_P(Sizes, Os2ConsoleEcho,
                         ::testing::Values(SizeCase{40, 6, "40x6", 4}, SizeCase{80, 25, "80x25", 16},
                                           SizeCase{132, 60, "132x60", 16}),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores, so the size is
                             // joined with an x.
                             return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
                         });

TEST_F(Os2ConsoleEcho, CtrlCIsAKeyAndCtrlBackslashABreak) {
    Tmux tmux(80, 25, script("0 0"));
    ASSERT_TRUE(tmux.wait_for("80x25"));
    tmux.keys("C-c");
    ASSERT_TRUE(tmux.wait_for("0003"));
    EXPECT_FALSE(tmux.shows("break"));
    tmux.hex_keys("1c");
    ASSERT_TRUE(tmux.wait_for("80x25 break 1"));
    tmux.hex_keys("1c");
    ASSERT_TRUE(tmux.wait_for("80x25 break 2"));
    tmux.keys("z");
    ASSERT_TRUE(tmux.wait_for("007A"));
    EXPECT_EQ(trimmed(tmux.screen()[0]), "0003 007A");
    end(tmux);
}

TEST_F(Os2ConsoleEcho, ARequestedSizeIsSetAndAResizeRepaints) {
    Tmux tmux(80, 25, script("80 50"));
    ASSERT_TRUE(tmux.wait_for("80x50"));
    tmux.resize(60, 20);
    tmux.keys("b");
    ASSERT_TRUE(tmux.wait_for("0062"));
    std::vector<std::string> screen = tmux.screen();
    ASSERT_GE(screen.size(), 20u);
    EXPECT_EQ(trimmed(screen[17]), trimmed(grid_rows[15]));
    tmux.resize(80, 25);
    tmux.keys("c");
    ASSERT_TRUE(tmux.wait_for("0063"));
    EXPECT_EQ(trimmed(tmux.screen()[24]), "");  // row 24 of 50, below the grid
    end(tmux);
}

TEST_F(Os2ConsoleEcho, ASizeTheScreenCannotTakeFailsAndLeavesTheTerminalAsItWas) {
    Tmux tmux(80, 25, script("300 25 2>err"));
    ASSERT_TRUE(tmux.wait_for("EXIT=1"));
    EXPECT_EQ(read_file(dir_ + "/err"), "console_echo: cannot open the console\n");
    EXPECT_TRUE(tmux.shows("MARK-BEFORE"));
    EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after"));
}

TEST_F(Os2ConsoleEcho, AttributesBecomePcColours) {
    Tmux tmux(80, 25, script("0 0"));
    ASSERT_TRUE(tmux.wait_for("80x25"));
    std::vector<std::string> rows = tmux.screen(true);
    ASSERT_GE(rows.size(), 11u);
    // Byte 41h in attribute 41h: blue on red.
    EXPECT_NE(rows[6].find("\x1b[41m@"), std::string::npos) << rows[6];
    EXPECT_NE(rows[6].find("\x1b[34mA"), std::string::npos) << rows[6];
    end(tmux);
}

TEST_F(Os2ConsoleEcho, ASignalThatEndsTheProgramGivesTheTerminalBack) {
    // SIGINT too: the console does not trap it, since Ctrl-C is a key.
    const std::pair<const char*, const char*> cases[] = {{"TERM", "EXIT=143"}, {"INT", "EXIT=130"}};
    for (auto [signal, status] : cases) {
        Tmux tmux(80, 25, script("0 0"));
        ASSERT_TRUE(tmux.wait_for("80x25"));
        std::string pid = read_file(dir_ + "/pid");
        ASSERT_FALSE(pid.empty());
        ASSERT_EQ(std::system(("kill -" + std::string(signal) + " " + pid).c_str()), 0);
        ASSERT_TRUE(tmux.wait_for(status)) << signal;
        EXPECT_TRUE(tmux.wait_for("MARK-BEFORE")) << signal;
        EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after")) << signal;
    }
}

TEST_F(Os2ConsoleEcho, SuspendGivesTheTerminalBackAndResumeTakesItAgain) {
    if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash is not installed";
    // Job control needs an interactive shell.
    Tmux tmux(80, 25, "bash --norc --noprofile -i");
    std::string echo = std::string(ZJ_BIN_DIR) + "/console_echo_os2";
    std::string line = "cd " + quote(dir_) + "; export LANG=C.UTF-8; echo MARK-BEFORE; sh -c 'echo $$ > pid; exec " +
                       quote(echo) + "'";
    tmux.keys(quote(line) + " Enter");
    ASSERT_TRUE(tmux.wait_for("80x25"));
    tmux.keys("p");
    ASSERT_TRUE(tmux.wait_for("0070"));
    std::string pid = read_file(dir_ + "/pid");
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(std::system(("kill -TSTP " + pid).c_str()), 0);
    ASSERT_TRUE(tmux.wait_for("Stopped"));
    EXPECT_TRUE(tmux.shows("MARK-BEFORE"));
    tmux.keys("fg Enter");
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("0070 0071"));
    EXPECT_TRUE(tmux.shows("80x25"));
    tmux.keys("Escape");
    tmux.keys("Escape");
    EXPECT_TRUE(tmux.wait_for("MARK-BEFORE"));
}

TEST_F(Os2ConsoleEcho, TheOs2ProgramRunsItsBrowserOnThisConsole) {
    write_file(dir_ + "/data.bin", std::string(64, 'z'));
    std::string program = std::string(ZJ_BIN_DIR) + "/ZJ_OS2";
    Tmux tmux(80, 25,
              "cd " + quote(dir_) + " && export LANG=C.UTF-8 && stty -a > before && echo MARK-BEFORE && " +
                  quote(program) + " data.bin; echo EXIT=$?; stty -a > after; sleep 60");
    ASSERT_TRUE(tmux.wait_for("(32 bit OS/2)"));
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit:"));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    EXPECT_TRUE(tmux.wait_for("MARK-BEFORE"));
    EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after"));
}

TEST(Os2ConsoleWithoutTerminal, CannotOpen) {
    if (std::system("command -v setsid >/dev/null 2>&1") != 0) GTEST_SKIP() << "setsid is not installed";
    // A new session has no controlling terminal, so there is no screen.
    RunResult r = run_program({"/bin/sh", "-c", "exec setsid -w \"$0\" 80 25 </dev/null",
                               std::string(ZJ_BIN_DIR) + "/console_echo_os2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "console_echo: cannot open the console\n");
}

}  // namespace

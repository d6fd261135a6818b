// zj_dos32 browsing the bundled sample in a real terminal under tmux: the
// first panel, a few keys, the exit question and the terminal given back.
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

std::string quote(const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string output_of(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

std::string trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// A tmux server of its own, so that no user session is touched.
class Tmux {
public:
    Tmux(int columns, int rows, const std::string& command)
        : server_("zj_interactive_" + std::to_string(getpid()))
    {
        run("new-session -d -s t -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
            quote(command));
    }
    ~Tmux() { run("kill-server"); }

    void keys(const std::string& names)
    {
        run("send-keys -t t " + names);
        // Each key is read apart, as a user types them.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    std::vector<std::string> screen()
    {
        std::vector<std::string> lines;
        std::istringstream in(output_of(tmux() + " capture-pane -p -t t"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(trimmed(line));
        return lines;
    }
    std::string row(int r)
    {
        std::vector<std::string> rows = screen();
        return r < static_cast<int>(rows.size()) ? rows[r] : std::string();
    }
    // Waits until row r (any row when -1) holds text; false when it never comes.
    bool wait_for(const std::string& text, int r = -1)
    {
        for (int i = 0; i < 100; ++i) {
            std::vector<std::string> rows = screen();
            for (int k = 0; k < static_cast<int>(rows.size()); ++k)
                if ((r < 0 || k == r) && rows[k].find(text) != std::string::npos)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (const std::string& line : screen())
            std::fprintf(stderr, "| %s\n", line.c_str());
        return false;
    }

private:
    std::string tmux() const { return "tmux -L " + server_ + " -f /dev/null"; }
    void run(const std::string& args) { (void)std::system((tmux() + " " + args + " >/dev/null 2>&1").c_str()); }
    std::string server_;
};

class Interactive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "tmux is not installed";
        dir_ = make_scratch_dir();
    }
    // A shell that records the terminal settings around the program.
    std::string script(const std::string& args)
    {
        return "cd " + quote(dir_) + " && export LANG=C.UTF-8 && stty -a > before && echo MARK-BEFORE && " +
               quote(program_path("zj_dos32")) + " " + args + "; echo EXIT=$?; stty -a > after; sleep 60";
    }
    std::string sample() { return quote(std::string(ZJ_SOURCE_DIR) + "/examples/sample.bin") + "@0"; }
    std::string dir_;
};

TEST_F(Interactive, BrowsesTheSampleAndExitsOnConfirmation)
{
    Tmux tmux(80, 25, script(sample()));
    ASSERT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    EXPECT_NE(tmux.row(0).find("0/5 1   1"), std::string::npos) << tmux.row(0);
    EXPECT_EQ(tmux.row(2), "zj binary data viewer (32 bit DOS)");
    EXPECT_EQ(tmux.row(3), "magic   : \"ZJSM\"");
    EXPECT_EQ(tmux.row(5), "count   : 3");

    tmux.keys("Down");
    tmux.keys("Down");
    ASSERT_TRUE(tmux.wait_for("2/5 1   1", 0));
    // The banner goes with the first key.
    EXPECT_EQ(tmux.row(2), "");

    tmux.keys("M-3");
    ASSERT_TRUE(tmux.wait_for("switching to session 3", 2));
    EXPECT_TRUE(tmux.wait_for("0/5 3   1", 0));
    tmux.keys("Z");
    EXPECT_TRUE(tmux.wait_for("keystroke not valid at this time", 2));
    tmux.keys("A");
    EXPECT_TRUE(tmux.wait_for("addresses shown", 2));
    EXPECT_TRUE(tmux.wait_for("0x00000000 : magic", 3));

    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Right");
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("0/5 3   1", 0));
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("EXIT=0"));
    // The screen the program found is back, and the terminal settings.
    EXPECT_TRUE(tmux.wait_for("MARK-BEFORE"));
    EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after"));
}

TEST_F(Interactive, AltKListsTheSessionsAndEscGoesBack)
{
    Tmux tmux(80, 25, script(sample()));
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.keys("M-k");
    ASSERT_TRUE(tmux.wait_for("sessions", 0));
    EXPECT_EQ(tmux.row(3), "--- session 0 " + std::string(65, '-'));
    EXPECT_EQ(tmux.row(4), "  members of main at 0x00000000");
    tmux.keys("Escape");
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.keys("M-x");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

TEST_F(Interactive, HelpFileAndAutoRefreshStoppedByBreak)
{
    Tmux tmux(80, 25, script(sample()));
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.keys("F1");
    ASSERT_TRUE(tmux.wait_for("help ", 0));
    EXPECT_NE(tmux.row(0).find("zj_dos32.hlp"), std::string::npos) << tmux.row(0);
    EXPECT_NE(tmux.row(0).find(" 1   2"), std::string::npos) << tmux.row(0);
    tmux.keys("Escape");
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("members of main", 0));

    tmux.keys("M-u");
    ASSERT_TRUE(tmux.wait_for("interval: ", 2));
    tmux.keys("Left");
    tmux.keys("Left");
    tmux.keys("Left");
    tmux.keys("Left");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("auto-refreshing ", 2));
    tmux.keys("C-c");
    // Keys are read again once the break has stopped it.
    tmux.keys("A");
    EXPECT_TRUE(tmux.wait_for("addresses shown", 2));
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

TEST_F(Interactive, ShellCommandRunsOnTheUsersScreen)
{
    Tmux tmux(80, 25, script(sample()));
    ASSERT_TRUE(tmux.wait_for("members of main", 0));
    tmux.keys("!");
    ASSERT_TRUE(tmux.wait_for("command:", 2));
    tmux.keys("'echo zj-ok'");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("press return to return to zj"));
    // The command's own output, on the screen zj gave back.
    bool echoed = false;
    for (const std::string& line : tmux.screen())
        echoed = echoed || line == "zj-ok";
    EXPECT_TRUE(echoed);
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("executed ok", 2));
    EXPECT_TRUE(tmux.wait_for("members of main at 0x00000000", 0));
    EXPECT_EQ(tmux.row(3), "magic   : \"ZJSM\"");
    tmux.keys("!");
    tmux.keys("exit");
    tmux.keys("Space");
    tmux.keys("3");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("press return to return to zj"));
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("error executing command", 2));
    tmux.keys("q");
    ASSERT_TRUE(tmux.wait_for("exit: yes no", 2));
    tmux.keys("Enter");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
    EXPECT_EQ(read_file(dir_ + "/before"), read_file(dir_ + "/after"));
}

}  // namespace

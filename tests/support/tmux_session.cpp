#include "tests/support/tmux_session.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/support/scratch_dir.h"

namespace {

// What command writes, and its exit status; -1 when it could not be run.
int output_of(const std::string& command, std::string* out)
{
    out->clear();
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        out->append(buffer, n);
    const int status = pclose(p);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Short, so that a wait ends soon after what it waits for shows; long enough
// that the looks leave the machine to the program and tmux.
constexpr std::chrono::milliseconds pause_between_looks{25};

// A draw may reach tmux in pieces, some way apart on a busy machine.
constexpr std::chrono::milliseconds settled_for{200};

// After what a wait looked for has come: the rest of its draw follows at
// once, and a screen that goes on changing (a slide, a refresh) is not
// waited out.
constexpr std::chrono::milliseconds draw_done_for{60};
constexpr std::chrono::milliseconds draw_done_limit{1000};

// Keys are sent one command at a time, so the program reads them apart.
void pause_after_keys() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

// Sessions of one test program may overlap, so each gets its own server.
std::atomic<int> servers_made{0};

}  // namespace

bool tmux_available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// A single quote cannot be escaped inside single quotes, so each one closes the quoting, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The process id keeps test programs running side by side apart, and the counter does so for
// sessions within one. The command is quoted once more here because the shell that starts tmux
// must pass it on as a single argument.
TmuxSession::TmuxSession(const std::string& tag, int columns, int rows, const std::string& command)
    : server_("zj_" + tag + "_" + std::to_string(getpid()) + "_" + std::to_string(servers_made++))
{
    run("new-session -d -s t -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
        shell_quoted(command));
}

// A server that ends leaves its socket behind; the name is this process's
// own, so both places tmux may have put it can be cleared.
TmuxSession::~TmuxSession()
{
    run("kill-server");
    const std::string socket_tail = "/tmux-" + std::to_string(getuid()) + "/" + server_;
    if (const char* base = std::getenv("TMUX_TMPDIR"); base && *base)
        unlink((base + socket_tail).c_str());
    unlink(("/tmp" + socket_tail).c_str());
}

// The names go unquoted, so the shell splits "Down Enter" into two keys; a name with characters
// special to the shell has to come already quoted.
void TmuxSession::keys(const std::string& names)
{
    run("send-keys -t t " + names);
    pause_after_keys();
}

void TmuxSession::type(const std::string& text)
{
    run("send-keys -t t -l " + shell_quoted(text));
    pause_after_keys();
}

void TmuxSession::hex_keys(const std::string& bytes)
{
    run("send-keys -t t -H " + bytes);
    pause_after_keys();
}

void TmuxSession::paste(const std::string& bytes)
{
    std::string path = temporary_folder() + "/zj_paste_XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0)
        return;
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    run("load-buffer -b paste " + shell_quoted(path));
    run("paste-buffer -d -r -b paste -t t");
    unlink(path.c_str());
}

void TmuxSession::resize(int columns, int rows)
{
    run("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::vector<std::string> TmuxSession::coloured_screen()
{
    std::vector<std::string> lines;
    std::string out;
    if (!query("capture-pane -e -p -t t", &out))
        return lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool TmuxSession::shows(const std::string& text)
{
    for (const std::string& line : screen())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> TmuxSession::screen()
{
    std::vector<std::string> lines;
    std::string out;
    if (!query("capture-pane -p -t t", &out))
        return lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A row outside the capture reads as empty, just like a blank one.
std::string TmuxSession::row(int r)
{
    std::vector<std::string> rows = screen();
    return r >= 0 && r < static_cast<int>(rows.size()) ? rows[r] : std::string();
}

bool TmuxSession::wait_until(const std::function<bool()>& ready, std::chrono::milliseconds limit)
{
    const auto give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ready())
            return true;
        if (!alive() || std::chrono::steady_clock::now() >= give_up)
            return false;
        std::this_thread::sleep_for(pause_between_looks);
    }
}

bool TmuxSession::hex_keys_until(const std::string& bytes, const std::function<bool()>& ready)
{
    const bool came = wait_until([&] {
        hex_keys(bytes);
        return wait_until(ready, std::chrono::seconds(3));
    });
    if (!came)
        dump_screen();
    return came;
}

// The screen once it has not changed for quiet, or the last look when limit
// passes first.
std::vector<std::string> TmuxSession::quiet_screen(std::chrono::milliseconds quiet, std::chrono::milliseconds limit)
{
    std::vector<std::string> last = screen();
    auto same_since = std::chrono::steady_clock::now();
    wait_until(
        [&] {
            std::vector<std::string> now = screen();
            if (now != last) {
                last = now;
                same_since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - same_since >= quiet;
        },
        limit);
    return last;
}

std::vector<std::string> TmuxSession::settled_screen(std::chrono::milliseconds limit)
{
    return quiet_screen(settled_for, limit);
}

void TmuxSession::dump_screen()
{
    for (const std::string& line : screen())
        std::fprintf(stderr, "| %s\n", line.c_str());
}

bool TmuxSession::wait_for(const std::string& text, int r)
{
    const bool seen = wait_until([&] {
        std::vector<std::string> rows = screen();
        for (int k = 0; k < static_cast<int>(rows.size()); ++k)
            if ((r < 0 || k == r) && rows[k].find(text) != std::string::npos)
                return true;
        return false;
    });
    if (!seen)
        dump_screen();
    else
        quiet_screen(draw_done_for, draw_done_limit);
    return seen;
}

bool TmuxSession::wait_for_row(int r, const std::string& text)
{
    const bool seen = wait_until([&] { return row(r) == text; });
    if (!seen)
        dump_screen();
    else
        quiet_screen(draw_done_for, draw_done_limit);
    return seen;
}

std::string TmuxSession::pane_format(const std::string& format)
{
    std::string out;
    if (!query("display-message -p -t t " + shell_quoted(format), &out))
        return std::string();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

bool TmuxSession::alive()
{
    // A look that could not be made says nothing of the server.
    std::string out;
    const int status = output_of(tmux() + " has-session -t t 2>/dev/null", &out);
    if (status == 0 || status == -1)
        return true;
    if (!ended_reported_) {
        ended_reported_ = true;
        ADD_FAILURE() << "the tmux server " << server_
                      << " has ended under the test: the program's terminal is gone";
    }
    return false;
}

bool TmuxSession::query(const std::string& args, std::string* out)
{
    if (output_of(tmux() + " " + args + " 2>/dev/null", out) == 0)
        return true;
    out->clear();
    alive();
    return false;
}

// The -L name selects a separate server socket, and /dev/null as configuration keeps the user's
// settings out of the tests.
std::string TmuxSession::tmux() const { return "tmux -L " + server_ + " -f /dev/null"; }

void TmuxSession::run(const std::string& args)
{
    (void)std::system((tmux() + " " + args + " >/dev/null 2>&1").c_str());
}

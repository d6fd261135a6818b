#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/support/scratch_dir.h"

namespace {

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

// Keys are sent one command at a time, so the program reads them apart.
void pause_after_keys() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

// Sessions of one test program may overlap, so each gets its own server.
std::atomic<int> servers_made{0};

}  // namespace

bool tmux_available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string shell_quoted(const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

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
    std::istringstream in(output_of(tmux() + " capture-pane -e -p -t t"));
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
    std::istringstream in(output_of(tmux() + " capture-pane -p -t t"));
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string TmuxSession::row(int r)
{
    std::vector<std::string> rows = screen();
    return r >= 0 && r < static_cast<int>(rows.size()) ? rows[r] : std::string();
}

bool TmuxSession::wait_for(const std::string& text, int r)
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

bool TmuxSession::wait_for_row(int r, const std::string& text)
{
    for (int i = 0; i < 100; ++i) {
        if (row(r) == text)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (const std::string& line : screen())
        std::fprintf(stderr, "| %s\n", line.c_str());
    return false;
}

std::string TmuxSession::pane_format(const std::string& format)
{
    std::string out = output_of(tmux() + " display-message -p -t t " + shell_quoted(format));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string TmuxSession::tmux() const { return "tmux -L " + server_ + " -f /dev/null"; }

void TmuxSession::run(const std::string& args)
{
    (void)std::system((tmux() + " " + args + " >/dev/null 2>&1").c_str());
}

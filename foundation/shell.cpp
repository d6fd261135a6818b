#include "foundation/shell.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "foundation/removed_at_end.h"
#include "foundation/startup.h"

static int saved_std_handles[3] = {-1, -1, -1};

void save_std_handles()
{
    for (int fd = 0; fd < 3; ++fd)
        saved_std_handles[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

void restore_std_handles()
{
    for (int fd = 0; fd < 3; ++fd) {
        if (saved_std_handles[fd] < 0)
            continue;
        dup2(saved_std_handles[fd], fd);
        close(saved_std_handles[fd]);
        saved_std_handles[fd] = -1;
    }
}

const char* shell_command_name()
{
    const char* comspec = std::getenv("COMSPEC");
    return comspec && *comspec ? comspec : "/bin/sh";
}

// The break signals (Ctrl-C and Ctrl-\) held while a command and then the
// return question have the terminal, and given back after. They go straight
// from one held disposition to the next, so that a break between the two
// never meets the one zj had before. No SA_RESTART, so that a caught break
// ends a read.
struct BreakSignalsHeld {
    struct sigaction old_int, old_quit;
    explicit BreakSignalsHeld(void (*handler)(int))
    {
        const struct sigaction held = disposition(handler);
        sigaction(SIGINT, &held, &old_int);
        sigaction(SIGQUIT, &held, &old_quit);
    }
    void hold(void (*handler)(int))
    {
        const struct sigaction held = disposition(handler);
        sigaction(SIGINT, &held, nullptr);
        sigaction(SIGQUIT, &held, nullptr);
    }
    void give_back()
    {
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
    }
    ~BreakSignalsHeld() { give_back(); }

private:
    static struct sigaction disposition(void (*handler)(int))
    {
        struct sigaction held = {};
        held.sa_handler = handler;
        sigemptyset(&held.sa_mask);
        return held;
    }
};

// Like system(), but through the interpreter that COMSPEC names, and with
// the exit status kept apart from a failure to start: a pipe that closes on
// exec tells a started interpreter from one that could not be run.
static int run_interpreter(const char* command, int& exit_status, BreakSignalsHeld& breaks)
{
    const char* shell = shell_command_name();
    int exec_report[2];
    const int have_report = pipe2(exec_report, O_CLOEXEC) == 0;
    pid_t pid = fork();
    if (pid == 0) {
        breaks.give_back();
        restore_open_file_limit();
        if (*command)
            execl(shell, shell, "-c", command, static_cast<char*>(nullptr));
        else
            execl(shell, shell, static_cast<char*>(nullptr));
        if (have_report) {
            const int err = errno;
            ssize_t unused = write(exec_report[1], &err, sizeof err);
            (void)unused;
        }
        _exit(127);
    }
    int started = pid > 0;
    if (have_report) {
        close(exec_report[1]);
        int err = 0;
        ssize_t got;
        while ((got = read(exec_report[0], &err, sizeof err)) < 0 && errno == EINTR) {
        }
        if (started && got > 0)
            started = 0;
        close(exec_report[0]);
    }
    int status = 0;
    int waited = pid > 0;
    while (waited && waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            waited = 0;
    }
    exit_status = started && waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return started && waited;
}

static void note_break(int) {}

static const ShellKeyboard* shell_keyboard = nullptr;

void set_shell_keyboard(const ShellKeyboard* keyboard) { shell_keyboard = keyboard; }

// Reads and drops the answer, one line from handle 0, where no keyboard of
// the host reads it. All of a long line goes, or its rest would reach the
// browser as keys. A break, caught here by note_break, answers the question
// like Enter: the program's own handlers are not in place while its screen
// is closed, and it must not end with unsaved work. The terminal echoes a
// break (or an end of input) without a new line, so one is written: later
// output then starts below the question instead of over it.
static void read_answer()
{
    char c;
    ssize_t got;
    while ((got = read(0, &c, 1)) == 1 && c != '\n') {
    }
    if (got != 1) {
        ssize_t unused = write(2, "\n", 1);
        (void)unused;
    }
}

int shell_out(const char* command, int wait, int* started)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    int con = open("/dev/tty", O_RDWR | O_CLOEXEC);
    save_std_handles();
    if (con >= 0) {
        for (int fd = 0; fd < 3; ++fd)
            dup2(con, fd);
    }
    int exit_status = -1;
    int ran = 0;
    {
        // While the command runs, Ctrl-C belongs to it, not to zj; a
        // signal that ends zj meanwhile takes zj's own file with it.
        BreakSignalsHeld breaks(SIG_IGN);
        const EndingSignalsRemoveHeldFile ending;
        ran = run_interpreter(command ? command : "", exit_status, breaks);
        if (started)
            *started = ran;
        // Whatever was typed at the command's screen and it did not read
        // goes now, before the question: the terminal's line editing has
        // changed it (Enter into a line feed), so zj could not take it as it
        // was meant. Keys typed from here on are kept as typed.
        const int held = shell_keyboard && shell_keyboard->command_ended();
        if (!held && wait && con >= 0)
            tcflush(0, TCIFLUSH);
        if (wait) {
            breaks.hold(note_break);
            static const char prompt[] = "\npress return to return to zj ... ";
            ssize_t unused = write(2, prompt, sizeof prompt - 1);
            (void)unused;
            if (!held || !shell_keyboard->read_answer())
                read_answer();
        }
    }
    restore_std_handles();
    if (con >= 0)
        close(con);
    // A command that failed is not reported as done.
    return ran && exit_status == 0;
}

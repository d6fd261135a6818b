#include "foundation/removed_at_end.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "foundation/ending_signals.h"

namespace {

constexpr std::size_t held_path_capacity = 4096;
char held_path[held_path_capacity + 1];
pid_t holder = 0;
volatile sig_atomic_t held = 0;

constexpr int taken_capacity = 128;
int taken_signals[taken_capacity];
struct sigaction saved_actions[taken_capacity];
int taken_count = 0;

void remove_and_end(int signal)
{
    remove_held_file();
    // SA_RESETHAND put the default back, and SA_NODEFER lets it act now.
    raise(signal);
}

void take_if_default(int signal)
{
    if (taken_count >= taken_capacity)
        return;
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
        return;
    struct sigaction mine {};
    mine.sa_handler = remove_and_end;
    sigemptyset(&mine.sa_mask);
    mine.sa_flags = SA_RESETHAND | SA_NODEFER;
    if (sigaction(signal, &mine, nullptr) != 0)
        return;
    taken_signals[taken_count] = signal;
    saved_actions[taken_count] = old;
    ++taken_count;
}

void remove_at_exit() { remove_held_file(); }

}  // namespace

RemovedAtEnd::RemovedAtEnd(const std::string& path)
{
    static bool exit_hook = false;
    if (!exit_hook) {
        std::atexit(remove_at_exit);
        exit_hook = true;
    }
    held = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (path.empty() || path.size() > held_path_capacity)
        return;
    std::memcpy(held_path, path.c_str(), path.size() + 1);
    holder = getpid();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    held = 1;
}

RemovedAtEnd::~RemovedAtEnd() { held = 0; }

void remove_held_file()
{
    if (!held || getpid() != holder)
        return;
    held = 0;
    unlink(held_path);
}

EndingSignalsRemoveHeldFile::EndingSignalsRemoveHeldFile()
{
    taken_count = 0;
    for_each_ending_signal(take_if_default);
}

EndingSignalsRemoveHeldFile::~EndingSignalsRemoveHeldFile()
{
    for (int i = 0; i < taken_count; ++i)
        sigaction(taken_signals[i], &saved_actions[i], nullptr);
    taken_count = 0;
}

// Threads that share out one task at a time with the thread that made
// them, for the parsing of a large symbol file and the sorts of the table.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

// The part of [0, n) that worker t of workers works on.
inline std::size_t share(std::size_t n, int workers, int t)
{
    return n * std::size_t(t) / std::size_t(workers);
}

class SymbolThreads {
public:
    // The calling thread and up to threads - 1 helpers; fewer when a thread
    // can't be started.
    explicit SymbolThreads(int threads);
    ~SymbolThreads();
    SymbolThreads(const SymbolThreads&) = delete;
    SymbolThreads& operator=(const SymbolThreads&) = delete;

    int size() const { return int(helpers.size()) + 1; }

    // Calls work(t) for every t in [0, size()), work(0) on the calling
    // thread, and returns when all of them have returned. The helpers wait
    // between tasks, so a task costs no thread starts.
    template <class Work>
    void run(const Work& work)
    {
        run_task(&work, [](const void* w, int t) { (*static_cast<const Work*>(w))(t); });
    }

private:
    using Task = void (*)(const void* work, int t);
    void run_task(const void* work, Task task);
    void serve(int t);

    std::vector<std::thread> helpers;
    std::mutex m;
    std::condition_variable go, done;
    const void* work = nullptr;
    Task task = nullptr;
    unsigned round = 0;
    int busy = 0;
    bool stop = false;
};

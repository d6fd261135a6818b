#include "sources/symbol_threads.h"

SymbolThreads::SymbolThreads(int threads)
{
    try {
        helpers.reserve(std::size_t(threads > 1 ? threads - 1 : 0));
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(&SymbolThreads::serve, this, t);
    } catch (...) {
        // Fewer threads do the work.
    }
}

SymbolThreads::~SymbolThreads()
{
    {
        std::lock_guard<std::mutex> lock(m);
        stop = true;
    }
    go.notify_all();
    for (std::thread& h : helpers)
        h.join();
}

void SymbolThreads::serve(int t)
{
    for (unsigned seen = 0;;) {
        const void* w;
        Task run;
        {
            std::unique_lock<std::mutex> lock(m);
            go.wait(lock, [&] { return stop || round != seen; });
            if (stop)
                return;
            seen = round;
            w = work;
            run = task;
        }
        run(w, t);
        std::lock_guard<std::mutex> lock(m);
        if (--busy == 0)
            done.notify_one();
    }
}

void SymbolThreads::run_task(const void* w, Task t)
{
    if (helpers.empty()) {
        t(w, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m);
        work = w;
        task = t;
        busy = int(helpers.size());
        ++round;
    }
    go.notify_all();
    t(w, 0);
    std::unique_lock<std::mutex> lock(m);
    done.wait(lock, [&] { return busy == 0; });
}

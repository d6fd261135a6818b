// The signals whose default action ends the process, for the handlers that
// must tidy up before it goes.
#pragma once

#include <csignal>

inline constexpr int ending_signals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Calls f with each of them and then each real-time signal, which ends the
// process too.
template <class F>
void for_each_ending_signal(F f)
{
    for (int signal : ending_signals)
        f(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        f(signal);
}

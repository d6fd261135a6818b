#include "tests/support/data_limit.h"

#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>

std::size_t data_bytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    for (std::size_t kb; status >> key;)
        if (key == "VmData:" && status >> kb)
            return kb * 1024;
    return 0;
}

void limit_data_growth(std::size_t extra)
{
    malloc_trim(0);
    const rlimit limit{data_bytes() + extra, RLIM_INFINITY};
    setrlimit(RLIMIT_DATA, &limit);
}

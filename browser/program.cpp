#include "browser/program.h"

#include <cstdio>

int zj_main(int, char**)
{
    std::fputs("zj: not yet built\n", stderr);
    return 1;
}

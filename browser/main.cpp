/*
 * Hands the arguments to zj_main and returns its result as exit status.
 */
#include "browser/program.h"

int main(int argc, char** argv) { return zj_main(argc, argv); }

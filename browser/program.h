// The program entry shared by both programs, and the ways start-up ends.
#pragma once

// Runs zj on its command line; 0 after a normal end. Never returns after a
// fatal error.
int zj_main(int argc, char** argv);

// Writes "zj: " and the formatted text to the error stream and ends the
// program with exit status 1.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the usage text to the error stream and ends with exit status 1.
[[noreturn]] void usage();

// The value of the option at argv[index]: the rest of that argument after
// the option letter, else the next argument (index moves to it); usage()
// when there is none.
const char* option_argument(int& index, int argc, char** argv);

// The allocator's new-handler: gives the screen back, then "out of memory".
void out_of_memory_handler();

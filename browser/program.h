// The program entry shared by both programs.
#pragma once

// Runs zj on its command line; 0 after a normal end. Never returns after a
// fatal error.
int zj_main(int argc, char** argv);

// The allocator's new-handler: gives the screen back, then "out of memory".
void out_of_memory_handler();

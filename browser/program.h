// The program entry shared by both programs.
#pragma once

int zj_main(int argc, char** argv);

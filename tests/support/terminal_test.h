// Base of the tests that run a program on the bundled sample in a real
// terminal under tmux, once per program.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

class SampleInTerminal : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!tmux_available())
            GTEST_SKIP() << "tmux is not installed";
        dir = make_scratch_dir();
    }
    // The program on the sample at address 0, run from the scratch
    // directory; its exit status is shown after it ends and the shell stays,
    // so the screen can still be read.
    std::string command()
    {
        return "cd " + shell_quoted(dir) + " && export LANG=C.UTF-8 && " + shell_quoted(program_path(GetParam())) +
               " " + shell_quoted(std::string(ZJ_SOURCE_DIR) + "/examples/sample.bin") +
               "@0; echo EXIT=$?; sleep 60";
    }
    std::string dir;
};

// Expression-valued options of both programs: values are whole expressions,
// and each option has its own fatal message when one does not evaluate.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

// Starts both programs with option values that should be refused and checks for exit status 1 and
// the exact text on standard error. One table drives the test: each row holds the arguments and
// the message wanted from each program. The data file named last does not exist, so a match also
// shows that the option error is reported alone, with no word about the file.
std::string bin(const std::string& program) { return std::string(ZJ_BIN_DIR) + "/" + program; }

struct OptionCase {
    std::vector<std::string> args;
    std::string dos_error;  // what zj_dos32 writes, empty when it goes on
    std::string os2_error;  // and ZJ_OS2
};

TEST(OptionExpressions, FatalMessagesAndWidths)
{
    // The sizes work out to 33, 65, 4 and 4. Only 33 divides the programs: zj_dos32 takes it and
    // ZJ_OS2 does not. The x * 2 row gets the size message, not the expression one, so x was
    // already set by the -S before it.
    const OptionCase cases[] = {
        {{"-A", "1+"}, "zj: bad address space size expression\n",
         "zj: bad address space size expression\n"},
        {{"-A", "4 * 4 + 1 - 1 + 0x10 + 1"}, "", "zj: bad address space size\n"},
        {{"-A", "(1 << 6) + 1"}, "zj: bad address space size\n", "zj: bad address space size\n"},
        {{"-A", "1 << 3 >> 1"}, "zj: bad address space size\n", "zj: bad address space size\n"},
        {{"-S", "x=1/0"}, "zj: bad set expression\n", "zj: bad set expression\n"},
        {{"-S", "x=2", "-A", "x * 2"}, "zj: bad address space size\n",
         "zj: bad address space size\n"},
        {{"-w", "80 80"}, "zj: bad width expression\n", "zj: bad width expression\n"},
        {{"-h", "nosuch"}, "zj: bad height expression\n", "zj: bad height expression\n"},
        {{"-c", "[n8 0]"}, "zj: bad colour scheme expression\n",
         "zj: bad colour scheme expression\n"},
    };
    for (const char* program : {"zj_dos32", "ZJ_OS2"}) {
        for (const OptionCase& c : cases) {
            const std::string& want = std::string(program) == "zj_dos32" ? c.dos_error : c.os2_error;
            // An empty message means the program accepts the value, so that pair is not run at
            // all.
            if (want.empty())
                continue;
            std::vector<std::string> argv = {bin(program)};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            argv.push_back("/nonexistent/data.bin");
            RunResult r = run_program(argv);
            // Failure labels show the first two arguments, so each row needs at least two.
            std::string shown = c.args[0] + " " + c.args[1];
            EXPECT_EQ(r.status, 1) << program << " " << shown;
            EXPECT_EQ(r.err, want) << program << " " << shown;
        }
    }
}

}  // namespace

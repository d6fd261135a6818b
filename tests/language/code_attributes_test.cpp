// The code attributes a field keeps when its declaration asks for both kinds
// of branch following.
#include <gtest/gtest.h>

#include "tests/language/ini_text.h"

namespace {

TEST(CodeAttributes, LjWinsOverGlueWithAWarning)
{
    struct Case {
        const char* declaration;
        bool lj;
        bool glue;
        bool warns;
    } cases[] = {
        {"n32 code lj glue", true, false, true},
        {"n32 code glue lj", true, false, true},
        {"n32 code glue", false, true, false},
        {"n32 code lj glue nolj", false, true, false},
    };
    for (const Case& c : cases) {
        // Each case defines d again, so the store has to be emptied first.
        reset_definition_store();
        IniTextResult r = read_ini_text(std::string("def d { ") + c.declaration + " \"f\" }");
        ASSERT_TRUE(r.ok) << c.declaration << "\n" << r.messages;
        Field* f = field_named("d", "f");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ((f->attributes & ATTR_LJ) != 0, c.lj) << c.declaration;
        EXPECT_EQ((f->attributes & ATTR_GLUE) != 0, c.glue) << c.declaration;
        EXPECT_EQ(r.messages.find("Warning: lj and glue shouldn't be used together") != std::string::npos, c.warns)
            << c.declaration << "\n" << r.messages;
    }
    // Leaves no definition behind for tests that run later in the same process.
    reset_definition_store();
}

}  // namespace

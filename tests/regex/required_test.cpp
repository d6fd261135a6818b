// The literals a pattern's matches need, one line a case: the set, and
// "whole" when the pattern is exactly their alternation.
#include <gtest/gtest.h>

#include "regex/ere.h"
#include "regex/program.h"
#include "regex/required.h"

namespace {

struct RequiredCase {
  const char* pattern;
  const char* dump;
};

const RequiredCase required_cases[] = {
    {"GNU|General|Public", "GNU|General|Public whole"},
    {"colou?r", "color|colour whole"},
    {"[Gg]nu", "Gnu|gnu whole"},
    {"(ab|cd)(e|f)", "abe|abf|cde|cdf whole"},
    {"\\<(GNU|General)\\>", "GNU|General"},  // only where the assertions hold
    {"^abc|xyz", "abc|xyz"},
    {"[A-Z][a-z]+ing", "ing"},
    {"(a|b)*c", "c"},
    {"(GNU)+ x", "GNU"},
    {"x{2,3}", "x"},
    {"e.x|t.q", "q|x"},  // the rarer letter of each branch
    {"alpha|[0-9]+x", "alpha|x"},
    {"x*", ""},
    {"a|b*", ""},  // a match may hold neither
    {".*", ""},
    {"", ""},
    {"(a|b|c|d|e|f|g|h)(a|b|c|d|e|f|g|h)", "a|b|c|d|e|f|g|h"},  // the product would be too large
};

TEST(RegexRequired, CaseTable) {
  for (const RequiredCase& c : required_cases) {
    int error;
    EreProgram* p = ere_compile(c.pattern, 0, &error);
    ASSERT_NE(p, nullptr) << c.pattern;
    EXPECT_EQ(ere_dump_required(ere_required_literals(p->tree)), c.dump) << c.pattern;
    ere_free(p);
  }
}

}  // namespace

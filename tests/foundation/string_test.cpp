/*
 * Checks the String class: representations shared between copies until one changes, assignment and
 * appending from a string's own text, cutting and padding to a width, and reading words from a
 * stream.
 */
#include "foundation/string.h"

#include <gtest/gtest.h>
#include <sstream>

TEST(String, EmptyFormsHaveEmptyText)
{
    String a, b("");
    EXPECT_STREQ(a.text(), "");
    EXPECT_STREQ(b.text(), "");
    EXPECT_EQ(a.length(), 0);
    EXPECT_EQ(b.length(), 0);
}

TEST(String, AssigningTextDetachesASharedRepresentation)
{
    String a("one");
    String b;
    b = a;
    EXPECT_TRUE(a.shares_with(b));
    b = "two";
    EXPECT_STREQ(a.text(), "one");
    EXPECT_STREQ(b.text(), "two");
    EXPECT_FALSE(a.shares_with(b));
}

TEST(String, SelfAssignmentKeepsText)
{
    String a("keep");
    String& alias = a;
    a = alias;
    EXPECT_STREQ(a.text(), "keep");
    // The source is the target's own text, so it has to be copied before the old representation is
    // released.
    a = a.text();
    EXPECT_STREQ(a.text(), "keep");
    a = a.char_at(2);  // text pointing into its own representation
    EXPECT_STREQ(a.text(), "ep");
}

TEST(String, AppendingToItselfLeavesSharersAlone)
{
    String a("ab");
    String b(a);
    // Source and target are the same object and b holds a copy, so "ab" must double once while b
    // keeps its text.
    a += a;
    EXPECT_STREQ(a.text(), "abab");
    EXPECT_STREQ(b.text(), "ab");
    a += "!";
    EXPECT_STREQ((a + b).text(), "abab!ab");
}

TEST(String, FixedWidthCutsOrPads)
{
    struct Case {
        int width;
        const char* want;
    } cases[] = {{5, "abc  "}, {3, "abc"}, {2, "ab"}, {0, ""}};
    for (auto& c : cases)
        EXPECT_STREQ(String("abc").fixed_width(c.width).text(), c.want) << c.width;
}

TEST(String, StreamInputReadsWordsAndCutsLongOnes)
{
    std::istringstream in("  first " + std::string(300, 'x') + " last");
    String w;
    in >> w;
    EXPECT_STREQ(w.text(), "first");
    in >> w;
    // The word has 300 characters; the 45 beyond the limit are dropped, since the next read gives
    // "last".
    EXPECT_EQ(w.length(), 255);
    in >> w;
    EXPECT_STREQ(w.text(), "last");
    std::ostringstream out;
    out << w;
    EXPECT_EQ(out.str(), "last");
}

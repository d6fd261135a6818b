/*
 * Feeds directory lists to for_each_dir() and records which entries reach the callback. The
 * callback steers the walk: false asks for the next entry, true ends it and becomes the result.
 */
#include "foundation/dir_list.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The entries as one text, each closed by '|'.
std::string entries(const char* list)
{
    // The closing bar makes an empty entry visible, as a bar with nothing before it.
    std::string seen;
    for_each_dir(list, [&](std::string_view dir) {
        seen.append(dir);
        seen += '|';
        return false;
    });
    return seen;
}

TEST(DirList, PartsEntriesAtEitherSeparator)
{
    struct Case {
        const char* list;
        const char* entries;
    } cases[] = {
        {"/usr/lib", "/usr/lib|"},
        {"a;b;c", "a|b|c|"},
        {"a:b:c", "a|b|c|"},
        {"../d1;../d2", "../d1|../d2|"},
        {"inc;lib:/opt/x y;z", "inc|lib|/opt/x y|z|"},
        {"a/;b//", "a/|b//|"},
        // Empty entries, wherever they stand, name nothing.
        {"inc;;lib", "inc|lib|"},
        {";:a:;", "a|"},
        {"::;;", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entries(c.list), c.entries) << (c.list ? c.list : "(null)");
}

TEST(DirList, StopsAtTheFirstEntryTaken)
{
    std::string seen;
    EXPECT_TRUE(for_each_dir("a;b:c", [&](std::string_view dir) {
        seen.append(dir);
        return dir == "b";
    }));
    // The entry "c" is not visited once "b" is taken.
    EXPECT_EQ(seen, "ab");
    EXPECT_FALSE(for_each_dir("a;b", [](std::string_view) { return false; }));
    // The callback would take anything, so false shows that it was not called.
    EXPECT_FALSE(for_each_dir(nullptr, [](std::string_view) { return true; }));
}

}  // namespace

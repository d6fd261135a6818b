/*
 * Feeds small sources through the $ directives and the line splitting, and checks both what gets
 * through and what is reported. Most tests use lex_text, which returns the tokens and the
 * messages; read_lines drives a SourceReader directly to show the lines and their numbers before
 * they are lexed. Conditions and defined names live in a PreprocState that the reader is given by
 * pointer, so it is declared before the reader and outlives it.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "language/source_reader.h"
#include "lex_support.h"

namespace {

struct PreprocCase {
    const char* text;
    const char* tokens;    // what reaches the lexer
    const char* messages;
};

TEST(PreprocessorTest, DirectiveTable)
{
    // $ifdef holds when all its names are defined and $ifndef when none is, so both hold without
    // names. With A alone defined "$ifdef A B" fails, and with B alone defined "$ifndef A B" fails
    // too. One $undef cancels two $defines of the same name. In a false region an unknown
    // directive is still reported, but $error is silent.
    const PreprocCase cases[] = {
        {"$define A B\n$ifdef A B\nyes\n$endif\nafter", "yes after", ""},
        {"$define A\n$ifdef A B\nno\n$endif\nafter", "after", ""},
        {"$ifdef\nyes\n$endif", "yes", ""},
        {"$ifndef\nyes\n$endif", "yes", ""},
        {"$ifndef A B\nyes\n$endif", "yes", ""},
        {"$define B\n$ifndef A B\nno\n$else\nyes\n$endif", "yes", ""},
        // A second $else leaves the state the first one set.
        {"$ifdef X\na\n$else\nb\n$else\nc\n$endif\nd", "b c d",
         "t.ini(5) $else already encountered\n"},
        {"$define X\n$ifdef X\na\n$else\nb\n$else\nc\n$endif\nd", "a d",
         "t.ini(6) $else already encountered\n"},
        // Nested conditions inside a false region pair up but never hold.
        {"$ifdef X\n$ifdef Y\na\n$else\nb\n$endif\nc\n$endif\nd", "d", ""},
        {"$ifdef X\n$ifndef Y\na\n$endif\n$else\nb\n$endif", "b", ""},
        {"$ifdef X\n$define Y\n$endif\n$ifdef Y\na\n$endif", "", ""},
        {"$define Y\n$ifdef X\n$undef Y\n$endif\n$ifdef Y\na\n$endif", "a", ""},
        {"$ifdef X\n$bogus\n$endif", "", "t.ini(2) unrecognised $ directive $bogus\n"},
        {"$define A\n$define A\n$undef A\n$ifdef A\na\n$endif", "", ""},
        {"$undef Never\nx", "x", ""},
        {"$error   \nx", "x", "t.ini(1) \n"},
        {"$error  hello  world \n", "", "t.ini(1) hello  world \n"},
        {"$ifdef X\n$error hidden\n$endif", "", ""},
        {"$endif\nx", "x", "t.ini(1) $endif unexpected\n"},
        {"$else", "", "t.ini(1) $else unexpected\n"},
        {"  \t$define A\n$ifdef A\na\n$endif", "a", ""},
        {"$ define A\n$ifdef A\na\n$endif", "a", ""},
        {"$DEFINE A", "", "t.ini(1) unrecognised $ directive $DEFINE\n"},
        {"$ifdefA\n", "", "t.ini(1) unrecognised $ directive $ifdefA\n"},
        {"$\na", "a", ""},
        {"$endif extra words\n$ifdef A\n$endif also", "", "t.ini(1) $endif unexpected\n"},
        // Lines reach the lexer before it sees comments or literals.
        {"/*\n$define C\n*/\n$ifdef C\nc\n$endif", "c", ""},
        {"\"ab\n$define D\ncd\"", "\"ab\ncd\"", ""},
        {"$ifdef X\n/*\n$endif\nvisible", "visible", ""},
        // Conditions left open at the end are not reported.
        {"$ifdef X\nhidden", "", ""},
    };
    for (const PreprocCase& c : cases) {
        // The rows depend on starting without symbols: the first defines A and B, and the second
        // expects B to be undefined.
        LexResult r = lex_text(c.text);
        EXPECT_EQ(r.tokens, c.tokens) << "text: " << c.text;
        EXPECT_EQ(r.messages, c.messages) << "text: " << c.text;
    }
}

TEST(PreprocessorTest, UnnamedSourceMessagesEndInTwoBlanks)
{
    // Without a name there is no line number either, and the two messages run on in one line.
    LexResult r = lex_text("$endif\n$bad\n", "");
    EXPECT_EQ(r.messages, "$endif unexpected  unrecognised $ directive $bad  ");
}

// The lines a reader hands to the lexer, each with its line number.
std::vector<std::pair<int, std::string>> read_lines(const std::string& text)
{
    std::istringstream in(text);
    std::ostringstream err;
    PreprocState state;
    SourceReader reader(in, err, &state, "t.ini");
    std::vector<std::pair<int, std::string>> lines;
    // The number and the text belong to the line just read, so both are taken before the next
    // call.
    while (reader.read_line())
        lines.emplace_back(reader.line_number(), reader.current_line());
    return lines;
}

TEST(PreprocessorTest, LongLinesAreSplitEvery500Characters)
{
    using Lines = std::vector<std::pair<int, std::string>>;
    std::string a(500, 'a'), b(500, 'b'), c(200, 'c');
    EXPECT_EQ(read_lines(a + b + c + "\nz"),
              (Lines{{1, a + "\n"}, {2, b + "\n"}, {3, c + "\n"}, {4, "z\n"}}));
    EXPECT_EQ(read_lines(a + "\nz\n"), (Lines{{1, a + "\n"}, {2, "\n"}, {3, "z\n"}}));
    EXPECT_EQ(read_lines(a + "x\n"), (Lines{{1, a + "\n"}, {2, "x\n"}}));
    EXPECT_EQ(read_lines(std::string(499, 'y') + "\n"), (Lines{{1, std::string(499, 'y') + "\n"}}));
    EXPECT_EQ(read_lines("\n\nq"), (Lines{{1, "\n"}, {2, "\n"}, {3, "q\n"}}));
    EXPECT_EQ(read_lines(""), Lines{});
}

TEST(PreprocessorTest, LinesOf500And501Characters)
{
    // 500 characters are one line, and the newline after them an empty one;
    // the 501st character begins a line of its own, so "qr" splits.
    std::string line500 = "x" + std::string(498, ' ') + "y";
    std::string line501 = "p" + std::string(498, ' ') + "qr";
    LexResult r = lex_text(line500 + "\n" + line501 + "\n#");
    EXPECT_EQ(r.tokens, "x y p q r BAD");
    EXPECT_EQ(r.messages, "t.ini(5:1) Invalid symbol\n");
}

TEST(PreprocessorTest, SkippedLinesStillCount)
{
    LexResult r = lex_text("$ifdef X\nhidden\n$endif\n#");
    EXPECT_EQ(r.messages, "t.ini(4:1) Invalid symbol\n");
}

TEST(PreprocessorTest, StateLists)
{
    PreprocState s;
    EXPECT_TRUE(s.active());
    EXPECT_FALSE(s.in_condition());
    // add_define keeps duplicates and remove_define takes away one of them, so A survives the
    // first removal and not the second.
    s.add_define("A");
    s.add_define("A");
    s.remove_define("A");
    EXPECT_TRUE(s.is_defined("A"));
    s.remove_define("A");
    EXPECT_FALSE(s.is_defined("A"));
    s.define("a");
    EXPECT_FALSE(s.is_defined("A"));

    // The false condition lies on top of a true one. toggle() changes the top one alone, so after
    // the pop the outer condition has still seen no $else.
    s.push_condition(true);
    s.push_condition(false);
    EXPECT_FALSE(s.active());
    EXPECT_FALSE(s.else_seen());
    s.toggle();
    EXPECT_TRUE(s.active());
    EXPECT_TRUE(s.else_seen());
    s.pop_condition();
    EXPECT_FALSE(s.else_seen());
    s.pop_condition();
    EXPECT_FALSE(s.in_condition());
}

TEST(PreprocessorTest, Words)
{
    std::string w;
    // next_word skips leading blanks, stores the word and returns the place after it, which can be
    // passed in again. It returns null once just blanks are left, as after "cd".
    const char* rest = next_word("  ab\tcd \n", w);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(w, "ab");
    rest = next_word(rest, w);
    EXPECT_EQ(w, "cd");
    EXPECT_EQ(next_word(rest, w), nullptr);
    EXPECT_STREQ(skip_blanks(" \t\v\f\r\nx"), "x");
}

} // namespace

TEST(PreprocessorTest, AReadErrorEndsTheSourceInsteadOfEscaping)
{
    // Reading a directory fails inside the file buffer.
    std::ifstream dir(ZJ_SOURCE_DIR "/examples");
    std::ostringstream err;
    PreprocState state;
    SourceReader reader(dir, err, &state, "dir");
    // The failure looks like an ordinary end of the source to the caller; bad() on the stream is
    // what still tells them apart.
    EXPECT_FALSE(reader.read_line());
    EXPECT_TRUE(dir.bad());
}

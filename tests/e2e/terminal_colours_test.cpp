// Both programs under terminals of several kinds in tmux: with colours or
// without, every colour scheme keeps the current line apart from the other
// lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace {

// What the terminal draws a cell with, as set by SGR sequences.
struct Rendition {
    // The defaults are the state after a reset, code 0. An empty colour means the terminal's own
    // default, which codes 39 and 49 bring back.
    bool bold = false, underline = false, blink = false, reverse = false;
    std::string foreground, background;
    bool operator==(const Rendition&) const = default;
};

// Used in failure messages only; a default colour shows as nothing after "fg=" or "bg=".
std::string describe(const Rendition& r)
{
    return std::string(r.bold ? "bold " : "") + (r.underline ? "underline " : "") + (r.blink ? "blink " : "") +
           (r.reverse ? "reverse " : "") + "fg=" + r.foreground + " bg=" + r.background;
}

// Applies the codes in order on top of what r already holds, so attributes add up until they are
// switched off. From a plain state, 1, 38, 5, 208 gives bold with foreground "208". Codes not
// listed here change nothing.
void set_rendition(Rendition& r, const std::vector<int>& codes)
{
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int c = codes[i];
        if (c == 0)
            r = Rendition{};
        else if (c == 1)
            r.bold = true;
        else if (c == 4)
            r.underline = true;
        else if (c == 5)
            r.blink = true;
        else if (c == 7)
            r.reverse = true;
        else if (c == 22)
            r.bold = false;
        else if (c == 24)
            r.underline = false;
        else if (c == 25)
            r.blink = false;
        else if (c == 27)
            r.reverse = false;
        else if ((c == 38 || c == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
            (c == 38 ? r.foreground : r.background) = std::to_string(codes[i + 2]);
            // Steps over the 5 and the colour index. Read as codes of their own, the 5 would
            // switch on blink, and an index of 1 would switch on bold.
            i += 2;
        } else if ((c >= 30 && c <= 37) || (c >= 90 && c <= 97))
            r.foreground = std::to_string(c);
        else if (c == 39)
            r.foreground.clear();
        else if ((c >= 40 && c <= 47) || (c >= 100 && c <= 107))
            r.background = std::to_string(c);
        else if (c == 49)
            r.background.clear();
    }
}

// The rendition of the first character of each row of a capture with
// escape sequences; a rendition carries on from row to row.
std::vector<Rendition> row_renditions(const std::vector<std::string>& lines)
{
    // r lives outside the loop over the lines, which is what carries the state into the next row.
    // If a row is ESC[7m, A, ESC[0m, B, its entry is reverse, while the row after it starts plain.
    std::vector<Rendition> rows;
    Rendition r;
    for (const std::string& line : lines) {
        bool first = true;
        Rendition at_first = r;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                std::size_t end = line.find('m', i);
                // A sequence without its closing m gives up the rest of the line; what was found
                // up to there still counts.
                if (end == std::string::npos)
                    break;
                std::vector<int> codes;
                int value = 0;
                // Runs up to and including the m, so that the last number is stored too: "1;31m"
                // gives 1 and 31. A missing number counts as 0, so a bare ESC[m is a reset.
                // Anything else in between is taken for a digit.
                for (std::size_t k = i + 2; k <= end; ++k) {
                    if (line[k] == ';' || line[k] == 'm') {
                        codes.push_back(value);
                        value = 0;
                    } else {
                        value = value * 10 + (line[k] - '0');
                    }
                }
                set_rendition(r, codes);
                // The loop's own increment then moves past the m, so no part of the sequence is
                // taken for the row's first character.
                i = end;
            } else if (first) {
                at_first = r;
                first = false;
            }
        }
        // A row without characters takes the state in force at its end.
        rows.push_back(first ? r : at_first);
    }
    return rows;
}

TEST(TerminalColours, EverySchemeKeepsTheCurrentLineApart)
{
    if (!tmux_available())
        GTEST_SKIP() << "tmux is not installed";
    const std::string sample = shell_quoted(std::string(ZJ_SOURCE_DIR) + "/examples/sample.bin") + "@0";
    // Two programs, four terminals and four schemes make 32 sessions, one after the other. A vt100
    // has no colours, so there the lines can differ only in attributes such as bold or reverse.
    for (const char* program : {"zj_dos32", "ZJ_OS2"})
        for (const char* term : {"vt100", "vt220", "xterm-mono", "xterm-256color"})
            for (int scheme = 0; scheme < 4; ++scheme) {
                const std::string what = std::string(program) + " TERM=" + term + " -c " + std::to_string(scheme);
                // TERM is set inside the session, as tmux gives its panes a value of its own. The
                // sleep keeps the pane open if the program ends early, so its last output can
                // still be read.
                TmuxSession tmux("kinds", 80, 12,
                                 "export LANG=C.UTF-8 TERM=" + std::string(term) + " && " +
                                     shell_quoted(program_path(program)) + " -c " + std::to_string(scheme) + " " +
                                     sample + "; sleep 60");
                // Both texts must be on the screen before the capture, or it could catch a
                // half-drawn panel.
                ASSERT_TRUE(tmux.wait_for("members of main", 0)) << what;
                ASSERT_TRUE(tmux.wait_for("version", 4)) << what;
                // The current line is the first of the panel, on row 3.
                const std::vector<Rendition> rows = row_renditions(tmux.coloured_screen());
                // Rows up to index 5 are read below, and a shorter capture would be read past its
                // end.
                ASSERT_GE(rows.size(), 6u) << what;
                EXPECT_NE(rows[3], rows[4]) << what << ": " << describe(rows[3]);
                // Two ordinary lines must look alike, or the difference between rows 3 and 4 would
                // say nothing about the current line.
                EXPECT_EQ(rows[4], rows[5]) << what << ": " << describe(rows[4]);
                // Title and lines differ too, so the panel shows where it starts.
                EXPECT_NE(rows[0], rows[4]) << what << ": " << describe(rows[0]);
            }
}

}  // namespace

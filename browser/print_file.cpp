/*
 * Writes a panel as plain text, a header block and then one row per line, to whatever stream the
 * caller supplies. print_panel_to_file puts both into the print file and turns the outcome into a
 * message. The file name is a global buffer that stays in force until set_print_file_name replaces
 * it.
 */
#include "browser/print_file.h"

#include <cstring>
#include <fstream>
#include <ostream>
#include <string>

#include "browser/panel.h"
#include "foundation/console.h"
#include "foundation/polling.h"

char print_file_name[print_file_name_size] = "zj.log";

namespace {

// "=== " title " " and '=' up to this length.
constexpr int header_line_length = 499;
// The 5 are "=== " and the blank after the title. A title of 494 characters thus fills the line
// exactly, and the count of '=' in print_header cannot drop below zero.
constexpr int header_title_limit = header_line_length - 5;

}  // namespace

void set_print_file_name(const char* name)
{
    std::strncpy(print_file_name, name, print_file_name_size - 1);
    // strncpy leaves no NUL when the name fills the buffer.
    print_file_name[print_file_name_size - 1] = '\0';
}

void Panel::print_header(std::ostream& out) const
{
    std::string line = "=== ";
    String t = full_title();
    int n = t.length();
    if (n > header_title_limit)
        n = header_title_limit;
    line.append(t.text(), n);
    line += ' ';
    // A title of 10 characters makes 15 so far, so 484 '=' follow.
    line.append(header_line_length - line.size(), '=');
    out << '\n' << line << '\n' << '\n';
}

void Panel::print_lines(std::ostream& out) const
{
    std::string buf;
    for (Line* line = lines.first(); line; line = static_cast<Line*>(line->next)) {
        loop_hook();
        String t = line->text_within(line_text_limit);
        const char* p = t.text();
        buf.clear();
        for (int i = 0; i < line_text_limit && p[i]; ++i) {
            unsigned char c = static_cast<unsigned char>(p[i]);
            // One byte always gives one byte, so columns stay aligned: a tab or a byte above 126
            // becomes a dot.
            buf += (c >= 32 && c <= 126) ? static_cast<char>(c) : '.';
        }
        buf += '\n';
        out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
    }
}

const char* print_panel_to_file(const Panel& panel, bool append)
{
    std::ofstream out(console_text_to_system(print_file_name), append ? std::ios::out | std::ios::app
                                              : std::ios::out | std::ios::trunc);
    if (!out.is_open())
        return append ? "can't open file" : "can't create file";
    panel.print_header(out);
    panel.print_lines(out);
    // A full device shows only when the buffered rest is written out.
    out.close();
    // Stream errors stick, so this one test also covers writes that failed in the header or the
    // lines.
    if (out.fail())
        return "can't write to file";
    return append ? "appended ok" : "wrote ok";
}

#include "browser/print_file.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "browser/byte_range_commands.h"
#include "browser/panel.h"
#include "foundation/console.h"
#include "foundation/file_access.h"
#include "foundation/polling.h"

char print_file_name[print_file_name_size] = "zj.log";

namespace {

// "=== " title " " and '=' up to this length.
constexpr int header_line_length = 499;
// The 5 are "=== " and the blank after the title. A title of 494 characters thus fills the line
// exactly, and the count of '=' in print_header cannot drop below zero.
constexpr int header_title_limit = header_line_length - 5;

// The print file's stream: buffered writes into its descriptor that keep
// the reason of the first one that failed.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd_) : fd(fd_) { setp(buffer, buffer + sizeof buffer); }
    // Writes out the rest and closes; 0, or the reason some of it was lost.
    int finish()
    {
        write_out();
        if (close(fd) != 0 && error == 0)
            error = errno;
        return error;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!write_out())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return write_out() ? 0 : -1; }

private:
    bool write_out()
    {
        if (error == 0)
            error = write_all(fd, pbase(), std::size_t(pptr() - pbase()));
        setp(buffer, buffer + sizeof buffer);
        return error == 0;
    }
    int fd;
    int error = 0;
    char buffer[8192];
};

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

std::string print_panel_to_file(const Panel& panel, bool append)
{
    const std::string path = console_text_to_system(print_file_name);
    const int flags = O_WRONLY | (append ? O_APPEND : 0);
    // Made here, or there before: a failed print removes only a file it made.
    struct stat st;
    int fd = open_without_waiting(path.c_str(), flags | O_CREAT | O_EXCL, 0666, &st);
    const bool made = fd >= 0;
    if (!made && errno == EEXIST)
        fd = open_without_waiting(path.c_str(), flags | O_CREAT, 0666, &st);
    const char* open_failure = append ? "can't open file" : "can't create file";
    if (fd < 0)
        return open_failure;
    // Opened before emptying, so that the test of the file opened, whatever
    // name led to it, comes before anything of it is lost.
    if (held_by_file_section(st)) {
        close(fd);
        return "can't print to " + std::string(print_file_name) + ": an open file section holds it";
    }
    if (!append && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
        close(fd);
        return open_failure;
    }
    int error = 0;
    {
        const FileSizeSignalIgnored quiet;
        DescriptorBuffer buffer(fd);
        std::ostream out(&buffer);
        panel.print_header(out);
        panel.print_lines(out);
        // A full device shows only when the buffered rest is written out.
        error = buffer.finish();
    }
    if (error) {
        struct stat now;
        if (made && stat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            unlink(path.c_str());
        return std::string("can't write to file: ") + std::strerror(error);
    }
    return append ? "appended ok" : "wrote ok";
}

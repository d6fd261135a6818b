/*
 * Turns the start-up choices into usable objects: it parses the initialisation file, then looks up
 * the variable, definitions and fields by name. The parse has to come first, because the lookups
 * find only what has been defined by then. Parser messages are held back and reach the caller's
 * error stream only when the parse fails.
 */
#include "browser/startup_sessions.h"

#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include <sys/stat.h>

#include "language/definition_store.h"
#include "language/parser.h"
#include "sources/symbol_table.h"

namespace {

// The 32-bit program gathers the messages in a fixed buffer and drops what
// does not fit; the 64-bit one lets the text grow.
inline constexpr std::size_t narrow_message_capacity = 100000;

// No put area is ever set, so all output arrives through the two overrides below. Both report
// success even for text they drop; otherwise the stream would turn bad once the buffer was full.
class BoundedTextBuf : public std::streambuf {
public:
    explicit BoundedTextBuf(std::size_t capacity_) : capacity(capacity_) {}
    const std::string& text() const { return held; }

protected:
    int_type overflow(int_type c) override
    {
        // An eof argument carries no character, so nothing is stored; not_eof then turns it into a
        // value that does not signal failure.
        if (c != traits_type::eof() && held.size() < capacity)
            held += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        // The held text never exceeds the capacity, so this cannot wrap. With 99,990 characters
        // held, a write of 25 keeps 10 and still returns 25.
        std::size_t room = capacity - held.size();
        held.append(s, std::size_t(n) < room ? std::size_t(n) : room);
        return n;
    }

private:
    std::size_t capacity;
    std::string held;
};

}  // namespace

IniReadResult read_ini_file(const char* path, const char* const* include_dirs,
                            int include_dir_count, const char* const* defines,
                            int define_count, std::ostream& err)
{
    // A directory opens as a stream, but its first read throws.
    struct stat st;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return IniReadResult::cannot_open;
    std::ifstream in(path);
    if (!in.good())
        return IniReadResult::cannot_open;
    BoundedTextBuf bounded(narrow_message_capacity);
    std::ostringstream growing;
    std::ostream bounded_stream(&bounded);
    std::ostream& messages = wide_numbers ? static_cast<std::ostream&>(growing) : bounded_stream;
    bool ok;
    {
        // The parser lives in its own block, so it is gone before the messages are read. Include
        // directories and symbols are added before advance so that they are in place when parsing
        // starts.
        Parser parser(path, in, messages);
        for (int i = 0; i < include_dir_count; ++i)
            parser.add_include_dir(include_dirs[i]);
        for (int i = 0; i < define_count; ++i)
            parser.define_symbol(defines[i]);
        parser.advance();
        ok = parser.parse_statements();
    }
    // Messages from a successful parse are discarded.
    if (ok)
        return IniReadResult::ok;
    messages.flush();
    err << (wide_numbers ? growing.str() : bounded.text());
    err.flush();
    return IniReadResult::failed;
}

void set_symbol_offset_limit()
{
    // Without such a variable the symbol table keeps the limit it has.
    if (Var* v = find_var("disp_limit"))
        symbol_table.set_max_offset(v->value);
}

bool resolve_session_definition(const char* defn_name, const char* field_name, Defn** defn,
                                Field** field, std::string* message)
{
    *defn = find_defn(defn_name);
    if (*defn == nullptr) {
        *message = std::string("can't find starting definition: ") + defn_name;
        return false;
    }
    *field = nullptr;
    // A null field name is valid and leaves the field null; only a name that is given but not
    // found counts as an error.
    if (field_name != nullptr) {
        *field = find_field(*defn, field_name);
        if (*field == nullptr) {
            *message = std::string("can't find field ") + field_name + " in defn " + defn_name;
            return false;
        }
    }
    return true;
}

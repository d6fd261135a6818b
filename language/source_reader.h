// One source of the definitions language read line by line, with the "$"
// preprocessor applied before a line reaches the lexer.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>

// Defined names and open conditions. One belongs to each lexer and is shared
// by all of its sources, so both carry across include boundaries.
class PreprocState {
public:
    PreprocState() = default;
    PreprocState(const PreprocState&) = delete;
    PreprocState& operator=(const PreprocState&) = delete;
    ~PreprocState();

    void add_define(const char* name);
    void remove_define(const char* name);
    bool is_defined(const char* name) const;
    // Removes first so that a name is listed once.
    void define(const char* name);

    void push_condition(bool value);
    void pop_condition();
    // Every open condition holds (also with none open).
    bool active() const;
    bool in_condition() const { return conditions != nullptr; }
    bool else_seen() const;
    void toggle();

    void clear();

private:
    struct ConditionNode {
        bool value;
        bool else_taken;
        ConditionNode* next;
    };

    // Each defined name with how often it was added; only whether a name is
    // there shows, so a table looks it up in constant time.
    std::unordered_map<std::string, int> names;
    ConditionNode* conditions = nullptr;  // top first
    int false_conditions = 0;             // keeps active() constant-time
};

class SourceReader {
public:
    static constexpr int max_line_length = 500;

    // An empty or missing name makes the source unnamed: its messages carry
    // no position. The stream is not owned unless handed over.
    SourceReader(std::istream& in, std::ostream& err, PreprocState* preproc, const char* name);
    SourceReader(std::unique_ptr<std::istream> owned_in, std::ostream& err,
                 PreprocState* preproc, const char* name);
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;
    ~SourceReader();

    bool read_raw_line();
    // The next line that reaches the lexer, after the directives ran.
    bool read_line();
    // The first character of the next line, or -1 at the end of the source.
    int refill();

    // The next character of the current line, refilling at its end; -1 at
    // the end of the source. A NUL ends the line it is in.
    int get()
    {
        if (read_position < line_length)
            return static_cast<unsigned char>(line[read_position++]);
        return refill();
    }
    void unget()
    {
        if (read_position > 0)
            --read_position;
    }

    void report(const char* text);

    bool is_named() const { return !name.empty(); }
    const char* source_name() const { return name.c_str(); }
    int line_number() const { return line_no; }
    int column() const { return read_position; }
    // The current line with its newline.
    const char* current_line() const { return line; }

private:
    void run_directive(const char* after_dollar, bool was_active);

    std::string name;
    std::istream* in;
    std::unique_ptr<std::istream> owned_in;
    int line_no = 0;
    char line[max_line_length + 4];
    int line_length = 0;  // characters of line up to its newline or first NUL
    int read_position = 0;
    std::ostream* err;
    PreprocState* preproc;
    bool at_end = false;
};

// Blanks are space, tab, newline, vertical tab, form feed and carriage return.
inline bool is_blank_char(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
const char* skip_blanks(const char* text);
// Copies the next word into out and returns the position after it, or
// nullptr when only blanks remain.
const char* next_word(const char* text, std::string& out);

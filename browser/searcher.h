// One search pattern typed at a prompt, plain text or an extended regular
// expression, with its case sensitivity; every line search of the browser
// goes through one.
#pragma once

struct EreProgram;

// Longest pattern the prompt accepts.
inline constexpr int search_pattern_limit = 100;

class Searcher {
public:
    constexpr Searcher() = default;
    ~Searcher();
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    int is_set() const { return set_flag; }
    // Back to the unset state; the pattern text stays but is no longer used.
    void clear();

    // Asks for a new pattern on the message line. 1 when one was accepted;
    // 0 on Esc ("aborted") or a bad expression ("bad ERE: ..."), and the
    // previous pattern stays in force.
    int prompt(const char* message, int ere, int case_sensitive);
    // What prompt does with the answer: 1, or 0 with *error pointing to the
    // engine's message and nothing changed.
    int accept(const char* answer, int ere, int case_sensitive, const char** error);

    const char* pattern() const { return pattern_text; }
    int is_ere() const { return program != nullptr; }
    int case_sensitive() const { return case_flag; }

    // Only meaningful while is_set: callers test it first.
    int matches(const char* text) const;
    // The first match: start offset and one past its end.
    int match_extent(const char* text, int* start, int* end) const;

private:
    void release_program();
    // The text itself, or a lower-cased copy of it for a case-insensitive
    // pattern.
    const char* subject(const char* text) const;

    int set_flag = 0;
    int case_flag = 0;
    EreProgram* program = nullptr;  // owned
    char pattern_text[search_pattern_limit + 4] = {};
};

// A to Z become a to z; every other byte stays.
void lower_case_in_place(char* text);

// Patterns kept from one command to the next: find and find-next, the
// include and exclude filters, the sort key.
extern Searcher find_searcher;
extern Searcher filter_searcher;
extern Searcher sort_searcher;

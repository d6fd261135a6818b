#include "browser/searcher.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "browser/message_line.h"
#include "foundation/polling.h"
#include "regex/ere.h"

// Constant-initialised, so they are ready before any other static
// initialiser could use them, and destroyed at exit in reverse order.
Searcher find_searcher;
Searcher filter_searcher;
Searcher sort_searcher;

namespace {

// A break stops a long search inside one line; the line answers no match and
// the loop over the lines sees the break next.
[[maybe_unused]] const bool search_polls_break = (ere_set_poll(break_within_step), true);

}  // namespace

void lower_case_in_place(char* text)
{
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z')
            *text = static_cast<char>(*text - 'A' + 'a');
}

namespace {

void lower_copy(char* __restrict out, const char* __restrict in, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        out[i] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 'a' - 'A' : 0));
    }
}

char folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether a lower-case pattern occurs in the text read with A to Z as a to
// z: the same answer as searching a lowered copy, without making one.
bool contains_folded(const char* text, const char* pattern)
{
    if (!*pattern)
        return true;
    const char first = pattern[0];
    const char upper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
    const char both[] = {first, upper, '\0'};
    for (const char* p = text;; ++p) {
        p = first == upper ? std::strchr(p, first) : std::strpbrk(p, both);
        if (!p)
            return false;
        std::size_t i = 1;
        while (pattern[i] && folded(p[i]) == pattern[i])
            ++i;
        if (!pattern[i])
            return true;
    }
}

}  // namespace

Searcher::~Searcher() { release_program(); }

void Searcher::release_program()
{
    if (program)
        ere_free(program);
    program = nullptr;
}

void Searcher::clear()
{
    release_program();
    set_flag = 0;
}

int Searcher::accept(const char* answer, int ere, int case_sensitive, const char** error)
{
    char text[sizeof pattern_text] = {};
    std::snprintf(text, search_pattern_limit + 1, "%s", answer);
    if (ere) {
        int code = 0;
        EreProgram* compiled = ere_compile(text, case_sensitive ? 0 : ere_ignore_case, &code);
        if (!compiled) {
            *error = ere_error_text(code);
            if (!*error)
                *error = "";
            return 0;
        }
        release_program();
        program = compiled;
    } else {
        if (!case_sensitive)
            lower_case_in_place(text);
        release_program();
    }
    std::memcpy(pattern_text, text, sizeof text);
    set_flag = 1;
    case_flag = case_sensitive ? 1 : 0;
    return 1;
}

int Searcher::prompt(const char* message, int ere, int case_sensitive)
{
    char question[search_pattern_limit + 4];
    std::snprintf(question, sizeof question, "%s%s%s: ", message, ere ? " ERE" : "", case_sensitive ? "" : " I");
    char answer[search_pattern_limit + 4];
    if (!prompt_line(question, answer, search_pattern_limit)) {
        show_message("aborted");
        return 0;
    }
    const char* error = nullptr;
    if (!accept(answer, ere, case_sensitive, &error)) {
        char shown[search_pattern_limit + 100];
        std::snprintf(shown, sizeof shown, "bad ERE: %s", error);
        show_message(shown);
        return 0;
    }
    return 1;
}

const char* Searcher::subject(const char* text) const
{
    if (case_flag)
        return text;
    // The whole text is lowered, however long: a long field line is
    // searched to its end whatever the case sensitivity.
    static std::string work;
    const std::size_t n = std::strlen(text);
    if (work.size() < n)
        work.resize(n);
    // Copying and lowering in one branch-free pass keeps this cheap enough
    // for a search over every line of a long panel.
    lower_copy(work.data(), text, n);
    char* out = work.data();
    out[n] = '\0';
    return out;
}

int Searcher::matches(const char* text) const
{
    // A line test needs only yes or no; the engine folds case as it reads
    // instead of searching a lowered copy.
    if (program)
        return ere_contains(program, case_flag ? 0 : ere_fold_case, text, 0);
    if (!case_flag)
        return contains_folded(text, pattern_text);
    return std::strstr(text, pattern_text) != nullptr;
}

int Searcher::match_extent(const char* text, int* start, int* end) const
{
    const char* t = subject(text);
    if (program) {
        int s = 0, length = 0;
        if (!ere_search(program, 0, t, 0, &s, &length, nullptr))
            return 0;
        *start = s;
        *end = s + length;
        return 1;
    }
    const char* at = std::strstr(t, pattern_text);
    if (!at)
        return 0;
    *start = static_cast<int>(at - t);
    *end = *start + static_cast<int>(std::strlen(pattern_text));
    return 1;
}

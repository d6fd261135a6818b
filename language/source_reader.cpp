/*
 * Feeds a lexer characters from a stream, one buffered line at a time. get() falls through to
 * refill(), which asks read_line() for text, and that loops over read_raw_line() until a line is
 * neither a directive nor inside a false condition. Lines whose first non-blank character is '$'
 * go to run_directive(), which changes the PreprocState or reports a mistake. Names there are
 * counted and conditions form a linked stack, with a running count of the false ones deciding
 * whether text passes.
 */
#include "language/source_reader.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <string>

PreprocState::~PreprocState() { clear(); }

void PreprocState::clear()
{
    names.clear();
    while (conditions)
        pop_condition();
}

void PreprocState::add_define(const char* name) { ++names[name]; }

void PreprocState::remove_define(const char* name)
{
    auto it = names.find(name);
    // The name goes only when its last add is undone: after two add_define() calls, one removal
    // leaves it defined. An unknown name is ignored.
    if (it != names.end() && --it->second == 0)
        names.erase(it);
}

bool PreprocState::is_defined(const char* name) const { return names.count(name) != 0; }

void PreprocState::define(const char* name)
{
    remove_define(name);
    add_define(name);
}

void PreprocState::push_condition(bool value)
{
    conditions = new ConditionNode{value, false, conditions};
    if (!value)
        ++false_conditions;
}

void PreprocState::pop_condition()
{
    if (!conditions)
        return;
    ConditionNode* c = conditions;
    conditions = c->next;
    // toggle() may have flipped value since the push, so the count is corrected by what the node
    // holds now.
    if (!c->value)
        --false_conditions;
    delete c;
}

bool PreprocState::active() const { return false_conditions == 0; }

bool PreprocState::else_seen() const { return conditions && conditions->else_taken; }

// Flips the innermost condition only. After a false $ifdef the count is 1; turning it true brings
// the count to 0 and lines pass again, unless an outer condition is false too.
void PreprocState::toggle()
{
    if (!conditions)
        return;
    conditions->value = !conditions->value;
    false_conditions += conditions->value ? -1 : 1;
    conditions->else_taken = true;
}

const char* skip_blanks(const char* text)
{
    while (*text && is_blank_char(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

// When nullptr is returned, out keeps its old content.
const char* next_word(const char* text, std::string& out)
{
    text = skip_blanks(text);
    if (!*text)
        return nullptr;
    const char* end = text;
    while (*end && !is_blank_char(static_cast<unsigned char>(*end)))
        ++end;
    out.assign(text, end);
    return end;
}

SourceReader::SourceReader(std::istream& in_, std::ostream& err_, PreprocState* preproc_,
                           const char* name_)
    : name(name_ ? name_ : ""), in(&in_), err(&err_), preproc(preproc_)
{
    line[0] = 0;
}

SourceReader::SourceReader(std::unique_ptr<std::istream> owned, std::ostream& err_,
                           PreprocState* preproc_, const char* name_)
    : SourceReader(*owned, err_, preproc_, name_)
{
    // The delegated constructor has already pointed in at the stream, and moving the owner does
    // not move the stream. owned is dereferenced first, so it must not be null.
    owned_in = std::move(owned);
}

// Defined here because destroying owned_in needs the full std::istream, which the header only
// declares.
SourceReader::~SourceReader() = default;

bool SourceReader::read_raw_line()
{
    if (at_end || !in->good())
        return false;
    std::streambuf* buf = in->rdbuf();
    if (!buf)
        return false;
    using traits = std::istream::traits_type;
    int n = 0;
    bool got_any = false;
    // A longer line comes out in pieces of at most max_line_length characters, each counted as a
    // line of its own.
    while (n < max_line_length) {
        traits::int_type c;
        // A read error (a directory, a failing device) surfaces from the
        // file buffer as an exception; it ends the source like its end does,
        // with the stream marked bad so the failure can be seen.
        try {
            c = buf->sbumpc();
        } catch (...) {
            at_end = true;
            in->setstate(std::ios::badbit);
            return false;
        }
        if (traits::eq_int_type(c, traits::eof())) {
            at_end = true;
            // sbumpc() bypasses the stream's own bookkeeping, so the end is recorded by hand.
            // Characters already read still form a last line.
            in->setstate(std::ios::eofbit);
            break;
        }
        got_any = true;
        if (c == '\n')
            break;
        line[n++] = traits::to_char_type(c);
    }
    if (!got_any)
        return false;
    // A NUL ends the line: what follows it is never seen.
    if (const void* nul = std::memchr(line, 0, n))
        n = static_cast<int>(static_cast<const char*>(nul) - line);
    // n is at most 500, so the closing 0 lands at index 501 at the latest, inside the 504 bytes of
    // line.
    line[n] = '\n';
    line[n + 1] = 0;
    line_length = n + 1;
    read_position = 0;
    ++line_no;
    return true;
}

bool SourceReader::read_line()
{
    for (;;) {
        if (!read_raw_line())
            return false;
        const char* p = skip_blanks(line);
        bool was_active = preproc->active();
        if (*p != '$') {
            if (was_active)
                return true;
            continue;
        }
        // Directives run in skipped text too, so that nested $ifdef and $endif stay paired;
        // was_active holds back $define, $undef and $error there.
        run_directive(p + 1, was_active);
    }
}

int SourceReader::refill()
{
    if (!read_line()) {
        // Leaves nothing to read in the line, so the next get() comes back here and returns -1
        // again.
        read_position = line_length;
        return -1;
    }
    read_position = 1;
    return static_cast<unsigned char>(line[0]);
}

void SourceReader::run_directive(const char* after_dollar, bool was_active)
{
    std::string word;
    const char* rest = next_word(after_dollar, word);
    if (!rest)
        return;
    std::string arg;
    if (word == "define") {
        if (was_active)
            while ((rest = next_word(rest, arg)))
                preproc->define(arg.c_str());
    } else if (word == "undef") {
        if (was_active)
            while ((rest = next_word(rest, arg)))
                preproc->remove_define(arg.c_str());
    } else if (word == "ifdef" || word == "ifndef") {
        bool want_defined = word == "ifdef";
        // Every name must agree: with only A defined, both "$ifdef A B" and "$ifndef A B" push
        // false. Without names the condition is true.
        bool value = true;
        while ((rest = next_word(rest, arg)))
            if (preproc->is_defined(arg.c_str()) != want_defined)
                value = false;
        preproc->push_condition(value);
    } else if (word == "else") {
        if (!preproc->in_condition())
            report("$else unexpected");
        else if (preproc->else_seen())
            report("$else already encountered");
        else
            preproc->toggle();
    } else if (word == "endif") {
        if (!preproc->in_condition())
            report("$endif unexpected");
        else
            preproc->pop_condition();
    } else if (word == "error") {
        if (was_active) {
            std::string text = skip_blanks(rest);
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            report(text.c_str());
        }
    } else {
        report(("unrecognised $ directive $" + word).c_str());
    }
}

void SourceReader::report(const char* text)
{
    if (is_named())
        *err << name << '(' << line_no << ") " << text << '\n';
    else
        *err << text << "  ";
    err->flush();
}

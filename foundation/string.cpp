/*
 * Keeps each text in a heap block with a count of the Strings holding it. Copying or assigning a
 * String shares the block and raises the count, and release() lowers it and frees the block at
 * zero. Assigning a C string never alters what other holders see. Concatenation and padding build
 * a scratch buffer, copy it into a new String and free it.
 */
#include "foundation/string.h"

#include <cctype>
#include <cstring>
#include <istream>
#include <ostream>

static char* copy_text(const char* text, std::size_t len)
{
    char* copy = new char[len + 1];
    std::memcpy(copy, text, len);
    copy[len] = '\0';
    return copy;
}

// Takes over owned_text, which must come from new[] because release() frees it with delete[]. The
// count starts at 1 for the caller.
String::StringRep* String::make_rep(char* owned_text)
{
    return new StringRep{owned_text, 1};
}

String::String() : rep(make_rep(copy_text("", 0))) {}

String::String(const char* text)
    : rep(make_rep(copy_text(text ? text : "", text ? std::strlen(text) : 0)))
{
}

String::String(const String& other) : rep(other.rep) { ++rep->refs; }

String::~String() { release(); }

// Leaves rep dangling when the count reaches zero, so a caller that lives on must set rep at once.
void String::release()
{
    if (--rep->refs == 0) {
        delete[] rep->text;
        delete rep;
    }
}

String& String::operator=(const char* text)
{
    // Copy first: the argument may point into our own text.
    char* copy = copy_text(text ? text : "", text ? std::strlen(text) : 0);
    // A sole holder swaps the text in place. With three holders the count drops to 2 and this
    // String gets a new block.
    if (rep->refs < 2) {
        delete[] rep->text;
        rep->text = copy;
    } else {
        --rep->refs;
        rep = make_rep(copy);
    }
    return *this;
}

String& String::operator=(const String& other)
{
    // Raising first makes self-assignment harmless.
    ++other.rep->refs;
    release();
    rep = other.rep;
    return *this;
}

// The sum is complete before the assignment releases anything, so s += s works.
String& String::operator+=(const String& other) { return *this = *this + other; }

String& String::operator+=(const char* text) { return *this = *this + text; }

int String::length() const { return static_cast<int>(std::strlen(rep->text)); }

String String::fixed_width(int n) const
{
    if (n < 0)
        n = 0;
    std::size_t len = std::strlen(rep->text);
    char* scratch = new char[n + 1];
    // "abc" at width 5 keeps 3 characters and adds 2 blanks; at width 2 it keeps "ab" and adds
    // none.
    std::size_t keep = len < static_cast<std::size_t>(n) ? len : n;
    std::memcpy(scratch, rep->text, keep);
    std::memset(scratch + keep, ' ', n - keep);
    scratch[n] = '\0';
    String result(scratch);
    delete[] scratch;
    return result;
}

String operator+(const String& a, const char* b)
{
    if (!b)
        b = "";
    std::size_t la = std::strlen(a.text()), lb = std::strlen(b);
    char* scratch = new char[la + lb + 1];
    std::memcpy(scratch, a.text(), la);
    std::memcpy(scratch + la, b, lb + 1);
    String result(scratch);
    delete[] scratch;
    return result;
}

String operator+(const String& a, const String& b) { return a + b.text(); }

std::ostream& operator<<(std::ostream& out, const String& s) { return out << s.text(); }

std::istream& operator>>(std::istream& in, String& s)
{
    // A word longer than the buffer is cut to 255 characters; the rest of it
    // is consumed so it does not come back as another word.
    char word[256];
    int n = 0;
    in >> std::ws;
    int c;
    while ((c = in.peek()) != EOF && !std::isspace(static_cast<unsigned char>(c))) {
        in.get();
        if (n < 255)
            word[n++] = static_cast<char>(c);
    }
    word[n] = '\0';
    // With no word left, s keeps its old text and the stream fails, which ends a reading loop.
    if (n == 0)
        in.setstate(std::ios::failbit);
    else
        s = word;
    return in;
}

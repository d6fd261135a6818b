// Reference-counted, immutable text shared by copying.
#pragma once

#include <iosfwd>

class String {
public:
    String();
    String(const char* text);
    String(const String& other);
    ~String();

    String& operator=(const char* text);
    String& operator=(const String& other);

    String& operator+=(const String& other);
    String& operator+=(const char* text);

    const char* text() const { return rep->text; }
    const char* char_at(int pos) const { return rep->text + pos; }
    int length() const;

    // Exactly n characters: cut, or padded with blanks.
    String fixed_width(int n) const;

    // For tests: whether two Strings share one representation.
    bool shares_with(const String& other) const { return rep == other.rep; }

private:
    struct StringRep {
        char* text;
        int refs;
    };
    static StringRep* make_rep(char* owned_text);
    void release();

    StringRep* rep;
};

String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
std::ostream& operator<<(std::ostream& out, const String& s);
std::istream& operator>>(std::istream& in, String& s);

/*
 * Keeps a sequence of tokens packed in one byte string: a kind byte, then only the payload that
 * kind needs. Text and hex bytes follow a length byte, and integers are stored as their raw
 * memory. append() writes this layout and read() decodes it, so the two must change together. The
 * identifier "ab" takes four bytes: 5, 2, 'a', 'b'.
 */
#include "language/token_seq.h"

#include <cstring>

void TokenSeq::append(const Sym& t)
{
    // The string may be shared with other holders, so it is copied before the first write and they
    // do not see the new token.
    if (!bytes)
        bytes = std::make_shared<std::string>();
    else if (bytes.use_count() > 1)
        bytes = std::make_shared<std::string>(*bytes);
    std::string& b = *bytes;
    b += char(t.kind);
    if (t.has_text_payload()) {
        std::size_t n = strnlen(t.text, Sym::max_text_length);
        b += char(n);
        b.append(t.text, n);
    } else if (t.kind == SYM_INTEGER) {
        char v[sizeof(Number)];
        std::memcpy(v, &t.value, sizeof v);
        b.append(v, sizeof v);
    } else if (t.kind == SYM_HEX) {
        std::uint32_t n = t.length > std::uint32_t(Sym::max_hex_bytes) ? std::uint32_t(Sym::max_hex_bytes) : t.length;
        b += char(n);
        b.append(t.text, n);
    }
    ++tokens;
}

void TokenSeq::append(Sym* owned)
{
    append(*owned);
    delete owned;
}

void TokenSeq::clear()
{
    bytes.reset();
    tokens = 0;
}

// *position must be 0 or a value left by an earlier read(), since any other offset could land
// inside a payload.
bool TokenSeq::read(std::size_t* position, Sym& out) const
{
    if (!bytes || *position >= bytes->size())
        return false;
    const char* b = bytes->data() + *position;
    out = Sym(static_cast<unsigned char>(*b++));
    if (out.has_text_payload()) {
        std::size_t n = static_cast<unsigned char>(*b++);
        std::memcpy(out.text, b, n);
        out.text[n] = 0;
        b += n;
    } else if (out.kind == SYM_INTEGER) {
        std::memcpy(&out.value, b, sizeof(Number));
        b += sizeof(Number);
    } else if (out.kind == SYM_HEX) {
        std::size_t n = static_cast<unsigned char>(*b++);
        out.length = std::uint32_t(n);
        std::memcpy(out.text, b, n);
        b += n;
    }
    *position = std::size_t(b - bytes->data());
    return true;
}

std::vector<Sym> TokenSeq::to_vector() const
{
    std::vector<Sym> out;
    std::size_t at = 0;
    Sym t;
    while (read(&at, t))
        out.push_back(t);
    return out;
}

// A sequence of tokens stored compactly: one kind byte and only the payload
// the kind uses, so that macro bodies and arguments of a million tokens take
// a few megabytes rather than the size of a million Sym objects.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "language/sym.h"

class TokenSeq {
public:
    TokenSeq() = default;

    void append(const Sym& token);
    // Takes the token and frees it; for callers that build Syms on the heap.
    void append(Sym* owned);
    void clear();

    int count() const { return int(tokens); }
    bool is_empty() const { return tokens == 0; }

    // Reading in order: start at 0; read gives false at the end.
    bool read(std::size_t* position, Sym& out) const;
    std::vector<Sym> to_vector() const;

private:
    // Shared with the replays of a running expansion; copied before a
    // change while shared.
    std::shared_ptr<std::string> bytes;
    std::size_t tokens = 0;
};

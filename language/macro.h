// A defm macro: parameters, body tokens and the flag that stops it expanding
// inside its own expansion.
#pragma once

#include <cstdint>

#include "foundation/list.h"
#include "foundation/string.h"
#include "language/sym.h"
#include "language/token_seq.h"

class Parameter : public ListElement {
public:
    Parameter() = default;
    explicit Parameter(const String& name_) : name(name_) {}
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;
    ~Parameter() override = default;

    String name;
    TokenSeq arguments;  // filled only while an expansion runs
};

class Macro : public ListElement {
public:
    Macro() = default;
    explicit Macro(const String& name_) : name(name_) {}
    Macro(const Macro&) = delete;
    Macro& operator=(const Macro&) = delete;
    // Body tokens go before the parameters, as they were added after them.
    ~Macro() override
    {
        body.clear();
        parameters.clear();
    }

    String name;
    ListOf<Parameter> parameters;
    TokenSeq body;
    std::uint32_t busy = 0;
};

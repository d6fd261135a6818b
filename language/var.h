// A variable of the initialisation file or the browser.
#pragma once

#include "foundation/list.h"
#include "foundation/number.h"
#include "foundation/string.h"

class Var : public ListElement {
public:
    Var() = default;
    Var(const String& name_, Number value_) : name(name_), value(value_) {}
    ~Var() override = default;

    String name;
    Number value = 0;
};

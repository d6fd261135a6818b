#include "browser/line.h"

String Line::text() const { return String(""); }

String Line::key_help() const { return String(""); }

int Line::handle_key(std::int32_t key)
{
    if (key == key::alt_t) {
        tag = !tag;
        return 1;
    }
    return 0;
}

void Line::relocate(Number) {}

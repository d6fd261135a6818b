// Evaluating texts in language tests, with the messages a prompt would show.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "foundation/number.h"
#include "language/definition_store.h"
#include "language/expression_text.h"

struct Outcome {
    bool ok;
    Number value;
    std::string messages;
};

inline std::string& captured_messages()
{
    static std::string text;
    return text;
}

inline Outcome evaluate(const char* text, Number* dot = nullptr, Defn* def = nullptr,
                        Number base = 0)
{
    captured_messages().clear();
    error_text_writer = [](const char* t) { captured_messages() = t; };
    Number value = 0;
    int ok = evaluate_text(text, 1, &value, dot, def, base);
    error_text_writer = nullptr;
    return Outcome{ok == 1, value, captured_messages()};
}

// One expected result: a value for each width, or a message (a part of what
// a prompt would show) when message is set.
struct EvalCase {
    const char* text;
    unsigned long long value64;
    unsigned long long value32;
    const char* message = nullptr;
};

inline constexpr unsigned long long ones64 = ~0ull;
inline constexpr unsigned long long ones32 = 0xFFFFFFFFull;

inline void expect_case(const EvalCase& c, Number* dot = nullptr, Defn* def = nullptr,
                        Number base = 0)
{
    Outcome r = evaluate(c.text, dot, def, base);
    if (c.message) {
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_NE(r.messages.find(c.message), std::string::npos)
            << c.text << " gave messages \"" << r.messages << "\"";
    } else {
        Number want = Number(wide_numbers ? c.value64 : c.value32);
        EXPECT_TRUE(r.ok) << c.text << ": " << r.messages;
        EXPECT_EQ(r.value, want) << c.text;
    }
}

// The store, emptied before and after each test.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { reset_definition_store(); }
    void TearDown() override { reset_definition_store(); }
};

/*
 * Runs a fresh parser over a string: one advance loads the first token, the parse follows, and
 * expect_end rejects leftover text. Messages gather in a local stream and go to error_text_writer
 * only when the parse fails and show_errors is set.
 */
#include "language/expression_text.h"

#include <string>

#include "language/parser.h"

void (*error_text_writer)(const char* text) = nullptr;

void show_error_text(std::ostringstream& messages)
{
    // Named so that the pointer stays valid during the writer's call; it dangles afterwards.
    std::string text = messages.str();
    if (error_text_writer)
        error_text_writer(text.c_str());
}

int evaluate_text(const char* text, int show_errors, Number* result, Number* dot, Defn* def,
                  Number base)
{
    std::istringstream input(text);
    std::ostringstream messages;
    bool ok;
    {
        Parser parser("", input, messages);
        parser.advance();
        ok = parser.evaluate(result, dot, def, base) && parser.expect_end();
    }
    if (!ok && show_errors)
        show_error_text(messages);
    return ok ? 1 : 0;
}

int parse_bytes_text(const char* text, int show_errors, unsigned char* buffer,
                     std::uint32_t* length)
{
    std::istringstream input(text);
    std::ostringstream messages;
    bool ok;
    {
        Parser parser("", input, messages);
        parser.advance();
        ok = parser.parse_byte_string(buffer, length) && parser.expect_end();
    }
    if (!ok && show_errors)
        show_error_text(messages);
    return ok ? 1 : 0;
}

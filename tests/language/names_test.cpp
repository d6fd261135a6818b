/*
 * Runs the Parser's readers for names, strings and memory types over small texts, and checks both
 * the value produced and the message given on failure. Most tests are tables of cases, each read
 * by a fresh TextParser so that no token or message carries over. Byte strings go through
 * parse_bytes_text instead, which reports through a global writer, and the last test goes through
 * whole expressions. Some expected values depend on wide_numbers, because results wrap at the
 * width of Number.
 */
#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "eval_support.h"
#include "language/evaluator.h"
#include "language/parser.h"
#include "memory_fixture.h"

namespace {

// A Parser over a text, its first token current, its messages kept.
struct TextParser {
    // The readers start from the current token, so the first one has to be fetched before any of
    // them is called.
    explicit TextParser(const char* text) : in(text), parser("", in, err) { parser.advance(); }
    std::string messages() const { return err.str(); }

    // The order of these members matters: they are built as declared, and parser is handed both in
    // and err.
    std::istringstream in;
    std::ostringstream err;
    Parser parser;
};

class NamesTest : public StoreTest {};

struct TextCase {
    const char* text;
    const char* result;   // null: the reader fails
    const char* message;  // expected in the messages, or null for none
};

TEST_F(NamesTest, Names)
{
    // The number from expr2id is joined in decimal, so expr2id(2*3) adds 6. Arithmetic is
    // unsigned, so 0 - 1 becomes the largest Number, 2^64 - 1 or 2^32 - 1. A bare 5 is refused
    // after concat, as a number can enter a name only through expr2id.
    const TextCase cases[] = {
        {"a concat b", "ab", nullptr},
        {"x concat expr2id(16)", "x16", nullptr},
        {"a concat b concat expr2id(2*3)", "ab6", nullptr},
        {"a concat expr2id(0 - 1)", wide_numbers ? "a18446744073709551615" : "a4294967295",
         nullptr},
        {"a concat 5", nullptr, "Error: Expected identifier, found 5  "},
        {"\"a\"", nullptr, "Error: Expected identifier, found \"a\"  "},
        {"a concat expr2id 3", nullptr, "Expected (, found 3"},
        {"a concat expr2id(3", nullptr, "Expected ), found end of file/input"},
    };
    for (const TextCase& c : cases) {
        TextParser t(c.text);
        String out;
        bool ok = t.parser.parse_name(out);
        EXPECT_EQ(ok, c.result != nullptr) << c.text;
        if (ok) {
            EXPECT_STREQ(out.text(), c.result) << c.text;
        }
        // An expected message need only appear somewhere in the output, while a case without one
        // requires that nothing at all was written.
        if (c.message) {
            EXPECT_NE(t.messages().find(c.message), std::string::npos) << t.messages();
        }
        else
            EXPECT_EQ(t.messages(), "") << c.text;
    }
}

TEST_F(NamesTest, StringExpressions)
{
    // A hexstring is taken as pairs of digits, so @4142 is the bytes 0x41 and 0x42, or AB. @4100
    // fails because its second byte is zero, which a NUL-terminated string cannot hold; the byte
    // reader tested further down does accept @00.
    const TextCase cases[] = {
        {"\"ab\" concat @4142", "abAB", nullptr},
        {"@41 concat \"x\" concat @42", "AxB", nullptr},
        {"id2str(a concat b)", "ab", nullptr},
        {"expr2str(0 - 1)", wide_numbers ? "18446744073709551615" : "4294967295", nullptr},
        {"\"n\" concat expr2str(2 + 3)", "n5", nullptr},
        {"@4100", nullptr, "Error: hexstring has got a NUL in it  "},
        {"5", nullptr,
         "Error: Expected string, hexstring, id2str(id) or expr2str(id), found 5  "},
        {"\"a\" concat", nullptr, "found end of file/input"},
        {"id2str(5)", nullptr, "Expected identifier, found 5"},
    };
    for (const TextCase& c : cases) {
        TextParser t(c.text);
        String out;
        bool ok = t.parser.parse_string(out);
        EXPECT_EQ(ok, c.result != nullptr) << c.text;
        if (ok) {
            EXPECT_STREQ(out.text(), c.result) << c.text;
        }
        if (c.message) {
            EXPECT_NE(t.messages().find(c.message), std::string::npos) << t.messages();
        }
    }
}

// Unsuitable characters are replaced and reported, and the reader still
// succeeds; a long concatenation is cleaned whole.
TEST_F(NamesTest, PrintableStrings)
{
    {
        // The tab becomes a space and the 0x01 becomes a question mark, yet one message covers
        // both. The escape takes just two hex digits, which leaves the c after it as a letter of
        // its own.
        TextParser t("\"a\\tb\\x01c\"");
        String out;
        EXPECT_TRUE(t.parser.parse_printable_string(out));
        EXPECT_STREQ(out.text(), "a b?c");
        EXPECT_EQ(t.messages(), "Error: unsuitable character(s) in string changed  ");
    }
    {
        // The unsuitable character comes last, after 400 good ones, so cleaning that stopped short
        // of the end would leave it in place.
        std::string part(200, 'x');
        std::string text = "\"" + part + "\" concat \"" + part + "\\x7f\"";
        TextParser t(text.c_str());
        String out;
        EXPECT_TRUE(t.parser.parse_printable_string(out));
        EXPECT_EQ(std::string(out.text()), part + part + "?");
    }
    {
        TextParser t("\"plain text\"");
        String out;
        EXPECT_TRUE(t.parser.parse_printable_string(out));
        EXPECT_EQ(t.messages(), "");
    }
}

TEST_F(NamesTest, ByteStrings)
{
    std::string s99(99, 'q');
    struct ByteCase {
        std::string text;
        // Passed in as the room in the buffer; the same variable comes back as the number of bytes
        // stored. With room for 100, 99 characters and one byte just fit, and one byte more is too
        // long. No space is kept for a terminator, so abc fits in 3.
        std::uint32_t capacity;
        std::string bytes;    // expected
        const char* message;  // failure
    };
    const ByteCase cases[] = {
        {"\"" + s99 + "\" concat @01", 100, s99 + "\x01", nullptr},
        {"\"" + s99 + "\" concat @0102", 100, "", "Error: buffer too long  "},
        {"@00", 100, std::string(1, '\0'), nullptr},
        {"\"abc\" concat @0102", 100, "abc\x01\x02", nullptr},
        {"@", 100, "", nullptr},
        {"\"abcd\"", 3, "", "buffer too long"},
        {"\"abc\"", 3, "abc", nullptr},
        {"5", 100, "", "Error: Expected string or hexstring, found 5  "},
        {"\"a\" concat", 100, "", "Expected string or hexstring, found end of file/input"},
        {"\"a\" \"b\"", 100, "", "Expected end of file/input, found \"b\""},
    };
    for (const ByteCase& c : cases) {
        unsigned char buffer[128];
        // The buffer is larger than the biggest capacity and is filled with a marker, so the byte
        // just past the result can be checked for an overrun.
        std::memset(buffer, 0xEE, sizeof buffer);
        std::uint32_t length = c.capacity;
        captured_messages().clear();
        // The writer replaces the captured text at each call, so only the latest message is kept.
        // It is a global hook and is taken out again straight after the call.
        error_text_writer = [](const char* t) { captured_messages() = t; };
        int ok = parse_bytes_text(c.text.c_str(), 1, buffer, &length);
        error_text_writer = nullptr;
        if (c.message) {
            EXPECT_EQ(ok, 0) << c.text;
            EXPECT_NE(captured_messages().find(c.message), std::string::npos)
                << c.text << ": " << captured_messages();
        } else {
            ASSERT_EQ(ok, 1) << c.text << ": " << captured_messages();
            // The length is given explicitly so that zero bytes are compared too; a plain C string
            // would end at the first one.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), c.bytes);
            EXPECT_EQ(buffer[length], 0xEE) << "written past the bytes of " << c.text;
        }
    }
}

TEST_F(NamesTest, MemoryTypes)
{
    struct TypeCase {
        const char* text;
        // The type is the size in bytes less one: n8 is 0, n24 is 2 and n64 is 7.
        int type;
        // Holds the top bit of the whole value, then the highest and lowest bits selected. Without
        // a bits clause the full width is taken, so n16 gives 15, 15, 0, while n8 bits 3:0 gives
        // 7, 3, 0.
        BitRange range;
        std::uint32_t set;    // attribute bits expected set
        std::uint32_t clear;  // and clear
        const char* message;  // failure
    };
    // When modifiers conflict or repeat, the last one wins: be le ends without ATTR_BE, and bits
    // 7:7 bits 2:1 selects 2 to 1. Bit numbers may be expressions, as in 1+2. The value 65536 must
    // be refused before it is narrowed, since its low 16 bits are zero and would pass as a valid
    // bit. In 2:5 both bits exist, but the first is below the second.
    const TypeCase cases[] = {
        {"n16 be signed", 1, {15, 15, 0}, ATTR_BE | ATTR_SIGNED | ATTR_HEX, 0, nullptr},
        {"n16 be le", 1, {15, 15, 0}, 0, ATTR_BE, nullptr},
        {"n16 signed unsigned", 1, {15, 15, 0}, 0, ATTR_SIGNED, nullptr},
        {"n8 bits 3:0", 0, {7, 3, 0}, 0, 0, nullptr},
        {"n8 bits 7:7 bits 2:1", 0, {7, 2, 1}, 0, 0, nullptr},
        {"n24", 2, {23, 23, 0}, 0, 0, nullptr},
        {"n32 bits 1+2 : 3", 3, {31, 3, 3}, 0, 0, nullptr},
        {"n8 bits 8:0", 0, {}, 0, 0, "Error: bad ms bit value  "},
        {"n8 bits 65536:0", 0, {}, 0, 0, "bad ms bit value"},
        {"n8 bits 3:8", 0, {}, 0, 0, "bad ls bit value"},
        {"n8 bits 2:5", 0, {}, 0, 0, "bad ms:ls bit range"},
        {"n8 bits 3 0", 0, {}, 0, 0, "Expected :, found 0"},
        {"buf", 0, {}, 0, 0, "Error: expected n8, n16, ... in memory reference  "},
        {"n64", 7, {63, 63, 0}, 0, 0,
         wide_numbers ? nullptr : "Error: this version of ZJ does not support > 32 bit numbers  "},
        {"n40 be", 4, {39, 39, 0}, ATTR_BE, 0,
         wide_numbers ? nullptr : "this version of ZJ does not support > 32 bit numbers"},
    };
    for (const TypeCase& c : cases) {
        TextParser t(c.text);
        // 99 is no type in the table, so a reader that succeeds without storing a type is caught.
        std::uint8_t type = 99;
        BitRange range{0, 0, 0};
        std::uint32_t attributes = 0;
        bool ok = t.parser.parse_memory_type(&type, &range, &attributes);
        if (c.message) {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_NE(t.messages().find(c.message), std::string::npos) << t.messages();
            continue;
        }
        ASSERT_TRUE(ok) << c.text << ": " << t.messages();
        // The reader must have taken every modifier and stopped at the end of the text.
        EXPECT_EQ(t.parser.current.kind, SYM_EOF) << c.text;
        EXPECT_EQ(type, c.type) << c.text;
        EXPECT_EQ(range.top, c.range.top) << c.text;
        EXPECT_EQ(range.ms, c.range.ms) << c.text;
        EXPECT_EQ(range.ls, c.range.ls) << c.text;
        EXPECT_EQ(attributes & c.set, c.set) << c.text;
        EXPECT_EQ(attributes & c.clear, 0u) << c.text;
    }
}

// A memory reference starts from the default attribute word.
TEST_F(NamesTest, MemoryTypeStartsFromDefaultAttributes)
{
    default_attrs = ATTR_DEC | ATTR_BE;
    TextParser t("n16");
    std::uint8_t type;
    BitRange range;
    std::uint32_t attributes;
    ASSERT_TRUE(t.parser.parse_memory_type(&type, &range, &attributes));
    // The whole word is compared, so n16 alone must neither set nor clear a bit. The variable had
    // no value before the call, so what it holds comes from the reader.
    EXPECT_EQ(attributes, ATTR_DEC | ATTR_BE);
}

TEST_F(NamesTest, TypeSizes)
{
    EXPECT_EQ(type_size(0), 1u);
    EXPECT_EQ(type_size(2), 3u);
    EXPECT_EQ(type_size(3), 4u);
    // An eight-byte type has a size only where Number is wide enough. Elsewhere it gives 0, the
    // same answer as for FT_EXPR and for the number 9.
    EXPECT_EQ(type_size(7), wide_numbers ? 8u : 0u);
    EXPECT_EQ(type_size(FT_EXPR), 0u);
    EXPECT_EQ(type_size(9), 0u);
}

// Only the first 100 unknown symbols of a run are reported; nosym is looked
// up on every call.
TEST_F(NamesTest, UnknownSymbolWarningsStopAtTheLimit)
{
    // Starting one below the limit leaves room for a single warning: missing_one uses it up and
    // missing_two passes in silence.
    unknown_symbol_warnings = max_unknown_symbol_warnings - 1;
    {
        TextParser t("");
        Number a;
        t.parser.symbol_address("missing_one", &a);
        // With no nosym defined, an unknown symbol yields an address of all ones.
        EXPECT_EQ(a, number_all_ones);
        EXPECT_EQ(t.messages(), "Warning: can't find missing_one in symbol table  ");
    }
    add_var(new Var("nosym", 0x1000));
    {
        TextParser t("");
        Number a;
        t.parser.symbol_address("missing_two", &a);
        // The value of nosym is used although the warnings have run out, so the limit affects only
        // the messages and not the lookup.
        EXPECT_EQ(a, 0x1000u);
        EXPECT_EQ(t.messages(), "");
    }
    // The count is global, so it is put back to zero for the tests that run afterwards.
    unknown_symbol_warnings = 0;
}

// expr2id and expr2str evaluate without a context of their own, and the
// expression around them keeps its '.', def context and base.
TEST_F(NamesTest, NameBuildersKeepTheOuterContext)
{
    MemoryFixture memory;
    // With the base at 0x200, f1 at offset 0 reads 0x11 and f2 at offset 1 reads 0x22.
    memory.add(0x200, {0x11, 0x22});
    auto* def = new Defn("pair");
    for (int i = 0; i < 2; ++i) {
        auto* f = new Field;
        f->name = i == 0 ? "f1" : "f2";
        f->offset = Number(i);
        f->type = FT_N8;
        f->element_size = 1;
        f->attributes = ATTR_HEX;
        f->owner = def;
        def->fields.append(f);
    }
    def->size = 2;
    add_defn(def);
    add_var(new Var("v3", 3));

    Number dot = 0x40;
    // With '.' at 0x40 and v3 equal to 3, the second case is 0x40 + 3 + 0x40 = 0x83, so '.' must
    // still work after the name has been built. In the fourth, the offset of f2 is 1 and f1 reads
    // 0x11, giving 0x12, which needs the definition and base to survive as well. The last case
    // fails because the expression inside expr2id has no '.' of its own.
    const EvalCase cases[] = {
        {"v concat expr2id(3) + .", 0x43, 0x43},
        {". + v concat expr2id(1 + 2) + .", 0x83, 0x83},
        {"f concat expr2id(2)", 0x22, 0x22},
        {"offsetof pair id2str(f concat expr2id(2)) + f1", 0x12, 0x12},
        {"v concat expr2id(.)", 0, 0, ". is not valid here"},
    };
    for (const EvalCase& c : cases)
        expect_case(c, &dot, def, 0x200);
}

}  // namespace

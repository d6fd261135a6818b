// The search for a pattern's literal in a text of known length, the first
// step of a yes-or-no search given the text's length: no terminator to look
// for, and two of the literal's rarest bytes tested together at every place
// it could begin, so that few places are ever compared in full.
#pragma once

#include <cstddef>
#include <string>

struct EreLiteralFinder;

// 1 when f's literal occurs in text[0, length) before the first NUL there,
// else 0: the answer of the yes-or-no search, passed straight on.
using EreLiteralSearch = int (*)(const EreLiteralFinder& f, const char* text, size_t length);

struct EreLiteralFinder {
  std::string literal;  // holds no NUL; lower case when folding
  // The two bytes tested at each place, as offsets into the literal (the
  // same one twice for a literal of one byte), the values they must have
  // and the bits or-ed into the text's bytes first: 0x20 makes a folded
  // letter of either case equal its lower case, and changes no other byte
  // that could equal a lower-case letter.
  size_t first = 0, second = 0;
  unsigned char first_byte = 0, second_byte = 0;
  unsigned char first_or = 0, second_or = 0;
  size_t reach = 0;  // the last offset a round reads, from the round's first place
  EreLiteralSearch search = nullptr;
};

// Sets up the search for a non-empty literal, in a text read with A to Z as
// a to z when fold is set, with 32-byte reads when wide is set and the
// processor has them.
void ere_literal_finder_init(EreLiteralFinder& f, const std::string& literal, bool fold, bool wide);

// Rough rank of how common a byte is in text: lower is rarer.
int ere_byte_commonness(unsigned char c);

// The search for several literals at once in a text of known length, the
// first step of a yes-or-no search for a pattern each match of which holds
// one of them. The literals are spread over eight buckets; at every place
// the text's first few bytes are looked up by their two halves in tables of
// buckets, sixteen or thirty-two places at a time with the processor's byte
// shuffles, and only the buckets every byte agrees with are compared in
// full.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct EreLiteralSetFinder;

// 1 when one of f's literals occurs in text[0, length) before the first NUL
// there, else 0.
using EreLiteralSetSearch = int (*)(const EreLiteralSetFinder& f, const char* text, size_t length);

constexpr int ere_literal_buckets = 8;   // one bit each of a table byte
constexpr size_t ere_max_prefix = 3;     // leading bytes of a literal the tables test

// The reads a search may use, at most: bytes one by one, 16-byte shuffles
// or 32-byte ones. A processor that lacks them gets the next narrower.
enum class EreSetWidth { bytes, narrow, wide };

struct EreLiteralSetFinder {
  std::vector<std::string> literals;  // grouped by bucket; none empty or with a NUL
  int bucket_begin[ere_literal_buckets + 1] = {};  // bucket b: literals [begin[b], begin[b + 1])
  size_t prefix = 1;    // leading bytes tested, the shortest literal's length at most
  size_t shortest = 1;  // length of the shortest literal
  // For each leading byte, the buckets that admit a low (or high) half of
  // the byte there: both must admit a bucket for it to stay a candidate.
  // Each table is stored twice, one copy per half of a 32-byte shuffle.
  alignas(32) unsigned char low[ere_max_prefix][32] = {}, high[ere_max_prefix][32] = {};
  // The buckets admitted by each byte at each leading place, for the tests
  // of one byte at a time.
  unsigned char by_byte[ere_max_prefix][256] = {};
  size_t reach = 0;  // the last offset a round reads, from its first place
  EreLiteralSetSearch search = nullptr;
};

// Sets up the search for a set of non-empty literals holding no NUL, in a
// text read with A to Z as a to z when fold is set (a literal with a
// capital then never occurs and is left out).
void ere_literal_set_finder_init(EreLiteralSetFinder& f, const std::vector<std::string>& literals, bool fold,
                                 EreSetWidth width);

// Byte helpers shared by the literal searches and the linear matcher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// No page is smaller, so reads that stay within one such block of an
// address that may be read cannot fault.
inline constexpr std::uintptr_t ere_page_bytes = 4096;

// Whether text + last, the far end of some reads, lies on the page of the
// text's last byte. Added as numbers: that end may lie past the text, where
// no pointer may be formed.
inline bool ere_on_last_page(const char* text, std::size_t length, std::size_t last) {
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(text);
  return ((at + length - 1) ^ (at + last)) < ere_page_bytes;
}

// For the vector reads that may run past the text's allocation, though
// never off its page: the address and thread sanitizers both watch freed and
// unallocated bytes and are told not to check these reads. A function that
// carries it is not inlined into code they check.
#define ERE_READS_PAST_TEXT no_sanitize("address", "thread")

// The address `offset` bytes on from `at`, for reads past the text's end.
inline const char* ere_address_past(const char* at, std::size_t offset) {
  return reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(at) + offset);
}

// A literal found at place i, the leftmost place where one occurs: the text
// holds it unless the text ends at a NUL before.
inline int ere_found_before_end(const char* text, std::size_t i) { return std::memchr(text, 0, i) == nullptr; }

// A to Z read as a to z.
inline unsigned char ere_folded(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Whether the literal (folded already when fold is set) stands at `at`,
// every one of its bytes being readable there.
template <bool fold>
bool ere_literal_at(const char* at, const std::string& literal) {
  std::size_t n = literal.size();
  if (!fold) return std::memcmp(at, literal.data(), n) == 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (ere_folded(static_cast<unsigned char>(at[i])) != static_cast<unsigned char>(literal[i])) return false;
  }
  return true;
}

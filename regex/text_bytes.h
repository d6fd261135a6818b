// Byte helpers shared by the literal searches and the linear matcher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// No page is smaller, so reads that stay within one such block of an
// address that may be read cannot fault.
inline constexpr std::uintptr_t ere_page_bytes = 4096;

inline bool ere_on_one_page(const char* a, const char* b) {
  return (reinterpret_cast<std::uintptr_t>(a) ^ reinterpret_cast<std::uintptr_t>(b)) < ere_page_bytes;
}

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

// How much of the running thread's stack is left, so that the recursive
// rules of the language (nested expressions, blocks, macro calls) refuse
// input that would exhaust it instead of crashing.
#pragma once

#include <cstddef>

// Bytes every recursive rule leaves free for what it calls between two
// checks (messages, streams, a nested Parser for an expr field).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t stack_reserve = std::size_t(1) << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr std::size_t stack_reserve = std::size_t(1) << 20;
#else
inline constexpr std::size_t stack_reserve = std::size_t(256) << 10;
#endif
#else
inline constexpr std::size_t stack_reserve = std::size_t(256) << 10;
#endif

// Bytes between the caller's frame and the lowest address of this thread's
// stack.
std::size_t stack_space_left();

// True when going deeper could run the stack out: less than stack_reserve is
// left, or less than a quarter of a stack smaller than four reserves.
bool stack_nearly_full();

// Bounding a forked child's memory, for tests of what happens when it runs
// out.
#pragma once

#include <cstddef>

// AddressSanitizer and ThreadSanitizer bring allocators of their own, which
// end the process rather than fail under a limit: tests of running out skip
// under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool memory_is_sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool memory_is_sanitized = true;
#else
inline constexpr bool memory_is_sanitized = false;
#endif
#else
inline constexpr bool memory_is_sanitized = false;
#endif

// The process's private writable memory, which RLIMIT_DATA bounds. Unlike
// the address space, it leaves out the reserved but unusable regions of
// the allocator's per-thread heaps, which could otherwise grow unseen.
std::size_t data_bytes();

// Lets this process's writable memory grow by only extra bytes more; for a
// forked child, as no test can take it back. Memory the process freed but
// the allocator kept goes back first, so that it can't serve what should
// meet the limit.
void limit_data_growth(std::size_t extra);

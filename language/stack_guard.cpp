#include "language/stack_guard.h"

#include <cstdint>

#include <pthread.h>
#include <sys/resource.h>

namespace {

// ThreadSanitizer keeps its own record of the calls in progress, of a fixed
// number of frames, which a deep recursion fills long before an 8 MiB stack
// runs out; under it the stack is taken to be no larger than this.
#if defined(__SANITIZE_THREAD__)
constexpr std::size_t stack_bytes_max = std::size_t(2) << 20;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr std::size_t stack_bytes_max = std::size_t(2) << 20;
#else
constexpr std::size_t stack_bytes_max = SIZE_MAX;
#endif
#else
constexpr std::size_t stack_bytes_max = SIZE_MAX;
#endif

struct StackBounds {
    std::uintptr_t low = 0;
    std::size_t size = 0;
};

// The bounds do not change while the thread runs, so they are asked once.
const StackBounds& thread_stack_bounds()
{
    thread_local StackBounds bounds = [] {
        StackBounds b;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
                b.low = reinterpret_cast<std::uintptr_t>(addr);
                b.size = size;
            }
            pthread_attr_destroy(&attr);
        }
        if (b.size == 0) {
            // Without an answer, assume the limit the system sets for stacks
            // from here down, or a common one when there is none.
            struct rlimit limit;
            std::size_t assumed = std::size_t(8) << 20;
            if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
                assumed = std::size_t(limit.rlim_cur);
            auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
            b.size = assumed;
            b.low = here > assumed ? here - assumed : 0;
        }
        if (b.size > stack_bytes_max) {
            // The top stays; the bottom comes up.
            b.low += b.size - stack_bytes_max;
            b.size = stack_bytes_max;
        }
        return b;
    }();
    return bounds;
}

}  // namespace

std::size_t stack_space_left()
{
    const StackBounds& b = thread_stack_bounds();
    auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return here > b.low ? std::size_t(here - b.low) : 0;
}

bool stack_nearly_full()
{
    const std::size_t size = thread_stack_bounds().size;
    const std::size_t reserve = size < 4 * stack_reserve ? size / 4 : stack_reserve;
    return stack_space_left() < reserve;
}

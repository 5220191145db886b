#pragma once
// The largest block some work allocates, as the address sanitizer sees the allocations of every
// thread while the work runs: a test shows with it that work does not hold a whole file or line.
// Only in builds with the address sanitizer, which define TOLVANE_COUNTS_ALLOCATIONS.
#if defined(__SANITIZE_ADDRESS__)
#define TOLVANE_COUNTS_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVANE_COUNTS_ALLOCATIONS 1
#endif
#endif

#if defined(TOLVANE_COUNTS_ALLOCATIONS)
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>

extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void *, size_t), void (*freeHook)(const volatile void *));

namespace tolvane::test {

namespace detail {

inline std::atomic<bool> GRecording{false};
inline std::atomic<size_t> GLargest{0};

inline void NoteMalloc(const volatile void *, size_t size)
{
    if (!GRecording)
        return;
    size_t largest = GLargest;
    while (size > largest && !GLargest.compare_exchange_weak(largest, size)) {
    }
}

inline void NoteFree(const volatile void *) {}

} // namespace detail

inline size_t LargestAllocationOf(const std::function<void()> &work)
{
    static const int installed =
        __sanitizer_install_malloc_and_free_hooks(detail::NoteMalloc, detail::NoteFree);
    EXPECT_NE(installed, 0);
    detail::GLargest = 0;
    detail::GRecording = true;
    work();
    detail::GRecording = false;
    return detail::GLargest;
}

} // namespace tolvane::test
#endif

// Counts every operator new of a test binary while counting is on, so a
// test can show that a path allocates nothing. Include it in exactly one
// source file of the binary: it replaces the global operator new.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace alloccount {
inline std::atomic<bool> counting{false};
inline std::atomic<long> allocations{0};
}  // namespace alloccount

void* operator new(std::size_t size)
{
    if (alloccount::counting.load(std::memory_order_relaxed))
        alloccount::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Optimised, gcc takes the free of a pointer that this operator new made
// with malloc for a mismatch once both are inlined into one caller.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

/*
 * Replaces the global operator new and delete with versions built on malloc and free that can
 * count allocations per thread. The counter object switches counting on for its thread and reports
 * how far the running count has moved since it was built. The count is never reset, so nested
 * counters can share it, provided they end in reverse order.
 */
#include "CountingAllocator.h"

#include <cstdlib>
#include <new>

namespace
{
// Per thread, so allocations of other threads (a test runner, JUCE's own
// threads) never show up in a render path's count.
thread_local std::size_t allocationCount = 0;
thread_local bool counting = false;

void* allocate (std::size_t size)
{
    if (counting)
        ++allocationCount;

    // malloc may return null for zero bytes, which would look like a failure here, while operator
    // new must return a distinct pointer.
    if (size == 0)
        size = 1;

    if (void* p = std::malloc (size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocationCount;

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a size that is a multiple of the alignment, so 40 bytes at alignment 32
    // become 64.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (void* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow form reports failure as null, so the exception must not leave this noexcept
    // function. The attempt is counted even when it fails.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

// Memory from both malloc and aligned_alloc goes back through free, so every form of delete can
// ignore size and alignment.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace zanto::test
{

AllocationCounter::AllocationCounter()
    : startCount (allocationCount), wasCounting (counting)
{
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    // Puts back the earlier flag instead of clearing it, so an outer counter goes on counting
    // after an inner one ends.
    counting = wasCounting;
}

std::size_t AllocationCounter::allocations() const
{
    // Deletes do not lower the figure. Read it on the thread that built the counter, since the
    // count belongs to the thread.
    return allocationCount - startCount;
}

} // namespace zanto::test

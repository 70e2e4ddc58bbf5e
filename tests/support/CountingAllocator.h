#pragma once

#include <cstddef>

namespace zanto::test
{

/** Counts the global allocations made by the calling thread while alive.
    The counting operator new is compiled into every test binary, so a test
    can assert that a render path allocates nothing after prepare(). */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t allocations() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t startCount;
    bool wasCounting;
};

} // namespace zanto::test

#pragma once

#include <cstddef>

namespace zanto::test
{

/** Counts the mutex and read-write-lock acquisitions (pthread_mutex_lock,
    pthread_mutex_trylock, pthread_rwlock_rdlock/wrlock and their try forms)
    of the calling thread while alive, so a test can assert that a render path
    takes no lock. The counting wrappers are compiled into the test binary
    only without a sanitizer (a sanitizer has its own wrappers of these
    functions); there `available()` is false and nothing is counted. */
class LockCounter
{
public:
    LockCounter();
    ~LockCounter();

    std::size_t locks() const;
    static bool available();

    LockCounter (const LockCounter&) = delete;
    LockCounter& operator= (const LockCounter&) = delete;

private:
    std::size_t startCount;
    bool wasCounting;
};

} // namespace zanto::test

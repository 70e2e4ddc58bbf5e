/*
 * Counts the pthread mutex and read-write lock calls a thread makes while a LockCounter is alive
 * on it. With ZANTO_COUNT_LOCKS set, the pthread functions defined here note each call in
 * thread-local state and forward it to the real function. Without it nothing is noted and the
 * count stays 0, so ask available() before relying on a result.
 */
#include "LockCounter.h"

#if ZANTO_COUNT_LOCKS
 #include <dlfcn.h>
 #include <pthread.h>
#endif

namespace
{
// Per thread, like the allocation counter: other threads' locks never count.
thread_local std::size_t lockCount = 0;
thread_local bool counting = false;
} // namespace

#if ZANTO_COUNT_LOCKS
namespace
{
// The real functions, looked up on first use. A race between two first uses
// only stores the same pointer twice.
template <typename Function>
Function realFunction (Function& cache, const char* name) noexcept
{
    // RTLD_NEXT skips the definitions in this object; a plain lookup could find the wrapper again
    // and recurse without end.
    if (cache == nullptr)
        cache = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));

    return cache;
}

using MutexFunction = int (*) (pthread_mutex_t*);
using RwLockFunction = int (*) (pthread_rwlock_t*);

MutexFunction realMutexLock = nullptr;
MutexFunction realMutexTryLock = nullptr;
RwLockFunction realRdLock = nullptr;
RwLockFunction realWrLock = nullptr;
RwLockFunction realTryRdLock = nullptr;
RwLockFunction realTryWrLock = nullptr;

void note() noexcept
{
    // Runs before the real call, so a try-lock that fails counts too.
    if (counting)
        ++lockCount;
}
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* m)        { note(); return realFunction (realMutexLock, "pthread_mutex_lock") (m); }
int pthread_mutex_trylock (pthread_mutex_t* m)     { note(); return realFunction (realMutexTryLock, "pthread_mutex_trylock") (m); }
int pthread_rwlock_rdlock (pthread_rwlock_t* l)    { note(); return realFunction (realRdLock, "pthread_rwlock_rdlock") (l); }
int pthread_rwlock_wrlock (pthread_rwlock_t* l)    { note(); return realFunction (realWrLock, "pthread_rwlock_wrlock") (l); }
int pthread_rwlock_tryrdlock (pthread_rwlock_t* l) { note(); return realFunction (realTryRdLock, "pthread_rwlock_tryrdlock") (l); }
int pthread_rwlock_trywrlock (pthread_rwlock_t* l) { note(); return realFunction (realTryWrLock, "pthread_rwlock_trywrlock") (l); }
}
#endif

namespace zanto::test
{

LockCounter::LockCounter()
    : startCount (lockCount), wasCounting (counting)
{
    counting = true;
}

LockCounter::~LockCounter()
{
    counting = wasCounting;
}

std::size_t LockCounter::locks() const
{
    // The count is never reset, so counters nest: if an inner one starts at 3 and the count
    // reaches 5, it reports 2.
    return lockCount - startCount;
}

bool LockCounter::available()
{
   #if ZANTO_COUNT_LOCKS
    return true;
   #else
    return false;
   #endif
}

} // namespace zanto::test

/*
 * Counts the allocator and locking calls a thread makes while a Watch lives on it. Each replaced C
 * function first passes its kind and name to note(), then forwards to the C library, so the
 * program behaves as before. Whether to count is decided per thread, but the tallies are shared by
 * the whole process. A caller therefore resets, opens a Watch around the code under test, lets it
 * end and then reads count() and firstCall().
 */
#include "CallCounting.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

// The C allocator and the blocking entry points of pthreads, replaced for this binary and every
// module it loads (operator new and the framework's containers come through malloc). The
// sanitizers own these entry points, so their builds count nothing and the tests skip.
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
 #if defined(__has_feature)
  #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
   #define ORVALIS_SANITIZED_CALLS 1
  #endif
 #endif
#else
 #define ORVALIS_SANITIZED_CALLS 1
#endif

namespace callcounting
{
namespace
{
// Per thread, so what other threads allocate or lock during a watch stays out of the tallies.
thread_local bool watching = false;
// Indexed by Kind cast to int, so its values must stay within 0 to 2.
std::atomic<int> counts[3] {};
// Holds only pointers to string literals: copying a name here could allocate and so re-enter
// malloc from inside note().
std::atomic<const char*> first[3] {};
} // namespace

#ifndef ORVALIS_SANITIZED_CALLS
static void note (Kind kind, const char* what) noexcept
{
    // Runs on every allocation in the process, so an unwatched thread leaves before touching the
    // shared atomics.
    if (! watching)
        return;
    if (counts[(int) kind].fetch_add (1) == 0)
        first[(int) kind] = what;
}
#endif

// Ask this before trusting a zero: where it returns false nothing is ever noted, and every count
// stays 0.
bool canCount() noexcept
{
#ifdef ORVALIS_SANITIZED_CALLS
    return false;
#else
    return true;
#endif
}

// A plain flag, not a depth: a second Watch on the same thread would end the counting for both
// when it goes.
Watch::Watch() noexcept { watching = true; }
Watch::~Watch() { watching = false; }

void reset() noexcept
{
    for (int i = 0; i < 3; ++i)
    {
        counts[i] = 0;
        first[i] = nullptr;
    }
}

int count (Kind kind) noexcept { return counts[(int) kind].load(); }

// Gives "" when nothing of that kind was noted. Building the string may itself allocate, so call
// it after the watch has ended.
std::string firstCall (Kind kind)
{
    const char* what = first[(int) kind].load();
    return what != nullptr ? what : "";
}
} // namespace callcounting

#ifndef ORVALIS_SANITIZED_CALLS
using callcounting::Kind;
using callcounting::note;

extern "C" {
// glibc's own names for its allocator. Calling them directly needs no symbol lookup, which could
// itself call malloc.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    note (Kind::allocation, "malloc");
    return __libc_malloc (size);
}

void* calloc (size_t n, size_t size)
{
    note (Kind::allocation, "calloc");
    return __libc_calloc (n, size);
}

void* realloc (void* p, size_t size)
{
    note (Kind::allocation, "realloc");
    return __libc_realloc (p, size);
}

void free (void* p)
{
    // Freeing null releases nothing and is not counted; a malloc and its free make 2.
    if (p != nullptr)
        note (Kind::allocation, "free");
    __libc_free (p);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    note (Kind::allocation, "aligned_alloc");
    return __libc_memalign (alignment, size);
}

void* memalign (size_t alignment, size_t size)
{
    note (Kind::allocation, "memalign");
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    note (Kind::allocation, "posix_memalign");
    *result = __libc_memalign (alignment, size);
    // Reports failure through the return value, as POSIX has it, not through errno.
    return *result != nullptr ? 0 : ENOMEM;
}
}

// The waits: the next definition in line is the C library's.
namespace
{
template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

 // Pasting params after int (*) gives the pointer type, and args brings its own parentheses to
 // make the call. The call is noted before it is forwarded, so a lock counts as a wait even when
 // it is free.
 #define ORVALIS_COUNTED(kind, name, params, args)                                                                     \
  int name params                                                                                                      \
  {                                                                                                                    \
   static const auto real = next<int (*) params> (#name);                                                              \
   note (kind, #name);                                                                                                 \
   return real args;                                                                                                   \
  }

extern "C" {
ORVALIS_COUNTED (Kind::wait, pthread_mutex_lock, (pthread_mutex_t * m), (m))
ORVALIS_COUNTED (Kind::wait, pthread_mutex_timedlock, (pthread_mutex_t * m, const struct timespec* t), (m, t))
ORVALIS_COUNTED (Kind::tryLock, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
ORVALIS_COUNTED (Kind::wait, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
ORVALIS_COUNTED (Kind::wait, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
ORVALIS_COUNTED (Kind::tryLock, pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l))
ORVALIS_COUNTED (Kind::tryLock, pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l))
ORVALIS_COUNTED (Kind::wait, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
ORVALIS_COUNTED (Kind::wait, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const struct timespec* t),
                 (c, m, t))
ORVALIS_COUNTED (Kind::wait, pthread_spin_lock, (pthread_spinlock_t * l), (l))
ORVALIS_COUNTED (Kind::wait, sem_wait, (sem_t * s), (s))
ORVALIS_COUNTED (Kind::wait, sem_timedwait, (sem_t * s, const struct timespec* t), (s, t))
}
#endif

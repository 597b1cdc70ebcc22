// The interposed allocation and mutex functions behind Probe.h.

#include "Probe.h"

#include <dlfcn.h>
#include <pthread.h>

namespace bcprobe
{
// Thread-local, so a Probe counts only the calls of the thread that opened it; other threads'
// calls pass through uncounted.
thread_local bool counting = false;
std::atomic<long> heapCalls { 0 };
std::atomic<long> lockCalls { 0 };
} // namespace bcprobe

// Calling the C library's own entry points reaches the real allocator without looking up the next
// malloc at run time.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
using bcprobe::counting;
using bcprobe::lockCalls;

inline void countHeap()
{
    if (counting)
        bcprobe::heapCalls.fetch_add (1, std::memory_order_relaxed);
}

template <typename Fn>
Fn realFunction (const char* name)
{
    // RTLD_NEXT returns the next definition of the name after this object in lookup order, so the
    // interposed function reaches the library's.
    return reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
}
} // namespace

#if ! BC_UNDER_ADDRESS_SANITIZER
extern "C"
{
void* malloc (size_t n)
{
    countHeap();
    return __libc_malloc (n);
}

void* calloc (size_t count, size_t n)
{
    countHeap();
    return __libc_calloc (count, n);
}

void* realloc (void* p, size_t n)
{
    countHeap();
    return __libc_realloc (p, n);
}

void* aligned_alloc (size_t alignment, size_t n)
{
    countHeap();
    return __libc_memalign (alignment, n);
}

void free (void* p)
{
    // free(nullptr) does nothing, so it is not counted as a heap call.
    if (p != nullptr)
        countHeap();
    __libc_free (p);
}

int pthread_mutex_lock (pthread_mutex_t* m)
{
    // The function-local static resolves the real function once, on the first call, and reuses it
    // afterwards.
    static auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    if (counting)
        lockCalls.fetch_add (1, std::memory_order_relaxed);
    return real (m);
}

int pthread_mutex_trylock (pthread_mutex_t* m)
{
    static auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    if (counting)
        lockCalls.fetch_add (1, std::memory_order_relaxed);
    return real (m);
}
}
#endif


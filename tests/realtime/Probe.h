#pragma once

// Counts the heap and lock calls a thread makes while a Probe is alive. The
// C allocation functions (which operator new uses) and the mutex functions
// are interposed in Probe.cpp, which every executable using the probe
// compiles: the calls of a plug-in library the test loads are counted too.

#include <gtest/gtest.h>

#include <atomic>

// AddressSanitizer brings its own allocator: memory it hands out (from
// strdup, say) would reach the probe's free(), which passes it to the C
// library's, and its interceptors bypass the probe's anyway. The probe cannot
// work there, so a sanitizer build leaves the interposition out and skips
// these tests, saying why; the ordinary build runs them.
#if defined(__SANITIZE_ADDRESS__)
    #define BC_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer)
        #define BC_UNDER_ADDRESS_SANITIZER 1
    #endif
#endif
#ifndef BC_UNDER_ADDRESS_SANITIZER
    #define BC_UNDER_ADDRESS_SANITIZER 0
#endif

#define BC_SKIP_UNDER_ADDRESS_SANITIZER()                                                                          \
    if (BC_UNDER_ADDRESS_SANITIZER)                                                                               \
    GTEST_SKIP() << "the allocation probe cannot work under AddressSanitizer (its allocator bypasses the probe)"

namespace bcprobe
{
extern thread_local bool counting;
extern std::atomic<long> heapCalls;
extern std::atomic<long> lockCalls;

/** Counts heap and lock calls of this thread while it is alive. */
struct Probe
{
    long heapStart = heapCalls.load(), lockStart = lockCalls.load();
    Probe() { counting = true; }
    ~Probe() { counting = false; }
    long heap() const { return heapCalls.load() - heapStart; }
    long locks() const { return lockCalls.load() - lockStart; }
};
} // namespace bcprobe

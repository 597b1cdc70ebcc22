/*
 * Chooses the instruction path once, while the library loads: the widest one the processor
 * supports, unless BRINDLECREST_SIMD asks for baseline or for a supported avx2. The choice is kept
 * in an atomic int. simdPath reads it, and setSimdPath overwrites it only after checking the
 * processor supports the new path.
 */
#include "SimdPath.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
bool cpuHasAvx2() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    // Initialised first, because this can run during static initialisation, before the runtime has
    // probed the processor.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}

bool cpuHasAvx512() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    // The AVX-512 path is AVX2 code, so it also requires AVX2.
    return cpuHasAvx2() && __builtin_cpu_supports ("avx512f") != 0 && __builtin_cpu_supports ("avx512vl") != 0;
#else
    return false;
#endif
}

SimdPath bestPath() noexcept
{
    return cpuHasAvx512() ? SimdPath::avx512 : (cpuHasAvx2() ? SimdPath::avx2 : SimdPath::baseline);
}

SimdPath choosePath() noexcept
{
    const char* forced = std::getenv ("BRINDLECREST_SIMD");
    // Any other value, and avx2 on a processor without it, falls through to the best path. avx512
    // cannot be forced.
    if (forced != nullptr && std::strcmp (forced, "baseline") == 0)
        return SimdPath::baseline;
    if (forced != nullptr && std::strcmp (forced, "avx2") == 0 && cpuHasAvx2())
        return SimdPath::avx2;
    return bestPath();
}

// Decided while the library loads, so the audio thread only ever reads it.
std::atomic<int> activePath { static_cast<int> (choosePath()) };
} // namespace

SimdPath simdPath() noexcept
{
    // Relaxed is enough, because only the int itself is shared.
    return static_cast<SimdPath> (activePath.load (std::memory_order_relaxed));
}

bool simdPathSupported (SimdPath path) noexcept
{
    switch (path)
    {
        case SimdPath::baseline: return true;
        case SimdPath::avx2: return cpuHasAvx2();
        case SimdPath::avx512: return cpuHasAvx512();
    }
    // Reached only for a value outside the enumerators.
    return false;
}

bool setSimdPath (SimdPath path) noexcept
{
    if (! simdPathSupported (path))
        return false;
    activePath.store (static_cast<int> (path), std::memory_order_relaxed);
    return true;
}

const char* simdPathName (SimdPath path) noexcept
{
    return path == SimdPath::avx512 ? "avx512" : (path == SimdPath::avx2 ? "avx2" : "baseline");
}

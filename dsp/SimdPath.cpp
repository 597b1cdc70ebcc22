#include "SimdPath.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
bool cpuHasAvx2() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}

SimdPath choosePath() noexcept
{
    const char* forced = std::getenv ("BRINDLECREST_SIMD");
    if (forced != nullptr && std::strcmp (forced, "baseline") == 0)
        return SimdPath::baseline;
    return cpuHasAvx2() ? SimdPath::avx2 : SimdPath::baseline;
}

// Decided while the library loads, so the audio thread only ever reads it.
std::atomic<int> activePath { static_cast<int> (choosePath()) };
} // namespace

SimdPath simdPath() noexcept
{
    return static_cast<SimdPath> (activePath.load (std::memory_order_relaxed));
}

bool simdPathSupported (SimdPath path) noexcept
{
    return path == SimdPath::baseline || cpuHasAvx2();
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
    return path == SimdPath::avx2 ? "avx2" : "baseline";
}

// The seeded random generator of the reverb synthesis: xoshiro256** with
// uniform and clipped Gaussian draws. Pure integer state, so a given seed
// gives the same sequence on every machine; uses pi from Numerics.h.

#pragma once

#include "Numerics.h"

#include <cmath>
#include <cstdint>

namespace signalgen
{
/** xoshiro256** (Blackman and Vigna 2018), seeded through splitmix64. */
struct Random
{
    uint64_t s[4];

    explicit Random (uint64_t seed)
    {
        for (auto& v : s)
        {
            seed += 0x9e3779b97f4a7c15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            v = z ^ (z >> 31);
        }
    }

    static uint64_t rotl (uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    uint64_t next()
    {
        const uint64_t result = rotl (s[1] * 5, 7) * 9;
        const uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl (s[3], 45);
        return result;
    }

    /** Uniform in [0, 1). */
    double uniform() { return (double) (next() >> 11) * 0x1.0p-53; }

    /** Standard normal by the Box-Muller transform, redrawn beyond 3 sigma so
        that no single echo of the sparse part can stand out absurdly. */
    double gauss()
    {
        for (;;)
        {
            const double u1 = 1.0 - uniform(), u2 = uniform();
            const double g = std::sqrt (-2.0 * std::log (u1)) * std::cos (2.0 * pi * u2);
            if (std::abs (g) <= 3.0)
                return g;
        }
    }
};
} // namespace signalgen

// The wavefront on the baseline instruction set: four lanes of SSE2.

#include "SosWavefrontLanes.h"

#include <emmintrin.h>

namespace
{
/** The operations the wavefront needs, on four SSE2 lanes. */
struct Sse2
{
    using T = __m128;
    static constexpr int width = 4;

    static T load (const float* p) noexcept { return _mm_load_ps (p); }
    static void store (float* p, T v) noexcept { _mm_store_ps (p, v); }
    static void storeu (float* p, T v) noexcept { _mm_storeu_ps (p, v); }
    static T zero() noexcept { return _mm_setzero_ps(); }
    static T set1 (float v) noexcept { return _mm_set1_ps (v); }
    static __m128i absMaskBits() noexcept { return _mm_set1_epi32 (0x7fffffff); }
    static __m128i bitsOf (float v) noexcept { return _mm_castps_si128 (_mm_set1_ps (v)); }
    /** All ones where |v| < limit, both as bit patterns of floats. */
    static T bitsBelow (T v, __m128i absMask, __m128i limit) noexcept
    {
        return _mm_castsi128_ps (_mm_cmpgt_epi32 (limit, _mm_and_si128 (_mm_castps_si128 (v), absMask)));
    }
    static T add (T a, T b) noexcept { return _mm_add_ps (a, b); }
    static T sub (T a, T b) noexcept { return _mm_sub_ps (a, b); }
    static T mul (T a, T b) noexcept { return _mm_mul_ps (a, b); }
    static T bitAnd (T a, T b) noexcept { return _mm_and_ps (a, b); }
    /** b where mask is clear, 0 where it is set. */
    static T andNot (T mask, T b) noexcept { return _mm_andnot_ps (mask, b); }
    static T lessThan (T a, T b) noexcept { return _mm_cmplt_ps (a, b); }
    static T lessEqual (T a, T b) noexcept { return _mm_cmple_ps (a, b); }
    /** a where mask is set, else b. */
    static T select (T mask, T a, T b) noexcept { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }

    /** Lanes shifted up by S, the top S lanes of prev entering at the bottom. */
    template <int S>
    static T shift (T v, T prev) noexcept
    {
        return _mm_castsi128_ps (_mm_or_si128 (_mm_slli_si128 (_mm_castps_si128 (v), 4 * S),
                                               _mm_srli_si128 (_mm_castps_si128 (prev), 16 - 4 * S)));
    }
    /** The new samples in lanes 0 to S - 1, zero above. */
    template <int S>
    static T inject (const float* a, const float* b) noexcept
    {
        if constexpr (S == 1)
            return _mm_load_ss (a);
        else
            return _mm_unpacklo_ps (_mm_load_ss (a), _mm_load_ss (b));
    }
    /** Lanes shifted up by S, the injected samples entering at the bottom. */
    template <int S>
    static T shiftInject (T v, T injected) noexcept
    {
        return _mm_or_ps (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (v), 4 * S)), injected);
    }

    static int lane (int i) noexcept { return i; }
    static void storeLane (float* p, T v, int i) noexcept
    {
        switch (i & 3)
        {
            case 0: _mm_store_ss (p, v); break;
            case 1: _mm_store_ss (p, _mm_shuffle_ps (v, v, 1)); break;
            case 2: _mm_store_ss (p, _mm_shuffle_ps (v, v, 2)); break;
            default: _mm_store_ss (p, _mm_shuffle_ps (v, v, 3)); break;
        }
    }
};

#include "SosWavefrontKernel.inl"
} // namespace

wavefront::detail::Kernel wavefront::detail::kernelBaseline (int stride, int vectors, bool gains, bool highPass, bool outputDc) noexcept
{
    return kernelFor<Sse2> (stride, vectors, gains, highPass, outputDc);
}

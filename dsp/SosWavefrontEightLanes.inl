// The wavefront on eight lanes of 256-bit vectors, written with AVX2
// intrinsics. Included by the sources that compile it for an instruction set
// (AVX2, or AVX2 encoded with AVX-512VL), each defining BC_EIGHT_LANE_KERNEL
// as the name of its entry point.

#include "SosWavefrontLanes.h"

#include <immintrin.h>

namespace
{
/** The operations the wavefront needs, on eight AVX2 lanes. */
struct Avx2
{
    using T = __m256;
    static constexpr int width = 8;

    static T load (const float* p) noexcept { return _mm256_load_ps (p); }
    static void store (float* p, T v) noexcept { _mm256_store_ps (p, v); }
    static void storeu (float* p, T v) noexcept { _mm256_storeu_ps (p, v); }
    static T zero() noexcept { return _mm256_setzero_ps(); }
    static T set1 (float v) noexcept { return _mm256_set1_ps (v); }
    static __m256i absMaskBits() noexcept { return _mm256_set1_epi32 (0x7fffffff); }
    static __m256i bitsOf (float v) noexcept { return _mm256_castps_si256 (_mm256_set1_ps (v)); }
    /** All ones where |v| < limit, both as bit patterns of floats. */
    static T bitsBelow (T v, __m256i absMask, __m256i limit) noexcept
    {
        return _mm256_castsi256_ps (_mm256_cmpgt_epi32 (limit, _mm256_and_si256 (_mm256_castps_si256 (v), absMask)));
    }
    static T add (T a, T b) noexcept { return _mm256_add_ps (a, b); }
    static T sub (T a, T b) noexcept { return _mm256_sub_ps (a, b); }
    static T mul (T a, T b) noexcept { return _mm256_mul_ps (a, b); }
    static T bitAnd (T a, T b) noexcept { return _mm256_and_ps (a, b); }
    /** b where mask is clear, 0 where it is set. */
    static T andNot (T mask, T b) noexcept { return _mm256_andnot_ps (mask, b); }
    static T lessThan (T a, T b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
    static T lessEqual (T a, T b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LE_OQ); }
    /** a where mask is set, else b. */
    static T select (T mask, T a, T b) noexcept { return _mm256_blendv_ps (b, a, mask); }

    /** Lanes rotated up by S (the top S lanes come round to the bottom). */
    template <int S>
    static T rotate (T v) noexcept
    {
        if constexpr (S == 1)
            return _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (7, 0, 1, 2, 3, 4, 5, 6));
        else
            return _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (6, 7, 0, 1, 2, 3, 4, 5));
    }
    /** Lanes shifted up by S, the top S lanes of prev entering at the bottom. */
    template <int S>
    static T shift (T v, T prev) noexcept
    {
        return _mm256_blend_ps (rotate<S> (v), rotate<S> (prev), (1 << S) - 1);
    }
    /** The new samples in lanes 0 to S - 1 (other lanes unused). */
    template <int S>
    static T inject (const float* a, const float* b) noexcept
    {
        if constexpr (S == 1)
            return _mm256_castps128_ps256 (_mm_load_ss (a));
        else
            return _mm256_castps128_ps256 (_mm_unpacklo_ps (_mm_load_ss (a), _mm_load_ss (b)));
    }
    /** Lanes shifted up by S, the injected samples entering at the bottom. */
    template <int S>
    static T shiftInject (T v, T injected) noexcept
    {
        return _mm256_blend_ps (rotate<S> (v), injected, (1 << S) - 1);
    }

    static __m256i lane (int i) noexcept { return _mm256_set1_epi32 (i & 7); }
    static void storeLane (float* p, T v, __m256i sel) noexcept
    {
        _mm_store_ss (p, _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (v, sel)));
    }
};

#include "SosWavefrontKernel.inl"
} // namespace

wavefront::detail::Kernel wavefront::detail::BC_EIGHT_LANE_KERNEL (int stride, int vectors, bool gains, bool highPass,
                                                                   bool outputDc) noexcept
{
    return kernelFor<Avx2> (stride, vectors, gains, highPass, outputDc);
}

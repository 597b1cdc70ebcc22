// The transform's stages for the baseline instruction set.

#include "FFTPaths.h"

#include <emmintrin.h>

namespace
{
/** The operations the vector stages need, on two complex points in SSE2. */
struct FftVec
{
    using T = __m128;
    static constexpr int width = 4; ///< floats: two complex points

    static T load (const float* p) noexcept { return _mm_loadu_ps (p); }
    static void store (float* p, T v) noexcept { _mm_storeu_ps (p, v); }
    static T set1 (float v) noexcept { return _mm_set1_ps (v); }
    static T add (T a, T b) noexcept { return _mm_add_ps (a, b); }
    static T sub (T a, T b) noexcept { return _mm_sub_ps (a, b); }
    static T mul (T a, T b) noexcept { return _mm_mul_ps (a, b); }
    /** Real and imaginary parts swapped. */
    static T swapPairs (T v) noexcept { return _mm_shuffle_ps (v, v, 0xB1); }
    /** Imaginary parts negated. */
    static T negateOdd (T v) noexcept { return _mm_xor_ps (v, _mm_castsi128_ps (_mm_setr_epi32 (0, (int) 0x80000000, 0, (int) 0x80000000))); }
    /** a - b in the real parts, a + b in the imaginary parts. */
    static T subAdd (T a, T b) noexcept
    {
        return _mm_add_ps (a, _mm_xor_ps (b, _mm_castsi128_ps (_mm_setr_epi32 ((int) 0x80000000, 0, (int) 0x80000000, 0))));
    }
};

#include "FFTKernel.inl"
} // namespace

void fftBaseline::bitReversal (int n, float* a) noexcept { Transform::bitReversal (n, a); }
void fftBaseline::stage (int n, int l, float* a, const float* w) noexcept { Transform::stage (n, l, a, w); }
void fftBaseline::forwardStages (int n, float* a, const float* w) noexcept { Transform::forwardStages (n, a, w); }
void fftBaseline::inverse (int n, float* a, const float* w) noexcept { Transform::inverse (n, a, w); }
void fftBaseline::multiplyAccumulate (float* yr, float* yi, const float* xr, const float* xi, const float* hr, const float* hi,
                              int n) noexcept
{
    spectrumMultiplyAccumulate (yr, yi, xr, xi, hr, hi, n);
}

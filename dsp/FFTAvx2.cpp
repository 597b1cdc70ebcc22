// The transform's stages for AVX2; this source alone is compiled for AVX2
// and only runs when the processor has it.

#include "FFTPaths.h"

#include <immintrin.h>

namespace
{
/** The operations the vector stages need, on four complex points in AVX2. */
struct FftVec
{
    using T = __m256;
    static constexpr int width = 8; ///< floats: four complex points

    static T load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    static void store (float* p, T v) noexcept { _mm256_storeu_ps (p, v); }
    static T set1 (float v) noexcept { return _mm256_set1_ps (v); }
    static T add (T a, T b) noexcept { return _mm256_add_ps (a, b); }
    static T sub (T a, T b) noexcept { return _mm256_sub_ps (a, b); }
    static T mul (T a, T b) noexcept { return _mm256_mul_ps (a, b); }
    /** Real and imaginary parts swapped. */
    static T swapPairs (T v) noexcept { return _mm256_permute_ps (v, 0xB1); }
    /** Imaginary parts negated. */
    static T negateOdd (T v) noexcept
    {
        return _mm256_xor_ps (v, _mm256_castsi256_ps (_mm256_setr_epi32 (0, (int) 0x80000000, 0, (int) 0x80000000, 0,
                                                                          (int) 0x80000000, 0, (int) 0x80000000)));
    }
    /** a - b in the real parts, a + b in the imaginary parts. */
    static T subAdd (T a, T b) noexcept { return _mm256_addsub_ps (a, b); }
};

#include "FFTKernel.inl"
} // namespace

void fftAvx2::bitReversal (int n, float* a) noexcept { Transform::bitReversal (n, a); }
void fftAvx2::stage (int n, int l, float* a, const float* w) noexcept { Transform::stage (n, l, a, w); }
void fftAvx2::forwardStages (int n, float* a, const float* w) noexcept { Transform::forwardStages (n, a, w); }
void fftAvx2::inverse (int n, float* a, const float* w) noexcept { Transform::inverse (n, a, w); }
void fftAvx2::multiplyAccumulate (float* yr, float* yi, const float* xr, const float* xi, const float* hr, const float* hi,
                              int n) noexcept
{
    spectrumMultiplyAccumulate (yr, yi, xr, xi, hr, hi, n);
}

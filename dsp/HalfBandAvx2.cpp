// HalfBandOversampler's sums eight outputs at a time with AVX2. This source
// alone is compiled for AVX2 and only runs when the processor has it.

#include <immintrin.h>

namespace
{
struct Avx2
{
    static constexpr int width = 8;
    static __m256 zero() noexcept { return _mm256_setzero_ps(); }
    static __m256 fill (float v) noexcept { return _mm256_set1_ps (v); }
    static __m256 load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    static void store (float* p, __m256 v) noexcept { _mm256_storeu_ps (p, v); }
    static __m256 add (__m256 x, __m256 y) noexcept { return _mm256_add_ps (x, y); }
    static __m256 mul (__m256 x, __m256 y) noexcept { return _mm256_mul_ps (x, y); }
};

#include "HalfBandKernel.inl"
} // namespace

/** HalfBandOversampler::halfBandSum with AVX2 (declared in HalfBandOversampler.cpp). */
void halfBandSumAvx2 (float* out, const float* a, const float* b, float centre, const float* taps, int P,
                      int n) noexcept
{
    halfBandSumKernel<Avx2> (out, a, b, centre, taps, P, n);
}

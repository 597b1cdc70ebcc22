// The valve curve read eight samples at a time with AVX2 gathers. This source
// alone is compiled for AVX2 and only runs when the processor has it.

#include <immintrin.h>

namespace
{
/** ValveStage::lookup on eight samples: the same clamping and the same
    interpolation arithmetic, lane by lane. */
inline __m256 shape (const float* T, __m256 x) noexcept
{
    const __m256 one = _mm256_set1_ps (1.0f);
    const __m256 t = _mm256_mul_ps (_mm256_add_ps (x, one), _mm256_set1_ps (32768.0f));
    const __m256 low = _mm256_cmp_ps (t, one, _CMP_NGE_UQ); // ! (t >= 1), NaN included
    const __m256 high = _mm256_cmp_ps (t, _mm256_set1_ps (65534.0f), _CMP_GE_OQ);
    // Lanes answered by an end of the curve read at a harmless index.
    const __m256 inside = _mm256_blendv_ps (t, one, _mm256_or_ps (low, high));
    const __m256i i = _mm256_cvttps_epi32 (inside);
    const __m256 a = _mm256_i32gather_ps (T, i, 4);
    const __m256 b = _mm256_i32gather_ps (T + 1, i, 4);
    const __m256 r = _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (inside, _mm256_cvtepi32_ps (i)), _mm256_sub_ps (b, a)));
    const __m256 clampedLow = _mm256_blendv_ps (r, _mm256_set1_ps (T[0]), low);
    return _mm256_blendv_ps (clampedLow, _mm256_set1_ps (T[65534]), high);
}
} // namespace

/** ValveStage::Apply with AVX2 (declared in ValveStage.cpp). */
void valveStageApplyAvx2 (const float* T, float* x, int n) noexcept
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps (x + i, shape (T, _mm256_loadu_ps (x + i)));
    if (i < n)
    {
        float last[8] = {};
        for (int k = 0; k < n - i; ++k)
            last[k] = x[i + k];
        _mm256_storeu_ps (last, shape (T, _mm256_loadu_ps (last)));
        for (int k = 0; k < n - i; ++k)
            x[i + k] = last[k];
    }
}

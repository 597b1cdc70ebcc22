// ValveAntialias's two passes four samples at a time with AVX2. This source
// alone is compiled for AVX2 and only runs when the processor has it. Every
// lane does the double-precision operations of the plain loops in
// ValveAntialias.cpp in the same order, so the results are the same bits.

#include "ValveStage.h"

#include <cmath>
#include <immintrin.h>

namespace
{
constexpr int lastEntry = 65534;

inline __m256d select (__m256d mask, __m256d whereTrue, __m256d otherwise) noexcept
{
    return _mm256_blendv_pd (otherwise, whereTrue, mask);
}
} // namespace

/** ValveAntialias's positions and integrals for x[0] to x[n - 1] (declared
    in ValveAntialias.cpp). */
void valveAntialiasIntegralsAvx2 (const float* T, const double* C, const float* x, double* t, double* g,
                                  int n) noexcept
{
    const __m256d one = _mm256_set1_pd (1.0), last = _mm256_set1_pd ((double) lastEntry);
    const __m256d firstValue = _mm256_set1_pd ((double) T[0]), lastValue = _mm256_set1_pd ((double) T[lastEntry]);
    const __m256d lastIntegral = _mm256_set1_pd (C[lastEntry]);
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m256d in = _mm256_cvtps_pd (_mm_loadu_ps (x + k));
        const __m256d finite = _mm256_cmp_pd (_mm256_sub_pd (in, in), _mm256_setzero_pd(), _CMP_EQ_OQ);
        const __m256d scaled = _mm256_mul_pd (_mm256_add_pd (in, one), _mm256_set1_pd (32768.0));
        const __m256d bounded = _mm256_min_pd (_mm256_max_pd (scaled, _mm256_set1_pd (-1.0e6)), _mm256_set1_pd (1.0e6));
        const __m256d tk = _mm256_and_pd (bounded, finite); // 0 where the input is not finite

        const __m256d low = _mm256_cmp_pd (tk, one, _CMP_LT_OQ);
        const __m256d high = _mm256_cmp_pd (tk, last, _CMP_GE_OQ);
        const __m256d inside = select (_mm256_or_pd (low, high), one, tk); // a harmless index elsewhere
        const __m128i i = _mm256_cvttpd_epi32 (inside);
        const __m256d d = _mm256_sub_pd (inside, _mm256_cvtepi32_pd (i));
        // The table entries by plain loads: the curve's two neighbouring
        // entries as one 64-bit load per lane, then regrouped. (Gathers cost
        // more than this on several processors.)
        alignas (16) int index[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), i);
        const __m256d c = _mm256_set_pd (C[index[3]], C[index[2]], C[index[1]], C[index[0]]);
        auto pair = [T] (int e) { return _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (T + e)); };
        const __m128 lo = _mm_castsi128_ps (_mm_unpacklo_epi64 (pair (index[0]), pair (index[1])));
        const __m128 hi = _mm_castsi128_ps (_mm_unpacklo_epi64 (pair (index[2]), pair (index[3])));
        const __m256d a = _mm256_cvtps_pd (_mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)));
        const __m256d b = _mm256_cvtps_pd (_mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)));
        const __m256d within = _mm256_add_pd (
            _mm256_add_pd (c, _mm256_mul_pd (a, d)),
            _mm256_mul_pd (_mm256_mul_pd (_mm256_mul_pd (_mm256_set1_pd (0.5), _mm256_sub_pd (b, a)), d), d));
        const __m256d below = _mm256_mul_pd (firstValue, tk);
        const __m256d above = _mm256_add_pd (lastIntegral, _mm256_mul_pd (lastValue, _mm256_sub_pd (tk, last)));
        _mm256_storeu_pd (t + k, tk);
        _mm256_storeu_pd (g + k, select (high, above, select (low, below, within)));
    }
    for (; k < n; ++k)
    {
        // The tail through the same arithmetic, one lane wide.
        float in[4] = { x[k], 0.0f, 0.0f, 0.0f };
        double tt[4], gg[4];
        valveAntialiasIntegralsAvx2 (T, C, in, tt, gg, 4);
        t[k] = tt[0];
        g[k] = gg[0];
    }
}

/** ValveAntialias's outputs from positions and integrals, t[-1] and g[-1]
    being the previous input's (declared in ValveAntialias.cpp). */
void valveAntialiasQuotientsAvx2 (const float* T, const double* t, const double* g, float* y, int n,
                                  double closeInputs) noexcept
{
    const __m256d close = _mm256_set1_pd (closeInputs);
    const __m256d magnitude = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffLL));
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m256d dt = _mm256_sub_pd (_mm256_loadu_pd (t + k), _mm256_loadu_pd (t + k - 1));
        const __m256d dg = _mm256_sub_pd (_mm256_loadu_pd (g + k), _mm256_loadu_pd (g + k - 1));
        const __m256d apart = _mm256_cmp_pd (_mm256_and_pd (dt, magnitude), close, _CMP_GT_OQ);
        _mm_storeu_ps (y + k, _mm256_cvtpd_ps (_mm256_div_pd (dg, dt)));
        if (_mm256_movemask_pd (apart) != 0xf)
            for (int j = k; j < k + 4; ++j)
                if (! (std::abs (t[j] - t[j - 1]) > closeInputs))
                    y[j] = ValveStage::lookup (T, (float) (0.5 * (t[j] + t[j - 1]) / 32768.0 - 1.0));
    }
    for (; k < n; ++k)
        y[k] = std::abs (t[k] - t[k - 1]) > closeInputs
                   ? (float) ((g[k] - g[k - 1]) / (t[k] - t[k - 1]))
                   : ValveStage::lookup (T, (float) (0.5 * (t[k] + t[k - 1]) / 32768.0 - 1.0));
}

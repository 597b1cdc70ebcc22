#include "HalfBandOversampler.h"

#include "SimdPath.h"
#include "tables/Tables.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

/** Defined in HalfBandAvx2.cpp, which is compiled for AVX2. */
void halfBandSumAvx2 (float* out, const float* a, const float* b, float centre, const float* taps, int P,
                      int n) noexcept;

namespace
{
struct Sse2
{
    static constexpr int width = 4;
    static __m128 zero() noexcept { return _mm_setzero_ps(); }
    static __m128 fill (float v) noexcept { return _mm_set1_ps (v); }
    static __m128 load (const float* p) noexcept { return _mm_loadu_ps (p); }
    static void store (float* p, __m128 v) noexcept { _mm_storeu_ps (p, v); }
    static __m128 add (__m128 x, __m128 y) noexcept { return _mm_add_ps (x, y); }
    static __m128 mul (__m128 x, __m128 y) noexcept { return _mm_mul_ps (x, y); }
};

#include "HalfBandKernel.inl"

struct StageTable
{
    const float* taps;
    int P;
};

const StageTable stageTables[HalfBandOversampler::maxStages] = {
    { tables::halfBandStage1, (int) std::size (tables::halfBandStage1) },
    { tables::halfBandStage2, (int) std::size (tables::halfBandStage2) },
    { tables::halfBandStage3, (int) std::size (tables::halfBandStage3) },
    { tables::halfBandStage4, (int) std::size (tables::halfBandStage4) },
};

int stagesFor (int factor) noexcept
{
    return factor == 16 ? 4 : factor == 8 ? 3 : factor == 4 ? 2 : 1;
}

/** The trip's delay in base-rate samples, and each stage's choice of the
    samples it keeps going down. Delays, from the top stage down, in samples
    of each stage's high rate: interpolation delays by 2P - 1, decimation
    keeping even samples by 2P - 1 and keeping odd ones by 2P - 2. Each stage
    keeps the samples that make its whole delay even, a whole number at its
    low rate. */
int planTrip (int stageCount, int* phases) noexcept
{
    int delay = 0; // of the stages above, at the current stage's high rate
    for (int s = stageCount - 1; s >= 0; --s)
    {
        const int phase = delay & 1;
        phases[s] = phase;
        delay = (4 * stageTables[s].P - 2 - phase + delay) / 2;
    }
    return delay;
}

/** Keeps the last `history` samples of history + block at the front. */
void keepHistory (std::vector<float>& buffer, int history, int length) noexcept
{
    std::memmove (buffer.data(), buffer.data() + length, (size_t) history * sizeof (float));
}
} // namespace

void HalfBandOversampler::halfBandSum (float* out, const float* a, const float* b, float centre, const float* taps,
                                       int P, int n) noexcept
{
    if (simdPath() != SimdPath::baseline)
        halfBandSumAvx2 (out, a, b, centre, taps, P, n);
    else
        halfBandSumKernel<Sse2> (out, a, b, centre, taps, P, n);
}

void HalfBandOversampler::prepare (int factor, int maxBlock)
{
    stageCount = stagesFor (factor);
    const int maxBlockLength = std::max (1, maxBlock);
    for (int s = 0; s < stageCount; ++s)
    {
        auto& stage = stages[s];
        stage.taps = stageTables[s].taps;
        stage.P = stageTables[s].P;
        stage.history = 2 * stage.P - 1;
        stage.upTaps.resize ((size_t) stage.P);
        for (int i = 0; i < stage.P; ++i)
            stage.upTaps[(size_t) i] = 2.0f * stage.taps[i];
        const size_t low = (size_t) maxBlockLength << s; // the stage's low-rate block
        stage.upInput.assign ((size_t) stage.history + low, 0.0f);
        stage.even.assign ((size_t) stage.history + low, 0.0f);
        stage.odd.assign ((size_t) stage.history + low, 0.0f);
        stage.scratch.assign (low, 0.0f);
    }
    for (int s = stageCount; s < maxStages; ++s)
        stages[s] = Stage();
    top.assign ((size_t) maxBlockLength << stageCount, 0.0f);
    downLevel.assign ((size_t) maxBlockLength << (stageCount - 1), 0.0f);

    int phases[maxStages] {};
    totalLatency = planTrip (stageCount, phases);
    for (int s = 0; s < stageCount; ++s)
        stages[s].phase = phases[s];
}

int HalfBandOversampler::latencyFor (int factor) noexcept
{
    int phases[maxStages] {};
    return planTrip (stagesFor (factor), phases);
}

void HalfBandOversampler::reset() noexcept
{
    for (int s = 0; s < stageCount; ++s)
        for (auto* v : { &stages[s].upInput, &stages[s].even, &stages[s].odd })
            std::fill (v->begin(), v->end(), 0.0f);
}

float* HalfBandOversampler::up (const float* x, int n) noexcept
{
    std::copy (x, x + n, stages[0].upInput.data() + stages[0].history);
    for (int s = 0; s < stageCount; ++s)
    {
        auto& stage = stages[s];
        const int length = n << s;
        const float* in = stage.upInput.data() + stage.history;
        float* even = stage.scratch.data();
        halfBandSum (even, in, nullptr, 0.0f, stage.upTaps.data(), stage.P, length);
        float* dest = s + 1 < stageCount ? stages[s + 1].upInput.data() + stages[s + 1].history : top.data();
        // The odd outputs meet only the centre tap (1/2, doubled): the input,
        // delayed.
        const float* delayed = in - (stage.P - 1);
        for (int m = 0; m < length; ++m)
        {
            dest[2 * m] = even[m];
            dest[2 * m + 1] = delayed[m];
        }
        keepHistory (stage.upInput, stage.history, length);
    }
    return top.data();
}

void HalfBandOversampler::down (float* out, int n) noexcept
{
    for (int s = stageCount - 1; s >= 0; --s)
    {
        auto& stage = stages[s];
        const int length = n << s;
        const float* src = s == stageCount - 1 ? top.data() : downLevel.data();
        float* even = stage.even.data() + stage.history;
        float* odd = stage.odd.data() + stage.history;
        for (int m = 0; m < length; ++m)
        {
            even[m] = src[2 * m];
            odd[m] = src[2 * m + 1];
        }
        float* dest = s == 0 ? out : downLevel.data();
        // Keeping even samples, the centre tap meets the odd ones P samples
        // back; keeping odd ones, the even ones P - 1 back.
        if (stage.phase == 0)
            halfBandSum (dest, even, odd - stage.P, 0.5f, stage.taps, stage.P, length);
        else
            halfBandSum (dest, odd, even - (stage.P - 1), 0.5f, stage.taps, stage.P, length);
        keepHistory (stage.even, stage.history, length);
        keepHistory (stage.odd, stage.history, length);
    }
}

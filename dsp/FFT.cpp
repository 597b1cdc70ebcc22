/*
 * Dispatches each transform routine to the AVX2 or the baseline kernels by the processor's SIMD
 * path, and builds the twiddle table here. cdftForward is the entry point: it builds the table
 * when needed, bit-reverses the input, then runs the forward stages.
 */
#include "FFT.h"

#include "FFTPaths.h"
#include "SimdPath.h"

#include <cmath>

void makeTwiddleTable (int n, int* ip, float* w) noexcept
{
    // The table is nw = n/4 floats; e.g. n = 64 floats (32 points) gives nw = 16, i.e. 8 complex
    // twiddles.
    const int nw = n >> 2;
    ip[0] = nw;
    ip[1] = 1;
    // For n up to 8 nothing is written to w; only ip is set.
    if (nw <= 2)
        return;

    // The first eighth of the circle by cos/sin, the second eighth by symmetry
    // (cos and sin swapped), then the bit-reversed order the stages read.
    const int nwh = nw >> 1;
    // Each float pair j covers the angle delta * j, so the entry at nwh is pi/4; e.g. nw = 16
    // gives nwh = 8 and delta = pi/32.
    const float delta = 0.7853982f / static_cast<float> (nwh);
    w[0] = 1.0f;
    w[1] = 0.0f;
    // At pi/4 cosine and sine are equal, so both parts take the same value.
    w[nwh] = w[nwh + 1] = std::cos (delta * static_cast<float> (nwh));
    if (nwh > 2)
    {
        for (int j = 2; j < nwh; j += 2)
        {
            const float angle = delta * static_cast<float> (j);
            const float x = std::cos (angle);
            const float y = std::sin (angle);
            w[j] = x;
            w[j + 1] = y;
            w[nw - j] = y;
            w[nw - j + 1] = x;
        }
        bitrv2 (nw, ip + 2, w);
    }
}

void bitrv2 (int n, int* /*ip*/, float* a) noexcept
{
    // The path is checked on every call, and any path other than baseline takes the AVX2 kernels.
    if (simdPath() != SimdPath::baseline)
        fftAvx2::bitReversal (n, a);
    else
        fftBaseline::bitReversal (n, a);
}

void cft1st (int n, float* a, const float* w) noexcept
{
    cftmdl (n, 2, a, w);
}

void cftmdl (int n, int l, float* a, const float* w) noexcept
{
    if (simdPath() != SimdPath::baseline)
        fftAvx2::stage (n, l, a, w);
    else
        fftBaseline::stage (n, l, a, w);
}

void cftfsub (int n, float* a, const float* w) noexcept
{
    if (simdPath() != SimdPath::baseline)
        fftAvx2::forwardStages (n, a, w);
    else
        fftBaseline::forwardStages (n, a, w);
}

void invcdft (int n, float* a, int* /*ip*/, const float* w) noexcept
{
    if (simdPath() != SimdPath::baseline)
        fftAvx2::inverse (n, a, w);
    else
        fftBaseline::inverse (n, a, w);
}

void spectrumMultiplyAdd (float* yr, float* yi, const float* xr, const float* xi, const float* hr, const float* hi,
                          int n) noexcept
{
    if (simdPath() != SimdPath::baseline)
        fftAvx2::multiplyAccumulate (yr, yi, xr, xi, hr, hi, n);
    else
        fftBaseline::multiplyAccumulate (yr, yi, xr, xi, hr, hi, n);
}

void cdftForward (int n, float* a, int* ip, float* w) noexcept
{
    // A table at least as large as n is reused; e.g. one built for n = 1024 (ip[0] = 256) also
    // serves n = 512.
    if (ip[0] * 4 < n)
        makeTwiddleTable (n, ip, w);
    if (n > 4)
        bitrv2 (n, ip + 2, a);
    cftfsub (n, a, w);
}

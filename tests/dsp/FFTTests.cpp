/*
 * Tests the complex FFT routines, their work tables and the spectrum multiply-add. Random complex
 * points are interleaved as real/imaginary float pairs, transformed in place, and compared with a
 * naive double-precision DFT at chosen bins, with error measured relative to the spectrum's RMS.
 * Later tests check the layout of the work tables and reuse of a larger table by smaller
 * transforms. They also check that each SIMD path the processor supports reproduces a scalar
 * radix-4 written here, bit for bit. Tests that switch path save the current one first and restore
 * it at the end.
 */
#include "dsp/FFT.h"
#include "dsp/SimdPath.h"
#include "Reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace
{
using cd = std::complex<double>;

// Work tables for one transform, zero-initialised. 32768 entries each are enough for the largest
// size used, 16384 points, which is passed as 32768 floats.
struct Workspace
{
    std::vector<int> ip = std::vector<int> (32768, 0);
    std::vector<float> w = std::vector<float> (32768, 0.0f);
};

// Point k becomes floats 2k (real) and 2k+1 (imaginary), narrowed from double. This is the layout
// every routine here takes, with the length given in floats, i.e. twice the point count.
std::vector<float> interleave (const std::vector<cd>& x)
{
    std::vector<float> a;
    for (auto& v : x)
    {
        a.push_back ((float) v.real());
        a.push_back ((float) v.imag());
    }
    return a;
}

std::vector<cd> randomPoints (size_t n, uint32_t seed)
{
    // The imaginary parts use a different seed so they are not a copy of the real parts.
    auto re = ref::noise (n, seed);
    auto im = ref::noise (n, seed + 1000);
    std::vector<cd> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = cd ((double) re[i], (double) im[i]);
    return x;
}

/** Largest error at the checked bins, relative to the spectrum's RMS. */
double relativeError (const std::vector<float>& a, const std::vector<cd>& expected, const std::vector<size_t>& bins)
{
    double power = 0.0;
    for (auto& v : expected)
        power += std::norm (v);
    // Dividing by the RMS makes the error independent of scale. If every expected bin has
    // magnitude 4, the RMS is 4, so an absolute error of 4e-6 counts as 1e-6.
    const double rms = std::sqrt (power / (double) expected.size());
    double worst = 0.0;
    for (size_t k : bins)
        worst = std::max (worst, std::abs (cd (a[2 * k], a[2 * k + 1]) - expected[k]) / rms);
    return worst;
}

/** Every bin for small sizes; for large ones a spread of bins including the
    edges, so the naive reference stays cheap. */
std::vector<size_t> binsToCheck (size_t n)
{
    std::vector<size_t> bins;
    if (n <= 1024)
    {
        for (size_t k = 0; k < n; ++k)
            bins.push_back (k);
        return bins;
    }
    // For n = 2048 these are 0, 1, 2, 512, 1023, 1024, 1025 and 2047. The stride loop then adds 3,
    // 1000 and 1997. A repeated bin only gets checked twice.
    for (size_t k : { (size_t) 0, (size_t) 1, (size_t) 2, n / 4, n / 2 - 1, n / 2, n / 2 + 1, n - 1 })
        bins.push_back (k);
    for (size_t k = 3; k < n; k += 997)
        bins.push_back (k);
    return bins;
}

/** The DFT of x, only at the given bins (the others left at zero). */
std::vector<cd> dftAt (const std::vector<cd>& x, int sign, const std::vector<size_t>& bins)
{
    // binsToCheck returns every bin at these sizes, so the full reference DFT is just as cheap.
    if (x.size() <= 1024)
        return ref::dft (x, sign);
    std::vector<cd> out (x.size());
    const size_t n = x.size();
    for (size_t k : bins)
    {
        cd sum = 0.0;
        for (size_t j = 0; j < n; ++j)
            sum += x[j] * std::polar (1.0, sign * 2.0 * ref::pi * (double) ((j * k) % n) / (double) n);
        out[k] = sum;
    }
    return out;
}

const size_t sizes[] = { 2, 4, 8, 16, 32, 64, 128, 1024, 2048, 16384 };

// Both directions against a naive double-precision DFT; the sizes cover a
// final radix-4 stage (log2 N even) and a final radix-2 stage (odd).
TEST (FFT, MatchesNaiveDftBothDirections)
{
    for (size_t n : sizes)
    {
        const auto x = randomPoints (n, (uint32_t) n);
        const auto bins = binsToCheck (n);
        // The bound grows with the number of stages. For n = 1024 it is 2e-7 * 11 * 4 = 8.8e-6.
        const double tolerance = 2e-7 * (std::log2 ((double) n) + 1.0) * 4.0;

        Workspace ws;
        auto a = interleave (x);
        cdftForward ((int) (2 * n), a.data(), ws.ip.data(), ws.w.data());
        // Forward is checked against sign +1, e^(+2πijk/N), and inverse against sign -1.
        EXPECT_LT (relativeError (a, dftAt (x, +1, bins), bins), tolerance) << "forward N = " << n;

        auto b = interleave (x);
        // This reuses the work tables from the forward call on the same Workspace. The impulse
        // test builds fresh tables with makeTwiddleTable before its inverse call.
        invcdft ((int) (2 * n), b.data(), ws.ip.data(), ws.w.data());
        EXPECT_LT (relativeError (b, dftAt (x, -1, bins), bins), tolerance) << "inverse N = " << n;
    }
}

TEST (FFT, ForwardThenInverseGivesNTimesTheInput)
{
    for (size_t n : sizes)
    {
        const auto x = randomPoints (n, 77);
        Workspace ws;
        auto a = interleave (x);
        cdftForward ((int) (2 * n), a.data(), ws.ip.data(), ws.w.data());
        invcdft ((int) (2 * n), a.data(), ws.ip.data(), ws.w.data());
        double worst = 0.0;
        for (size_t k = 0; k < n; ++k)
            worst = std::max (worst, std::abs (cd (a[2 * k], a[2 * k + 1]) / (double) n - x[k]));
        // The bound is 1e-6 * log2(n + 1), e.g. about 1.58e-6 for n = 2.
        EXPECT_LT (worst, 1e-6 * std::log2 ((double) n + 1.0)) << n;
    }
}

// Unit impulses: at point 0 all ones both ways; at point 1 the forward
// transform is e^(+2 pi i k / N), for N = 4 exactly 1, i, -1, -i.
TEST (FFT, ImpulsesAndSign)
{
    Workspace ws;
    // This is N = 4, given as 8 floats, with the impulse at point 1. The exact values 1, i, -1, -i
    // are expected without rounding slack.
    std::vector<float> a { 0, 0, 1, 0, 0, 0, 0, 0 };
    cdftForward (8, a.data(), ws.ip.data(), ws.w.data());
    EXPECT_EQ (a, (std::vector<float> { 1, 0, 0, 1, -1, 0, 0, -1 }));

    for (size_t n : { (size_t) 2, (size_t) 8, (size_t) 512 })
    {
        for (int dir : { +1, -1 })
        {
            std::vector<float> b (2 * n, 0.0f);
            b[0] = 1.0f;
            Workspace w2;
            if (dir > 0)
                cdftForward ((int) (2 * n), b.data(), w2.ip.data(), w2.w.data());
            else
            {
                // A fresh Workspace is used here, so the tables are built explicitly before the
                // inverse. The forward branch calls cdftForward on fresh tables directly.
                makeTwiddleTable ((int) (2 * n), w2.ip.data(), w2.w.data());
                invcdft ((int) (2 * n), b.data(), w2.ip.data(), w2.w.data());
            }
            for (size_t k = 0; k < n; ++k)
            {
                EXPECT_EQ (b[2 * k], 1.0f);
                EXPECT_EQ (b[2 * k + 1], 0.0f);
            }
        }
    }
}

// The work tables as the stages read them: ip[0] = N/2, ip[1] = 1, and w
// holding e^(2 pi i m / N) for m < N/4 in bit-reversed order of m.
TEST (FFT, TwiddleTableLayout)
{
    Workspace ws;
    makeTwiddleTable (2 * 64, ws.ip.data(), ws.w.data());
    EXPECT_EQ (ws.ip[0], 32);
    EXPECT_EQ (ws.ip[1], 1);
    for (int c = 0; c < 16; ++c)
    {
        // This reverses the 4 bits of c. For example c = 1 gives m = 8, so w[2] and w[3] hold cos
        // and sin of 2π·8/64 = π/4, which is why they are checked equal below. There are 16
        // entries because N/4 = 16 for 64 points.
        const int m = ((c & 1) << 3) | ((c & 2) << 1) | ((c & 4) >> 1) | ((c & 8) >> 3);
        EXPECT_NEAR (ws.w[(size_t) (2 * c)], std::cos (2.0 * ref::pi * m / 64.0), 1e-7) << c;
        EXPECT_NEAR (ws.w[(size_t) (2 * c + 1)], std::sin (2.0 * ref::pi * m / 64.0), 1e-7) << c;
    }
    EXPECT_EQ (ws.w[2], ws.w[3]); // cos(pi/4) twice
}

// A table built for a large transform serves a smaller one, and the forward
// routine does not rebuild it (ip[0] stays).
TEST (FFT, LargerTableServesSmallerTransforms)
{
    Workspace ws;
    makeTwiddleTable (2 * 16384, ws.ip.data(), ws.w.data());
    for (size_t n : { (size_t) 16, (size_t) 32, (size_t) 256 })
    {
        const auto x = randomPoints (n, 5);
        auto a = interleave (x);
        cdftForward ((int) (2 * n), a.data(), ws.ip.data(), ws.w.data());
        // 8192 is half of 16384, the size the table was built for. It stays unchanged after each
        // smaller forward transform.
        EXPECT_EQ (ws.ip[0], 8192);
        const auto bins = binsToCheck (n);
        EXPECT_LT (relativeError (a, ref::dft (x, +1), bins), 1e-5) << n;
    }
}
} // namespace

// The transform's vector stages (AVX2, and the baseline's SSE2) must give
// the bits of the scalar arithmetic: every size, both directions, on each
// path this processor has, against a plain scalar radix-4 written here.
namespace
{
// The reference for the bit-exact test. The inverse conjugates the input and output by negating
// the imaginary floats. Points are first put in bit-reversed order, then radix-4 stages run with
// twiddles from w. The final stage is either an untwiddled radix-4 or a radix-2, depending on log2
// of the point count.
void scalarTransform (int n, float* a, const float* w, bool inverse)
{
    const int points = n >> 1;
    if (inverse)
        for (int k = 1; k < n; k += 2)
            a[k] = -a[k];
    if (points > 2)
    {
        // r holds j bit-reversed and is advanced by a reversed increment: clear the leading set
        // bits from the top, then set the next one. For 8 points, j = 1 gives r = 4, j = 2 gives r
        // = 2, and j = 3 gives r = 6. Swapping only when j < r exchanges each pair once.
        for (int j = 0, r = 0; j < points; ++j)
        {
            if (j < r)
            {
                std::swap (a[2 * j], a[2 * r]);
                std::swap (a[2 * j + 1], a[2 * r + 1]);
            }
            int bit = points >> 1;
            for (; (r & bit) != 0; bit >>= 1)
                r ^= bit;
            r |= bit;
        }
    }
    // l is the stride in floats between the four legs of a butterfly. Group c spans 4l floats and
    // uses twiddle w[2c], w[2c+1]; its square and cube are derived in float. Group 0 and the final
    // stage use twiddle 1 and skip the multiply. Bit equality depends on doing these float
    // operations in exactly this order.
    auto stage = [&] (int l, bool lastPlain) {
        for (int c = 0, base = 0; base < n; ++c, base += 4 * l)
        {
            float w1r = 1, w1i = 0, w2r = 1, w2i = 0, w3r = 1, w3i = 0;
            const bool plain = c == 0 || lastPlain;
            if (! plain)
            {
                w1r = w[2 * c];
                w1i = w[2 * c + 1];
                w2r = w1r * w1r - w1i * w1i;
                w2i = 2.0f * w1r * w1i;
                w3r = w2r * w1r - w2i * w1i;
                w3i = w2r * w1i + w2i * w1r;
            }
            for (int j = base; j < base + l; j += 2)
            {
                const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
                const float x0r = a[j] + a[j1], x0i = a[j + 1] + a[j1 + 1];
                const float x1r = a[j] - a[j1], x1i = a[j + 1] - a[j1 + 1];
                const float x2r = a[j2] + a[j3], x2i = a[j2 + 1] + a[j3 + 1];
                const float x3r = a[j2] - a[j3], x3i = a[j2 + 1] - a[j3 + 1];
                a[j] = x0r + x2r;
                a[j + 1] = x0i + x2i;
                // These are x1 + i·x3, x0 - x2 and x1 - i·x3, written to j1, j2 and j3 before
                // twiddling.
                const float t[3][2] = { { x1r - x3i, x1i + x3r }, { x0r - x2r, x0i - x2i }, { x1r + x3i, x1i - x3r } };
                const float tw[3][2] = { { w1r, w1i }, { w2r, w2i }, { w3r, w3i } };
                const int at[3] = { j1, j2, j3 };
                for (int q = 0; q < 3; ++q)
                {
                    if (plain)
                    {
                        a[at[q]] = t[q][0];
                        a[at[q] + 1] = t[q][1];
                    }
                    else
                    {
                        a[at[q]] = tw[q][0] * t[q][0] - tw[q][1] * t[q][1];
                        a[at[q] + 1] = tw[q][0] * t[q][1] + tw[q][1] * t[q][0];
                    }
                }
            }
        }
    };
    // Stages run for l = 2, then 8, 32 and so on, while 4l < n. For 16 points (n = 32) this is
    // stage 2 and then a plain radix-4 at l = 8. For 8 points (n = 16), l stops at 8 with 4l ≠ n,
    // so a radix-2 pairs each float j < 8 with j + 8.
    int l = 2;
    if (n > 8)
    {
        stage (2, false);
        for (l = 8; (l << 2) < n; l <<= 2)
            stage (l, false);
    }
    if ((l << 2) == n)
        stage (l, true);
    else
        for (int j = 0; j < l; j += 2)
            for (int q = 0; q < 2; ++q)
            {
                const float x = a[j + q] - a[j + l + q];
                a[j + q] += a[j + l + q];
                a[j + l + q] = x;
            }
    if (inverse)
        for (int k = 1; k < n; k += 2)
            a[k] = -a[k];
}
} // namespace

TEST (FFT, VectorStagesGiveTheScalarBitsOnEveryPath)
{
    const auto saved = simdPath();
    for (auto path : { SimdPath::baseline, SimdPath::avx2, SimdPath::avx512 })
    {
        // setSimdPath returns false for a path this processor lacks, and that path is skipped.
        if (! setSimdPath (path))
            continue;
        for (int points = 2; points <= 16384; points *= 2)
        {
            const int n = 2 * points;
            std::vector<int> ip ((size_t) n + 2, 0);
            std::vector<float> w ((size_t) n, 0.0f);
            makeTwiddleTable (n, ip.data(), w.data());
            // n floats of noise, i.e. points complex values.
            const auto input = ref::noise ((size_t) n, (uint32_t) points);
            for (bool inverse : { false, true })
            {
                auto a = input, expected = input;
                if (inverse)
                    invcdft (n, a.data(), ip.data(), w.data());
                else
                    cdftForward (n, a.data(), ip.data(), w.data());
                // The scalar version reads the same w as the routine under test, so only the
                // arithmetic is compared.
                scalarTransform (n, expected.data(), w.data(), inverse);
                // memcmp compares exact bits, so even +0 against -0 fails.
                EXPECT_TRUE (std::memcmp (a.data(), expected.data(), sizeof (float) * (size_t) n) == 0)
                    << simdPathName (path) << ", " << points << " points, " << (inverse ? "inverse" : "forward");
            }
        }
    }
    setSimdPath (saved);
}

// The spectra's multiply-add, bin by bin, against the same sums taken one
// float operation at a time, on every path and for lengths around the vector
// widths (the vector body and the scalar rest), infinities and NaNs included.
TEST (FFT, SpectrumMultiplyAddIsEachBinsOwnSum)
{
    const auto saved = simdPath();
    for (auto path : { SimdPath::baseline, SimdPath::avx2, SimdPath::avx512 })
    {
        if (! setSimdPath (path))
            continue;
        // These lengths sit around the vector widths 4, 8 and 16, plus longer lengths with a
        // leftover. They cover both the vector body and the scalar rest.
        for (int n : { 1, 3, 4, 7, 8, 9, 15, 16, 17, 513, 520 })
        {
            // v is six n-float arrays back to back: yr, yi, xr, xi, hr, hi.
            auto v = ref::noise ((size_t) (6 * n), (uint32_t) n);
            // Index 2n is xr[0], set to infinity. Index 5n - 1 is hr[n - 1], set to NaN, so the
            // first and last bins carry the special values.
            v[(size_t) (2 * n)] = std::numeric_limits<float>::infinity();
            v[(size_t) (5 * n) - 1] = std::numeric_limits<float>::quiet_NaN();
            float* yr = v.data();
            float* yi = yr + n;
            const float* xr = yi + n;
            const float* xi = xr + n;
            const float* hr = xi + n;
            const float* hi = hr + n;
            std::vector<float> er ((size_t) n), ei ((size_t) n);
            for (int k = 0; k < n; ++k)
            {
                // volatile forces each product, difference and sum to be rounded to float on its
                // own. This rules out fused multiply-adds and reordering in the expected values.
                volatile float a = xr[k] * hr[k], b = xi[k] * hi[k], c = xr[k] * hi[k], d = xi[k] * hr[k];
                volatile float re = a - b, im = c + d;
                er[(size_t) k] = yr[k] + re;
                ei[(size_t) k] = yi[k] + im;
            }
            spectrumMultiplyAdd (yr, yi, xr, xi, hr, hi, n);
            for (int k = 0; k < n; ++k)
            {
                // Exact bits are required, except that any NaN matches any NaN, since NaN payloads
                // may differ.
                const bool same = (std::memcmp (&yr[k], &er[(size_t) k], sizeof (float)) == 0 || (std::isnan (yr[k]) && std::isnan (er[(size_t) k])))
                               && (std::memcmp (&yi[k], &ei[(size_t) k], sizeof (float)) == 0 || (std::isnan (yi[k]) && std::isnan (ei[(size_t) k])));
                EXPECT_TRUE (same) << simdPathName (path) << ", n " << n << ", bin " << k;
            }
        }
    }
    setSimdPath (saved);
}

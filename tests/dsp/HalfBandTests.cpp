// The valve oversampler's half-band stages against a double-precision
// zero-stuffing and direct convolution, their rejection measured on
// single DFT bins, the whole trip's delay, and the two SIMD paths.

#include "Reference.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/SimdPath.h"
#include "tables/Tables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
constexpr int factors[] = { 2, 4, 8, 16 };
constexpr double baseRate = 48000.0;

/** The whole filter of stage s (0 based) from its distinct taps. */
std::vector<double> stageFilter (int s)
{
    const float* taps[] = { tables::halfBandStage1, tables::halfBandStage2, tables::halfBandStage3,
                            tables::halfBandStage4 };
    const int counts[] = { (int) std::size (tables::halfBandStage1), (int) std::size (tables::halfBandStage2),
                           (int) std::size (tables::halfBandStage3), (int) std::size (tables::halfBandStage4) };
    const int P = counts[s], centre = 2 * P - 1;
    std::vector<double> h ((size_t) (4 * P - 1), 0.0);
    h[(size_t) centre] = 0.5;
    for (int i = 0; i < P; ++i)
    {
        const int d = 2 * (P - i) - 1;
        h[(size_t) (centre - d)] = h[(size_t) (centre + d)] = taps[s][i];
    }
    return h;
}

/** Interpolation by the factor as textbook: each stage puts a zero between
    samples, doubles, and convolves with its filter. */
std::vector<double> referenceUp (const std::vector<float>& x, int factor)
{
    std::vector<double> v (x.begin(), x.end());
    for (int s = 0; (1 << s) < factor; ++s)
    {
        const auto h = stageFilter (s);
        std::vector<double> stuffed (2 * v.size(), 0.0), y (2 * v.size(), 0.0);
        for (size_t m = 0; m < v.size(); ++m)
            stuffed[2 * m] = 2.0 * v[m];
        for (size_t t = 0; t < y.size(); ++t)
            for (size_t k = 0; k < h.size() && k <= t; ++k)
                y[t] += h[k] * stuffed[t - k];
        v = std::move (y);
    }
    return v;
}

/** Runs x through up (and, with a null shaper, straight back down) in blocks
    of the given lengths, in turn. */
struct Trip
{
    std::vector<float> high, out;
};

Trip runTrip (HalfBandOversampler& o, const std::vector<float>& x, const std::vector<int>& blocks)
{
    Trip t;
    size_t at = 0;
    for (size_t b = 0; at < x.size(); ++b)
    {
        const int n = (int) std::min ((size_t) blocks[b % blocks.size()], x.size() - at);
        const float* up = o.up (x.data() + at, n);
        t.high.insert (t.high.end(), up, up + (size_t) n * (size_t) o.factor());
        std::vector<float> y ((size_t) n);
        o.down (y.data(), n);
        t.out.insert (t.out.end(), y.begin(), y.end());
        at += (size_t) n;
    }
    return t;
}

/** Amplitude of the component at f (Hz) over the last `length` samples at
    `rate`: a single DFT bin, scaled so that a sine of amplitude 1 reads 1. */
double amplitudeAt (const std::vector<float>& y, size_t length, double rate, double f)
{
    std::complex<double> sum = 0.0;
    const size_t start = y.size() - length;
    for (size_t t = 0; t < length; ++t)
        sum += (double) y[start + t] * std::polar (1.0, -2.0 * ref::pi * f * (double) t / rate);
    return 2.0 * std::abs (sum) / (double) length;
}

std::vector<float> sine (size_t length, double f, double rate)
{
    std::vector<float> x (length);
    for (size_t t = 0; t < length; ++t)
        x[t] = (float) std::sin (2.0 * ref::pi * f * (double) t / rate);
    return x;
}
} // namespace

TEST (HalfBandOversampler, UpMatchesZeroStuffingAndConvolutionAcrossAnyBlocks)
{
    const auto x = ref::noise (700, 11);
    for (const int factor : factors)
    {
        HalfBandOversampler o;
        o.prepare (factor, 64);
        // Lengths that straddle the stages' histories and the vector widths.
        const auto got = runTrip (o, x, { 1, 64, 3, 17, 40, 2, 64, 9 }).high;
        const auto want = referenceUp (x, factor);
        ASSERT_EQ (got.size(), want.size());
        double worst = 0.0;
        for (size_t t = 0; t < want.size(); ++t)
            worst = std::max (worst, std::abs ((double) got[t] - want[t]));
        EXPECT_LT (worst, 2.0e-6) << factor << "x";
    }
}

TEST (HalfBandOversampler, TripDelaysByItsWholeSampleLatency)
{
    // Tones up to 19 kHz at 48 kHz come back unchanged but for the delay the
    // oversampler reports (the passbands' ripple is below -110 dB).
    std::vector<float> x (6000, 0.0f);
    for (const double f : { 110.0, 1234.5, 7000.0, 19000.0 })
    {
        const auto s = sine (x.size(), f, baseRate);
        for (size_t t = 0; t < x.size(); ++t)
            x[t] += 0.24f * s[t];
    }
    for (const int factor : factors)
    {
        HalfBandOversampler o;
        o.prepare (factor, 512);
        const int latency = o.latency();
        ASSERT_GT (latency, 0);
        EXPECT_EQ (latency, HalfBandOversampler::latencyFor (factor));
        const auto y = runTrip (o, x, { 512, 100, 333 }).out;
        double worst = 0.0;
        for (size_t t = 1000; t < x.size(); ++t)
            worst = std::max (worst, std::abs ((double) y[t] - (double) x[t - (size_t) latency]));
        EXPECT_LT (ref::toDb (worst), -100.0) << factor << "x, latency " << latency;
    }
}

TEST (HalfBandOversampler, RejectsImagesAndFoldingBy110Db)
{
    // Coherent tones (whole cycles in the 4800 samples measured) leave no
    // leakage, so each bin shows only what the filters let through.
    const size_t length = 4800;
    for (const int factor : factors)
    {
        const double high = baseRate * factor;
        // Going up: the images of a 19 kHz tone at every multiple of 48 kHz.
        {
            HalfBandOversampler o;
            o.prepare (factor, 480);
            const auto t = runTrip (o, sine (2 * length, 19000.0, baseRate), { 480 });
            const size_t measured = length * (size_t) factor;
            EXPECT_NEAR (amplitudeAt (t.high, measured, high, 19000.0), 1.0, 1.0e-4);
            for (int k = 1; k * baseRate - 19000.0 < high / 2; ++k)
                for (const double image : { k * baseRate - 19000.0, k * baseRate + 19000.0 })
                {
                    if (image < high / 2)
                    {
                        EXPECT_LT (ref::toDb (amplitudeAt (t.high, measured, high, image)), -110.0)
                            << factor << "x, image at " << image;
                    }
                }
        }
        // Going down: high-rate tones that would fold below 20 kHz.
        for (double tone = 29000.0; tone < high / 2; tone += 19000.0)
        {
            const double folded = std::abs (tone - baseRate * std::round (tone / baseRate));
            if (folded > 20000.0)
                continue;
            HalfBandOversampler o;
            o.prepare (factor, 480);
            const auto s = sine (2 * length * (size_t) factor, tone, high);
            const std::vector<float> silence (480, 0.0f);
            std::vector<float> out;
            for (size_t at = 0; at < 2 * length; at += 480)
            {
                // The high-rate block is replaced by the tone before going down.
                float* up = o.up (silence.data(), 480);
                std::copy (s.begin() + (long) (at * (size_t) factor), s.begin() + (long) ((at + 480) * (size_t) factor), up);
                std::vector<float> y (480);
                o.down (y.data(), 480);
                out.insert (out.end(), y.begin(), y.end());
            }
            EXPECT_LT (ref::toDb (amplitudeAt (out, length, baseRate, folded)), -110.0)
                << factor << "x, " << tone << " Hz folding onto " << folded;
        }
    }
}

TEST (HalfBandOversampler, SimdPathsGiveTheSameBitsAndResetStartsAfresh)
{
    const auto x = ref::noise (3000, 5, 2.0f);
    const auto saved = simdPath();
    for (const int factor : factors)
    {
        std::vector<Trip> trips;
        for (const auto path : { SimdPath::baseline, SimdPath::avx2 })
        {
            if (! setSimdPath (path))
                continue;
            HalfBandOversampler o;
            o.prepare (factor, 256);
            runTrip (o, ref::noise (500, 9), { 256 }); // leaves state behind
            o.reset();
            trips.push_back (runTrip (o, x, { 256, 31, 100 }));
        }
        setSimdPath (saved);
        HalfBandOversampler fresh;
        fresh.prepare (factor, 256);
        const auto first = runTrip (fresh, x, { 256, 31, 100 });
        for (const auto& t : trips)
        {
            ASSERT_EQ (t.out.size(), first.out.size());
            EXPECT_EQ (0, std::memcmp (t.high.data(), first.high.data(), t.high.size() * sizeof (float))) << factor;
            EXPECT_EQ (0, std::memcmp (t.out.data(), first.out.data(), t.out.size() * sizeof (float))) << factor;
        }
    }
}

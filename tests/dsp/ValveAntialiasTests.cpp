// The anti-aliased valve curve: its integral against a fine numerical
// integration of the curve as the plain stage reads it, and its output
// against the curve's mean between consecutive inputs.

#include "Reference.h"
#include "dsp/SimdPath.h"
#include "dsp/ValveAntialias.h"
#include "dsp/ValveStage.h"
#include "tables/Tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
/** The integral of the plain stage's curve over inputs x0 to x1 (in the
    curve's t units), by the trapezoid rule on a grid far finer than its
    entries: exact on each linear piece up to the grid's corners. */
double referenceIntegral (const float* T, double t0, double t1)
{
    const int steps = std::max (64, (int) (std::abs (t1 - t0) * 64.0));
    const double h = (t1 - t0) / steps;
    auto v = [T] (double t) { return (double) ValveStage::lookup (T, (float) (t / 32768.0 - 1.0)); };
    double sum = 0.5 * (v (t0) + v (t1));
    for (int i = 1; i < steps; ++i)
        sum += v (t0 + h * i);
    return sum * h;
}

TEST (ValveAntialias, IntegralMatchesTheCurveReadPointByPoint)
{
    for (const float* T : { tables::tube_vm2, tables::tube_el34 })
    {
        ValveAntialias a;
        a.prepare (T);
        // Spans inside the curve, across its first and last entries, and
        // beyond both ends, where the curve is clamped.
        for (auto [t0, t1] : { std::pair { 100.25, 180.75 }, std::pair { 32000.5, 33500.0 }, std::pair { -50.0, 20.0 },
                               std::pair { 65500.0, 65600.0 }, std::pair { -3000.0, 70000.0 } })
        {
            const double expected = referenceIntegral (T, t0, t1);
            EXPECT_NEAR (a.integral (t1) - a.integral (t0), expected, 1e-4 + 1e-6 * std::abs (expected)) << t0 << " to " << t1;
        }
    }
}

TEST (ValveAntialias, EachOutputIsTheCurvesMeanSinceThePreviousInput)
{
    const float* T = tables::tube_vm2;
    ValveAntialias a;
    a.prepare (T);
    std::vector<float> x { 0.1f, 0.1f, 0.3f, -0.7f, 2.5f, 3.0f };
    auto y = x;
    a.Apply (y.data(), (int) y.size());
    EXPECT_EQ (y[0], ValveStage::lookup (T, x[0]));    // nothing before the first
    EXPECT_NEAR (y[1], ValveStage::lookup (T, 0.1f), 1e-6); // no movement: the curve itself
    for (size_t k = 2; k < x.size(); ++k)
    {
        const double t0 = ((double) x[k - 1] + 1.0) * 32768.0, t1 = ((double) x[k] + 1.0) * 32768.0;
        EXPECT_NEAR (y[k], referenceIntegral (T, t0, t1) / (t1 - t0), 1e-5) << k;
    }
    // Both beyond the last entry: the clamped end value.
    EXPECT_NEAR (y[5], T[65534], 1e-6);

    // A block cut in two gives the same as one block; reset starts afresh.
    auto whole = x, parts = x;
    a.reset();
    a.Apply (whole.data(), 6);
    a.reset();
    a.Apply (parts.data(), 2);
    a.Apply (parts.data() + 2, 4);
    EXPECT_EQ (whole, parts);
}

TEST (ValveAntialias, SimdPathsGiveTheSameBitsOverChunksAndOddInputs)
{
    // Long runs cross the internal chunks; repeated inputs take the
    // midpoint branch; huge, infinite and NaN inputs the bounded ends.
    auto x = ref::noise (1500, 3, 2.0f);
    for (size_t k = 100; k < 140; ++k)
        x[k] = x[99];
    x[300] = 1.0e30f;
    x[301] = -std::numeric_limits<float>::infinity();
    x[302] = std::numeric_limits<float>::quiet_NaN();
    x[303] = std::numeric_limits<float>::infinity();

    const auto saved = simdPath();
    std::vector<std::vector<float>> results;
    for (const auto path : { SimdPath::baseline, SimdPath::avx2 })
    {
        if (! setSimdPath (path))
            continue;
        ValveAntialias a;
        a.prepare (tables::tube_el34);
        auto y = x;
        for (size_t at = 0; at < y.size(); at += 257)
            a.Apply (y.data() + at, (int) std::min<size_t> (257, y.size() - at));
        for (const float v : y)
            ASSERT_TRUE (std::isfinite (v));
        results.push_back (y);
    }
    setSimdPath (saved);
    for (const auto& y : results)
        EXPECT_EQ (0, std::memcmp (y.data(), results[0].data(), y.size() * sizeof (float)));
}
} // namespace

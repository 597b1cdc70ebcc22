#include "ValveAntialias.h"

#include "ValveStage.h"

#include <cmath>

namespace
{
constexpr int lastEntry = 65534;
// Inputs closer than this (in entries) take the curve at their midpoint: the
// quotient of two nearly equal integrals would lose its digits.
constexpr double closeInputs = 1.0e-4;
} // namespace

void ValveAntialias::prepare (const float* T)
{
    table = T;
    cumulative.assign ((size_t) lastEntry + 1, 0.0);
    // Below entry 1 the curve is T[0]; from entry 1 on it is linear between
    // entries.
    cumulative[1] = (double) T[0];
    for (int i = 1; i < lastEntry; ++i)
        cumulative[(size_t) i + 1] = cumulative[(size_t) i] + 0.5 * ((double) T[i] + (double) T[i + 1]);
    reset();
}

double ValveAntialias::integral (double t) const noexcept
{
    const float* T = table;
    if (t < 1.0)
        return (double) T[0] * t;
    if (t >= (double) lastEntry)
        return cumulative[(size_t) lastEntry] + (double) T[lastEntry] * (t - (double) lastEntry);
    const int i = (int) t;
    const double d = t - (double) i, a = T[i], b = T[i + 1];
    return cumulative[(size_t) i] + a * d + 0.5 * (b - a) * d * d;
}

void ValveAntialias::Apply (float* x, int n) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        const double in = x[k];
        // Far outside the curve every input gives the same end value; a
        // bound keeps the integral's arithmetic exact enough and finite.
        const double t = std::isfinite (in) ? std::fmin (std::fmax ((in + 1.0) * 32768.0, -1.0e6), 1.0e6) : 0.0;
        const double g = integral (t);
        if (! primed)
        {
            x[k] = ValveStage::lookup (table, (float) in);
            primed = true;
        }
        else if (std::abs (t - previousT) > closeInputs)
        {
            x[k] = (float) ((g - previousG) / (t - previousT));
        }
        else
        {
            x[k] = ValveStage::lookup (table, (float) (0.5 * (t + previousT) / 32768.0 - 1.0));
        }
        previousT = t;
        previousG = g;
    }
}

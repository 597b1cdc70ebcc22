#include "ValveAntialias.h"

#include "SimdPath.h"
#include "ValveStage.h"

#include <algorithm>
#include <cmath>
#include <mutex>

/** Defined in ValveAntialiasAvx2.cpp, which is compiled for AVX2. */
void valveAntialiasIntegralsAvx2 (const float* T, const double* C, const float* x, double* t, double* g,
                                  int n) noexcept;
void valveAntialiasQuotientsAvx2 (const float* T, const double* t, const double* g, float* y, int n,
                                  double closeInputs) noexcept;

namespace
{
constexpr int lastEntry = 65534;
// Inputs closer than this (in entries) take the curve at their midpoint: the
// quotient of two nearly equal integrals would lose its digits.
constexpr double closeInputs = 1.0e-4;
} // namespace

namespace
{
std::shared_ptr<const std::vector<double>> integralTableFor (const float* T)
{
    // Curves are constant tables, so a table is keyed by its address; the
    // integrals are built once and kept while a stage uses them.
    static std::mutex lock;
    static std::vector<std::pair<const float*, std::weak_ptr<const std::vector<double>>>> built;
    const std::lock_guard<std::mutex> guard (lock);
    for (auto& [curve, table] : built)
        if (curve == T)
            if (auto kept = table.lock())
                return kept;
    auto cumulative = std::make_shared<std::vector<double>> ((size_t) lastEntry + 1, 0.0);
    auto& C = *cumulative;
    // Below entry 1 the curve is T[0]; from entry 1 on it is linear between
    // entries.
    C[1] = (double) T[0];
    for (int i = 1; i < lastEntry; ++i)
        C[(size_t) i + 1] = C[(size_t) i] + 0.5 * ((double) T[i] + (double) T[i + 1]);
    built.erase (std::remove_if (built.begin(), built.end(),
                                 [T] (const auto& entry) { return entry.first == T || entry.second.expired(); }),
                 built.end());
    built.emplace_back (T, cumulative);
    return cumulative;
}
} // namespace

void ValveAntialias::prepare (const float* T)
{
    table = T;
    integralTable = integralTableFor (T);
    cumulative = integralTable->data();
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

void ValveAntialias::positionsAndIntegrals (const float* x, double* t, double* g, int n) const noexcept
{
    if (simdPath() != SimdPath::baseline)
    {
        valveAntialiasIntegralsAvx2 (table, cumulative, x, t, g, n);
        return;
    }
    for (int k = 0; k < n; ++k)
    {
        const double in = x[k];
        // Far outside the curve every input gives the same end value; a
        // bound keeps the integral's arithmetic exact enough and finite.
        t[k] = std::isfinite (in) ? std::fmin (std::fmax ((in + 1.0) * 32768.0, -1.0e6), 1.0e6) : 0.0;
        g[k] = integral (t[k]);
    }
}

void ValveAntialias::Apply (float* x, int n) noexcept
{
    // Two passes over chunks: every input's position on the curve and the
    // integral there (independent of each other), then the quotients of
    // neighbouring differences. Each chunk's arrays hold the previous input
    // in front.
    constexpr int chunk = 256;
    double t[chunk + 1], g[chunk + 1];
    int k = 0;
    if (! primed && n > 0)
    {
        // The first input after a reset has no previous one: the curve itself.
        positionsAndIntegrals (x, &previousT, &previousG, 1);
        x[0] = ValveStage::lookup (table, x[0]);
        primed = true;
        k = 1;
    }
    while (k < n)
    {
        const int m = std::min (chunk, n - k);
        t[0] = previousT;
        g[0] = previousG;
        positionsAndIntegrals (x + k, t + 1, g + 1, m);
        if (simdPath() != SimdPath::baseline)
        {
            valveAntialiasQuotientsAvx2 (table, t + 1, g + 1, x + k, m, closeInputs);
        }
        else
        {
            for (int j = 1; j <= m; ++j)
                x[k + j - 1] = std::abs (t[j] - t[j - 1]) > closeInputs
                                   ? (float) ((g[j] - g[j - 1]) / (t[j] - t[j - 1]))
                                   : ValveStage::lookup (table, (float) (0.5 * (t[j] + t[j - 1]) / 32768.0 - 1.0));
        }
        previousT = t[m];
        previousG = g[m];
        k += m;
    }
}

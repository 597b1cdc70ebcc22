// Valve curves
//  Monotone interpolation through the measured points after Ramsay (1988):
//  the curve is y0 + the integral of exp(S), with S a natural cubic spline of
//  the log-slope that has a knot at every point. The slope exp(S) is positive
//  everywhere, so the curve is strictly monotonic by construction, and C3.
//  Newton's method finds the knot values of S that make the integral over
//  every interval equal the measured rise, with the slope at zero pinned to
//  the central difference of the two points beside it. S continues straight
//  beyond the end points, so the slope keeps falling there as a saturating
//  valve's does. The table is integrated entry by entry (Gauss-Legendre) and
//  restarted at each point, so the points are met to the float.
//
// Relies on the spline, the quadrature and the linear solver of Numerics.h;
// the measured points are the only data and live here.

#include "ValveCurves.h"

#include "Numerics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace signalgen
{
namespace
{
constexpr int valveSize = 65536;
constexpr int valveZero = 32768;

/** A measured point of both curves: table entry and values. */
struct ValvePoint
{
    int entry;
    double el34, vm2;
};

const ValvePoint valvePoints[] = {
    { 0, 1.0, -1.0 },
    { 4096, 0.988244891, -0.971013844 },
    { 8192, 0.945845544, -0.899833202 },
    { 16384, 0.745219886, -0.638109088 },
    { 24576, 0.404786825, -0.321692407 },
    { 28672, 0.204393029, -0.16352202 },
    { 32512, 0.0126669798, -0.01040297 },
    { 32768, 0.0, 0.0 },
    { 33024, -0.0126373796, 0.0104215601 },
    { 36864, -0.197016254, 0.167240202 },
    { 40960, -0.377582759, 0.325498849 },
    { 49152, -0.667007208, 0.547941148 },
    { 57344, -0.842992842, 0.632461607 },
    { 61440, -0.884720504, 0.653204679 },
    { 65534, -0.89696914, 0.662115455 },
};
constexpr int numValvePoints = (int) (sizeof (valvePoints) / sizeof (valvePoints[0]));

double entryToX (double entry) { return entry / 32768.0 - 1.0; }
} // namespace

/** Builds one curve from the measured values (el34 or vm2 column).

    The curve is written y = y0 + integral of exp(S), S a natural cubic spline
    of the log-slope with a knot at every measured point (monotone
    interpolation after Ramsay 1988): the slope is positive everywhere by
    construction and the curve is C3. The knot values of S are found by
    Newton's method so that the integral over every interval equals the
    measured rise, with the slope at zero pinned to the central difference
    of the two points beside it. */
ValveCurve makeValveCurve (bool el34)
{
    const double sign = el34 ? -1.0 : 1.0; // work on the rising form
    std::vector<double> px, py;
    for (const auto& pt : valvePoints)
    {
        px.push_back (entryToX (pt.entry));
        py.push_back (sign * (el34 ? pt.el34 : pt.vm2));
    }
    const size_t n = px.size();
    size_t zero = 0;
    while (valvePoints[zero].entry != valveZero)
        ++zero;

    // Start: log of the mean of the neighbouring secant slopes.
    std::vector<double> secant (n - 1), w (n);
    for (size_t i = 0; i + 1 < n; ++i)
        secant[i] = (py[i + 1] - py[i]) / (px[i + 1] - px[i]);
    for (size_t i = 0; i < n; ++i)
        w[i] = std::log (i == 0 ? secant[0] : i + 1 == n ? secant[n - 2] : 0.5 * (secant[i - 1] + secant[i]));
    const double slopeAtZero = (py[zero + 1] - py[zero - 1]) / (px[zero + 1] - px[zero - 1]);

    auto residuals = [&] (const std::vector<double>& wv)
    {
        const NaturalSpline s (px, wv);
        std::vector<double> f (n);
        for (size_t i = 0; i + 1 < n; ++i)
            f[i] = integrateExp (s, px[i], px[i + 1]) - (py[i + 1] - py[i]);
        f[n - 1] = wv[zero] - std::log (slopeAtZero);
        return f;
    };

    ValveCurve curve;
    for (int iter = 0; iter < 30; ++iter)
    {
        const std::vector<double> f = residuals (w);
        std::vector<std::vector<double>> jac (n, std::vector<double> (n));
        for (size_t j = 0; j < n; ++j)
        {
            std::vector<double> wp = w;
            wp[j] += 1e-7;
            const std::vector<double> fp = residuals (wp);
            for (size_t i = 0; i < n; ++i)
                jac[i][j] = (fp[i] - f[i]) / 1e-7;
        }
        std::vector<double> minusF (n);
        for (size_t i = 0; i < n; ++i)
            minusF[i] = -f[i];
        const std::vector<double> step = solve (jac, minusF);
        for (size_t i = 0; i < n; ++i)
            w[i] += step[i];
    }
    for (double r : residuals (w))
        curve.newtonResidual = std::max (curve.newtonResidual, std::abs (r));

    // Integrate step by step along the table, restarting at every point.
    const NaturalSpline s (px, w);
    auto slope = [&s] (double x) { return std::exp (s (x)); };
    curve.table.resize (valveSize);
    size_t knot = 0;
    double y = py[0];
    curve.table[0] = (float) (sign * y);
    for (int i = 1; i < valveSize; ++i)
    {
        y += integrate (slope, entryToX (i - 1), entryToX (i));
        if (knot + 1 < n && i == valvePoints[knot + 1].entry)
        {
            ++knot;
            y = py[knot];
        }
        curve.table[(size_t) i] = (float) (sign * y);
    }
    curve.table[valveZero] = 0.0f;
    return curve;
}

/** Prints the figures of a curve and checks its shape; false if it fails. */
bool reportValveCurve (const char* name, const ValveCurve& c, bool el34)
{
    const auto& t = c.table;
    double maxDev = 0.0;
    for (const auto& pt : valvePoints)
        maxDev = std::max (maxDev, std::abs ((double) t[(size_t) pt.entry] - (el34 ? pt.el34 : pt.vm2)));

    bool monotonic = true;
    double minStep = 1e9, d2Min = 1e9, d2Max = -1e9;
    for (int i = 1; i < valveSize; ++i)
    {
        const double step = el34 ? (double) t[(size_t) i - 1] - t[(size_t) i] : (double) t[(size_t) i] - t[(size_t) i - 1];
        monotonic = monotonic && step > 0.0;
        minStep = std::min (minStep, step);
        if (i + 1 < valveSize)
        {
            const double d2 = (double) t[(size_t) i + 1] - 2.0 * t[(size_t) i] + t[(size_t) i - 1];
            d2Min = std::min (d2Min, d2);
            d2Max = std::max (d2Max, d2);
        }
    }
    const double slope0 = ((double) t[valveZero + 1] - t[valveZero - 1]) * 16384.0;
    std::printf ("%s: Newton residual %.3g\n", name, c.newtonResidual);
    std::printf ("    max deviation at the points %.3g, slope at 0 %.5f, min step %.3g, "
                 "second differences %.3g .. %.3g, monotonic %s\n",
                 maxDev, slope0, minStep, d2Min, d2Max, monotonic ? "yes" : "NO");
    return monotonic && maxDev <= 1e-6 && t[valveZero] == 0.0f;
}
} // namespace signalgen

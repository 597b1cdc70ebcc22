// Shape-preserving monotone cubic interpolation (Fritsch-Carlson PCHIP),
// used to join the measured magnitudes of a target. Header-only; standard
// library only.

#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace filtergen
{
/** Monotone piecewise cubic through (x[i], y[i]) with the interior slopes of
    Fritsch and Carlson (1980, weighted harmonic mean; zero at a local
    extremum) and flat ends, so the curve never overshoots its points. */
struct Pchip
{
    std::vector<double> x, y, d;

    Pchip (std::vector<double> xs, std::vector<double> ys) : x (std::move (xs)), y (std::move (ys))
    {
        const size_t n = x.size();
        std::vector<double> h (n - 1), delta (n - 1);
        for (size_t i = 0; i + 1 < n; ++i)
        {
            h[i] = x[i + 1] - x[i];
            delta[i] = (y[i + 1] - y[i]) / h[i];
        }
        d.assign (n, 0.0);
        for (size_t i = 1; i + 1 < n; ++i)
        {
            if (delta[i - 1] * delta[i] > 0.0)
            {
                const double w1 = 2.0 * h[i] + h[i - 1];
                const double w2 = h[i] + 2.0 * h[i - 1];
                d[i] = (w1 + w2) / (w1 / delta[i - 1] + w2 / delta[i]);
            }
        }
    }

    /** Value at xv, clamped to the end values outside the points. */
    double operator() (double xv) const
    {
        const size_t n = x.size();
        if (xv <= x[0])
            return y[0];
        if (xv >= x[n - 1])
            return y[n - 1];
        size_t i = 0;
        while (xv > x[i + 1])
            ++i;
        const double hh = x[i + 1] - x[i];
        const double t = (xv - x[i]) / hh;
        const double t2 = t * t, t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * y[i] + (t3 - 2 * t2 + t) * hh * d[i]
             + (-2 * t3 + 3 * t2) * y[i + 1] + (t3 - t2) * hh * d[i + 1];
    }
};
} // namespace filtergen

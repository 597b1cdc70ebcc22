// Definitions of the numerical building blocks declared in Numerics.h.

#include "Numerics.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace signalgen
{
/** Integral of exp(S) over [a, b], split into pieces short enough for the rule. */
double integrateExp (const NaturalSpline& s, double a, double b)
{
    const int pieces = std::max (1, (int) std::ceil ((b - a) / 0.01));
    double sum = 0.0;
    for (int p = 0; p < pieces; ++p)
    {
        const double lo = a + (b - a) * p / pieces, hi = a + (b - a) * (p + 1) / pieces;
        sum += integrate ([&s] (double x) { return std::exp (s (x)); }, lo, hi);
    }
    return sum;
}

/** Solves a small dense system by Gaussian elimination with partial pivoting. */
std::vector<double> solve (std::vector<std::vector<double>> a, std::vector<double> b)
{
    const size_t n = b.size();
    for (size_t c = 0; c < n; ++c)
    {
        size_t piv = c;
        for (size_t r = c + 1; r < n; ++r)
            if (std::abs (a[r][c]) > std::abs (a[piv][c]))
                piv = r;
        std::swap (a[c], a[piv]);
        std::swap (b[c], b[piv]);
        for (size_t r = c + 1; r < n; ++r)
        {
            const double f = a[r][c] / a[c][c];
            for (size_t k = c; k < n; ++k)
                a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    std::vector<double> x (n);
    for (size_t r = n; r-- > 0;)
    {
        double s = b[r];
        for (size_t k = r + 1; k < n; ++k)
            s -= a[r][k] * x[k];
        x[r] = s / a[r][r];
    }
    return x;
}

/** In-place iterative radix-2 complex FFT; inverse without 1/N scaling. */
void fft (std::vector<std::complex<double>>& a, bool inverse)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double ang = 2.0 * pi / (double) len * (inverse ? 1.0 : -1.0);
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> w (std::cos (ang * (double) k), std::sin (ang * (double) k));
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
    }
}

/** Zeroth-order modified Bessel function of the first kind (power series). */
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-17 * sum)
            break;
    }
    return sum;
}

/** Kaiser window at u in [-1, 1]. */
double kaiser (double u, double beta)
{
    if (std::abs (u) >= 1.0)
        return 0.0;
    return besselI0 (beta * std::sqrt (1.0 - u * u)) / besselI0 (beta);
}

double sinc (double x) { return x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x); }
} // namespace signalgen

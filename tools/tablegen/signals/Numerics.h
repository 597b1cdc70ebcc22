// Numerical building blocks of the signal-table generator: a natural cubic
// spline, Gauss-Legendre integration, a small dense linear solver, a radix-2
// complex FFT and the Kaiser-windowed sinc. Plain double arithmetic on the
// standard library only; nothing here knows about valves or rooms.

#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace signalgen
{
inline constexpr double pi = 3.14159265358979323846;

/** Cubic spline through (x[i], w[i]) with zero second derivative at both
    ends (a natural spline); continued by its end cubics beyond the knots. */
struct NaturalSpline
{
    std::vector<double> x, w, m; // m: second derivatives at the knots

    NaturalSpline (const std::vector<double>& xs, const std::vector<double>& ws) : x (xs), w (ws)
    {
        const size_t n = x.size();
        std::vector<double> sub (n, 0.0), diag (n, 1.0), sup (n, 0.0), rhs (n, 0.0);
        for (size_t i = 1; i + 1 < n; ++i)
        {
            const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
            sub[i] = h0;
            diag[i] = 2.0 * (h0 + h1);
            sup[i] = h1;
            rhs[i] = 6.0 * ((w[i + 1] - w[i]) / h1 - (w[i] - w[i - 1]) / h0);
        }
        // Thomas algorithm.
        for (size_t i = 1; i < n; ++i)
        {
            const double f = sub[i] / diag[i - 1];
            diag[i] -= f * sup[i - 1];
            rhs[i] -= f * rhs[i - 1];
        }
        m.assign (n, 0.0);
        m[n - 1] = rhs[n - 1] / diag[n - 1];
        for (size_t i = n - 1; i-- > 0;)
            m[i] = (rhs[i] - sup[i] * m[i + 1]) / diag[i];
    }

    double operator() (double xv) const
    {
        size_t i = 0;
        while (i + 2 < x.size() && xv > x[i + 1])
            ++i;
        const double h = x[i + 1] - x[i];
        const double a = (x[i + 1] - xv) / h, b = (xv - x[i]) / h;
        return a * w[i] + b * w[i + 1] + ((a * a * a - a) * m[i] + (b * b * b - b) * m[i + 1]) * h * h / 6.0;
    }
};

/** Eight-point Gauss-Legendre rule on [a, b]. */
template <typename F>
double integrate (const F& f, double a, double b)
{
    static const double nodes[4] = { 0.1834346424956498, 0.5255324099163290, 0.7966664774136267, 0.9602898564975363 };
    static const double weights[4] = { 0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763 };
    const double c = 0.5 * (a + b), r = 0.5 * (b - a);
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += weights[i] * (f (c - r * nodes[i]) + f (c + r * nodes[i]));
    return sum * r;
}

/** Integral of exp(S) over [a, b] by the rule above, in short pieces. */
double integrateExp (const NaturalSpline& s, double a, double b);

/** Solves a small dense system a x = b (partial pivoting). */
std::vector<double> solve (std::vector<std::vector<double>> a, std::vector<double> b);

/** In-place radix-2 complex FFT of a power-of-two length; the inverse is
    not scaled by 1/N. */
void fft (std::vector<std::complex<double>>& a, bool inverse);

/** Zeroth-order modified Bessel function of the first kind. */
double besselI0 (double x);

/** Kaiser window at u in [-1, 1], zero outside. */
double kaiser (double u, double beta);

/** sin(pi x) / (pi x), 1 at x = 0. */
double sinc (double x);
} // namespace signalgen

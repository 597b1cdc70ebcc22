// Levenberg-Marquardt: normal equations from the analytic Jacobian, damped
// along their diagonal and solved by Cholesky; a step is kept only when it
// lowers the cost. Fixed iteration and retry counts, so it is deterministic.
// Relies on residuals() of FitProblem.h.

#include "LevenbergMarquardt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace filtergen
{
namespace
{
double sumSquares (const std::vector<double>& r)
{
    double s = 0.0;
    for (double v : r)
        s += v * v;
    return s;
}

/** Solves (A) x = b for a symmetric positive definite A by Cholesky. */
bool choleskySolve (std::vector<double> a, std::vector<double>& b, int n)
{
    // Factorises the local copy of a into its Cholesky factor L, stored in the lower triangle
    // (row-major, n by n); only entries on or below the diagonal are ever read, so the caller's
    // matrix is untouched.
    for (int j = 0; j < n; ++j)
    {
        double s = a[(size_t) (j * n + j)];
        for (int k = 0; k < j; ++k)
            s -= a[(size_t) (j * n + k)] * a[(size_t) (j * n + k)];
        // The negated test also rejects NaN pivots; returning here leaves b unchanged, since b is
        // only written after the factorisation succeeds.
        if (! (s > 0.0))
            return false;
        const double l = std::sqrt (s);
        a[(size_t) (j * n + j)] = l;
        for (int i = j + 1; i < n; ++i)
        {
            double t = a[(size_t) (i * n + j)];
            for (int k = 0; k < j; ++k)
                t -= a[(size_t) (i * n + k)] * a[(size_t) (j * n + k)];
            a[(size_t) (i * n + j)] = t / l;
        }
    }
    // Forward substitution L y = b, in place in b.
    for (int i = 0; i < n; ++i)
    {
        double t = b[(size_t) i];
        for (int k = 0; k < i; ++k)
            t -= a[(size_t) (i * n + k)] * b[(size_t) k];
        b[(size_t) i] = t / a[(size_t) (i * n + i)];
    }
    // Back substitution with L transposed, reading L(k, i) as a[k * n + i], which turns y into x.
    for (int i = n - 1; i >= 0; --i)
    {
        double t = b[(size_t) i];
        for (int k = i + 1; k < n; ++k)
            t -= a[(size_t) (k * n + i)] * b[(size_t) k];
        b[(size_t) i] = t / a[(size_t) (i * n + i)];
    }
    return true;
}
} // namespace

/** Levenberg-Marquardt with Marquardt's diagonal scaling. */
double levenbergMarquardt (const FitProblem& prob, Design& d, int iterations)
{
    std::vector<double> r, jac, rTrial;
    residuals (prob, d, r, &jac);
    double cost = sumSquares (r);
    double lambda = 1e-2;
    // m counts the grid and measured rows plus one penalty row per section.
    const size_t m = r.size();

    for (int it = 0; it < iterations; ++it)
    {
        // Only the lower triangle of JᵀJ is accumulated, and zero Jacobian entries are skipped;
        // each penalty row has a single nonzero entry.
        std::vector<double> jtj ((size_t) numParams * numParams, 0.0), jtr ((size_t) numParams, 0.0);
        for (size_t i = 0; i < m; ++i)
        {
            const double* row = jac.data() + i * numParams;
            for (int a = 0; a < numParams; ++a)
            {
                if (row[a] == 0.0)
                    continue;
                jtr[(size_t) a] += row[a] * r[i];
                for (int b = 0; b <= a; ++b)
                    jtj[(size_t) (a * numParams + b)] += row[a] * row[b];
            }
        }
        for (int a = 0; a < numParams; ++a)
            for (int b = 0; b < a; ++b)
                jtj[(size_t) (b * numParams + a)] = jtj[(size_t) (a * numParams + b)];

        bool improved = false;
        for (int tries = 0; tries < 12 && ! improved; ++tries)
        {
            std::vector<double> a = jtj;
            for (int k = 0; k < numParams; ++k)
                a[(size_t) (k * numParams + k)] += lambda * std::max (jtj[(size_t) (k * numParams + k)], 1e-9);
            std::vector<double> step (jtr);
            for (double& v : step)
                v = -v;
            if (! choleskySolve (a, step, numParams))
            {
                lambda *= 10.0;
                continue;
            }
            Design trial = d;
            for (int k = 0; k < numParams; ++k)
                trial.p[(size_t) k] += std::clamp (step[(size_t) k], -2.0, 2.0);
            residuals (prob, trial, rTrial, nullptr);
            const double c = sumSquares (rTrial);
            // A step is kept only on a strict decrease; lambda then shrinks by 0.3, from 1e-2 to
            // 3e-3, and never goes below 1e-9.
            if (c < cost)
            {
                d = trial;
                cost = c;
                lambda = std::max (lambda * 0.3, 1e-9);
                improved = true;
            }
            else
            {
                // A rejected or unsolvable try multiplies lambda by 10, so twelve failures raise
                // it by 1e12.
                lambda *= 10.0;
            }
        }
        if (! improved)
            break;
        // Trial runs skip the Jacobian, so it is rebuilt at the accepted point here.
        residuals (prob, d, r, &jac);
    }
    return cost;
}
} // namespace filtergen

// The residuals of a design against its target, with their analytic
// derivatives, and the grid and starting point of the fit. The penalty on
// -ln(1 - r) of every pole pair keeps poles away from the unit circle unless
// the response needs them there, which keeps the float arithmetic quiet.

#include "FitProblem.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace filtergen
{
namespace
{
constexpr double dbPerNeper = 10.0 / 2.302585092994045684; // 10 / ln 10

/** dB of (1 - 2 r cos t z^-1 + r^2 z^-2) at w, and its derivatives in r, t. */
void pairDb (double w, double r, double t, double& v, double& dr, double& dt)
{
    const double cm = std::cos (w - t), cp = std::cos (w + t);
    const double a = 1.0 - 2.0 * r * cm + r * r;
    const double b = 1.0 - 2.0 * r * cp + r * r;
    v = dbPerNeper * std::log (a * b);
    dr = dbPerNeper * ((2.0 * r - 2.0 * cm) / a + (2.0 * r - 2.0 * cp) / b);
    dt = dbPerNeper * ((-2.0 * r * std::sin (w - t)) / a + (2.0 * r * std::sin (w + t)) / b);
}
} // namespace

/** Residual vector (weighted dB error, then one penalty term per pole pair)
    and its Jacobian (row-major, numParams columns). */
void residuals (const FitProblem& prob, const Design& d, std::vector<double>& r, std::vector<double>* jac)
{
    const size_t m = prob.w.size();
    r.assign (m + numSections, 0.0);
    if (jac != nullptr)
        jac->assign ((m + numSections) * numParams, 0.0);

    for (size_t i = 0; i < m; ++i)
    {
        double h = d.gainDb();
        double* row = jac != nullptr ? jac->data() + i * numParams : nullptr;
        for (int k = 0; k < numSections; ++k)
        {
            const double szr = logistic (d.p[(size_t) (4 * k)]);
            const double szt = logistic (d.p[(size_t) (4 * k + 1)]);
            const double spr = logistic (d.p[(size_t) (4 * k + 2)]);
            const double spt = logistic (d.p[(size_t) (4 * k + 3)]);
            double v, dr, dt;
            pairDb (prob.w[i], zeroRadiusCap * szr, pi * szt, v, dr, dt);
            h += v;
            if (row != nullptr)
            {
                row[4 * k] = dr * zeroRadiusCap * szr * (1.0 - szr);
                row[4 * k + 1] = dt * pi * szt * (1.0 - szt);
            }
            pairDb (prob.w[i], poleRadiusCap * spr, pi * spt, v, dr, dt);
            h -= v;
            if (row != nullptr)
            {
                row[4 * k + 2] = -dr * poleRadiusCap * spr * (1.0 - spr);
                row[4 * k + 3] = -dt * pi * spt * (1.0 - spt);
            }
        }
        if (row != nullptr)
        {
            row[numParams - 1] = 1.0;
            for (int c = 0; c < numParams; ++c)
                row[c] *= prob.weight[i];
        }
        r[i] = prob.weight[i] * (h - prob.target[i]);
    }

    // Penalty on -ln(1 - r) of every pole pair: the optimiser moves a pole
    // towards the circle only when that buys a clear improvement of the fit.
    for (int k = 0; k < numSections; ++k)
    {
        const double s = logistic (d.p[(size_t) (4 * k + 2)]);
        const double rad = poleRadiusCap * s;
        r[m + (size_t) k] = prob.radiusPenalty * -std::log (1.0 - rad);
        if (jac != nullptr)
            (*jac)[(m + (size_t) k) * numParams + (size_t) (4 * k + 2)]
                = prob.radiusPenalty / (1.0 - rad) * poleRadiusCap * s * (1.0 - s);
    }
}

FitProblem makeProblem (const Target& t, double fs)
{
    FitProblem prob;
    prob.fs = fs;
    const double top = std::min (0.985 * fs / 2.0, 22000.0);
    for (double lf = std::log2 (16.0); lf <= std::log2 (top) + 1e-9; lf += 1.0 / 48.0)
    {
        const double f = std::pow (2.0, lf);
        prob.w.push_back (2.0 * pi * f / fs);
        prob.target.push_back (t (f));
        double wt = 1.0;
        if (f < 45.0)
            wt = 0.3;
        else if (f > 12500.0)
            wt = t.speaker ? 0.15 : 0.3;
        prob.weight.push_back (std::sqrt (wt));
    }
    // The measured points themselves count ten times.
    for (double f : listedHz)
    {
        prob.w.push_back (2.0 * pi * f / fs);
        prob.target.push_back (t (f));
        prob.weight.push_back (std::sqrt (10.0));
    }
    return prob;
}

/** Starting point: pole and zero pairs spread evenly in log frequency,
    moderately damped, zeros slightly inside the poles (a near-flat
    cascade), gain at the mean target level. */
Design initialDesign (const FitProblem& prob, double q, double spread)
{
    Design d;
    const double f0 = 25.0, f1 = 0.92 * prob.fs / 2.0;
    for (int k = 0; k < numSections; ++k)
    {
        const double f = f0 * std::pow (f1 / f0, (k + spread) / (numSections - 1 + 2 * spread));
        const double w = 2.0 * pi * f / prob.fs;
        const double rp = std::exp (-w / (2.0 * q));
        const double rz = std::exp (-w / (1.6 * q));
        d.p[(size_t) (4 * k)] = logit (std::min (rz, 0.99) / zeroRadiusCap);
        d.p[(size_t) (4 * k + 1)] = logit (w / pi);
        d.p[(size_t) (4 * k + 2)] = logit (std::min (rp, 0.99) / poleRadiusCap);
        d.p[(size_t) (4 * k + 3)] = logit (w / pi);
    }
    double mean = 0.0;
    for (double v : prob.target)
        mean += v;
    d.p[numParams - 1] = mean / (double) prob.target.size();
    return d;
}
} // namespace filtergen

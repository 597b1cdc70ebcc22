// The parameter vector of one design: per section a zero pair and a pole
// pair in polar form, each radius and angle through a logistic map so that
// poles stay inside a radius cap and zeros inside the unit circle (minimum
// phase by construction), then the gain in dB. Header-only.

#pragma once

#include "Constants.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace filtergen
{
inline double logistic (double u) { return 1.0 / (1.0 + std::exp (-u)); }
inline double logit (double p) { return std::log (p / (1.0 - p)); }

/** Radius caps: poles keep a margin to the unit circle, zeros stay strictly
    inside it. */
inline constexpr double poleRadiusCap = 0.9990;
inline constexpr double zeroRadiusCap = 0.9995;

/** One design: per section zero radius, zero angle, pole radius, pole angle
    (through their logistic maps), then the gain in dB. */
struct Design
{
    std::array<double, numParams> p {};

    double zr (int k) const { return zeroRadiusCap * logistic (p[(size_t) (4 * k)]); }
    double zt (int k) const { return pi * logistic (p[(size_t) (4 * k + 1)]); }
    double pr (int k) const { return poleRadiusCap * logistic (p[(size_t) (4 * k + 2)]); }
    double pt (int k) const { return pi * logistic (p[(size_t) (4 * k + 3)]); }
    double gainDb() const { return p[numParams - 1]; }
};
} // namespace filtergen

// The least-squares problem of one design: the weighted log-magnitude error
// on a 1/48-octave grid plus the measured points, a penalty on -ln(1 - r) of
// every pole pair, and the deterministic starting points. Relies on
// Targets.h for the curve to fit and Design.h for the parameters.

#pragma once

#include "Design.h"
#include "Targets.h"

#include <vector>

namespace filtergen
{
struct FitProblem
{
    std::vector<double> w;      // normalised angular frequencies
    std::vector<double> target; // dB
    std::vector<double> weight; // sqrt of the weight
    double fs = 48000.0;
    double radiusPenalty = 0.2;
};

/** Residual vector (weighted dB error, then one penalty term per pole pair)
    and, when jac is not null, its analytic Jacobian (row-major, numParams
    columns). */
void residuals (const FitProblem& prob, const Design& d, std::vector<double>& r, std::vector<double>* jac);

/** The grid, target and weights of target t at rate fs. */
FitProblem makeProblem (const Target& t, double fs);

/** A near-flat starting cascade: sections spread in log frequency with
    quality q, gain at the mean target level. */
Design initialDesign (const FitProblem& prob, double q, double spread);
} // namespace filtergen

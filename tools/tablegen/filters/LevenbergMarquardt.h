// The optimiser of the fit: Levenberg-Marquardt with Marquardt's (1963)
// diagonal scaling on the residuals of FitProblem.h.

#pragma once

#include "Design.h"
#include "FitProblem.h"

namespace filtergen
{
/** Improves d in place for at most the given number of iterations and
    returns its final cost (sum of squared residuals). */
double levenbergMarquardt (const FitProblem& prob, Design& d, int iterations);
} // namespace filtergen

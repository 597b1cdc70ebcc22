#pragma once

#include <memory>
#include <vector>

/** A valve curve applied with first-order antiderivative anti-aliasing, for
    the oversampled valve stages.

    The curve (ValveStage::lookup: constant below the first entry, linear
    between entries, constant from the last entry read) is a function v of
    t = (x + 1) 32768. Its integral G(t) = integral from 0 to t of v is exact
    and piecewise quadratic, kept in double precision at every entry. Each
    output is the curve's mean over the straight line between the previous
    input and this one,

        y[n] = (G(t[n]) - G(t[n-1])) / (t[n] - t[n-1]),

    and v at the midpoint when the two inputs are (nearly) the same. The
    clamps and the corners between entries then add far less above half the
    rate than the curve read point by point: what folds back falls with the
    square of the harmonic number instead of its first power. For small
    signals it is a half-sample delay and a gentle low-pass (cos (pi f / fs)),
    which at the oversampled rates it is used at stays far above the audible
    band.

    Real-time contract: Apply allocates nothing; prepare may allocate and
    lock. */
struct ValveAntialias
{
    /** Builds the integral table for curve T (65536 entries, as ValveStage
        reads them) and clears the state. */
    void prepare (const float* T);

    /** Clears the previous input, so the next block starts afresh. */
    void reset() noexcept { primed = false; }

    /** The curve's integral from t = 0 to t. */
    double integral (double t) const noexcept;

    /** Shapes x[0] to x[n - 1] in place. Runs four inputs at a time with
        AVX2 where the processor has it, with the same results. */
    void Apply (float* x, int n) noexcept;

    /** Each input's position t on the curve (bounded; 0 for an input that
        is not finite) and the integral there, for x[0] to x[n - 1]. */
    void positionsAndIntegrals (const float* x, double* t, double* g, int n) const noexcept;

    const float* table = nullptr;
    /** G at t = 0, 1, ..., 65534: one table per curve, shared by every
        stage that plays it (built by the first prepare for that curve), so
        that the stages running side by side share the processor's cache. */
    std::shared_ptr<const std::vector<double>> integralTable;
    const double* cumulative = nullptr;
    double previousT = 0.0, previousG = 0.0;
    bool primed = false;
};

/*
 * Runs the one-pole filters on a block in place, carrying the rounded previous output, and for the
 * high-pass also the previous input, from one call to the next. Apply runs one filter over the
 * block. ApplySeries runs two filters in one pass: a Pole copy of each filter's state lets the
 * second filter take the first's output one sample later, and both states are written back at the
 * end.
 */
#include "RCfilt.h"

#include "GridRound.h"

void RCfilt::Apply (Frame f) noexcept
{
    float* x = f.data;
    const int n = f.length;
    // The state is copied into locals for the loop and stored back once, after the loop.
    float yp = yPrev;

    if (lowpass)
    {
        for (int i = 0; i < n; ++i)
        {
            const float y = (x[i] - yp) * alpha + yp;
            x[i] = y;
            // Only the recursion sees the rounded value; x[i] keeps the unrounded y.
            yp = gridRound (y);
        }
    }
    else
    {
        float xp = xPrev;
        for (int i = 0; i < n; ++i)
        {
            const float in = x[i];
            // (yp + in) is added before xp is subtracted, in the same order as Pole::tick, so that
            // ApplySeries matches Apply bit for bit.
            const float y = ((yp + in) - xp) * alpha;
            x[i] = y;
            yp = gridRound (y);
            xp = in;
        }
        xPrev = xp;
    }

    yPrev = yp;
}

namespace
{
/** One filter's state and arithmetic, one sample at a time (as Apply). */
template <bool lowpass>
struct Pole
{
    float alpha, xp, yp;

    inline float tick (float in) noexcept
    {
        if constexpr (lowpass)
        {
            const float y = (in - yp) * alpha + yp;
            yp = gridRound (y);
            return y;
        }
        else
        {
            const float y = ((yp + in) - xp) * alpha;
            yp = gridRound (y);
            xp = in;
            return y;
        }
    }
};

template <bool lp1, bool lp2>
void runSeries (RCfilt& first, RCfilt& second, float* x, int n) noexcept
{
    Pole<lp1> a { first.alpha, first.xPrev, first.yPrev };
    Pole<lp2> b { second.alpha, second.xPrev, second.yPrev };
    // Needs n >= 1, which ApplySeries checks. For n = 3: a filters x0 into pending; at i = 1 a
    // filters x1 while b writes x[0]; at i = 2 a filters x2 while b writes x[1]; b writes x[2]
    // after the loop.
    float pending = a.tick (x[0]);
    for (int i = 1; i < n; ++i)
    {
        const float next = a.tick (x[i]);
        x[i - 1] = b.tick (pending);
        pending = next;
    }
    x[n - 1] = b.tick (pending);
    // A low-pass keeps no previous input, and alpha never changes, so neither is written back.
    if constexpr (! lp1)
        first.xPrev = a.xp;
    if constexpr (! lp2)
        second.xPrev = b.xp;
    first.yPrev = a.yp;
    second.yPrev = b.yp;
}
} // namespace

void RCfilt::ApplySeries (RCfilt& first, RCfilt& second, Frame f) noexcept
{
    if (f.length <= 0)
        return;
    // Each filter kind gets its own template instance, so the loop never tests the kind.
    if (first.lowpass)
        second.lowpass ? runSeries<true, true> (first, second, f.data, f.length)
                       : runSeries<true, false> (first, second, f.data, f.length);
    else
        second.lowpass ? runSeries<false, true> (first, second, f.data, f.length)
                       : runSeries<false, false> (first, second, f.data, f.length);
}

// The design of one cascade: three deterministic starting points, each
// fitted by Levenberg-Marquardt; the lowest cost wins, is paired, ordered
// and realised in float, then measured (deviation at the measured points,
// peak, shape margins, pole radius, float figures in both playing orders).

#include "Designer.h"

#include "FitProblem.h"
#include "LevenbergMarquardt.h"
#include "SectionPairing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace filtergen
{
namespace
{
/** Smallest distance (dB) of the response to the limits between the measured
    points on a 1/24-octave grid: at most 2 dB above the higher and 4 dB
    below the lower neighbouring value (50 Hz to 5 kHz for loudspeakers, to
    12 kHz for the preamplifier filters); above 5 kHz a loudspeaker stays
    below its 5 kHz level. Negative when a limit is crossed. */
double shapeMargin (const Cascade& c, const Target& t, double fs)
{
    double margin = 1e9;
    const double last = t.speaker ? 5000.0 : 12000.0;
    for (int k = 0;; ++k)
    {
        const double f = 50.0 * std::pow (2.0, k / 24.0);
        if (f > last * (1.0 + 1e-12))
            break;
        size_t i = 0;
        while (i + 2 < listedHz.size() && f > listedHz[i + 1])
            ++i;
        const double h = cascadeDb (c, f, fs);
        margin = std::min ({ margin, std::max (t.db[i], t.db[i + 1]) + 2.0 - h, h - (std::min (t.db[i], t.db[i + 1]) - 4.0) });
    }
    if (t.speaker)
    {
        const double at5k = cascadeDb (c, 5000.0, fs);
        for (int k = 1; k <= 48; ++k)
            margin = std::min (margin, at5k - cascadeDb (c, 5000.0 * std::pow (2.0, k / 24.0), fs));
    }
    return margin;
}
} // namespace

Result design (const std::string& name, const Target& t, int fs)
{
    const FitProblem prob = makeProblem (t, fs);

    // A few deterministic starting points; the lowest cost wins.
    Design best;
    double bestCost = 1e300;
    const double qs[] = { 0.7, 1.2, 2.0 };
    for (double q : qs)
    {
        Design d = initialDesign (prob, q, 0.5);
        const double cost = levenbergMarquardt (prob, d, 400);
        if (cost < bestCost)
        {
            bestCost = cost;
            best = d;
        }
    }

    Result res;
    res.name = name;
    res.cascade = realise (pairAndOrder (best), best.gainDb());
    for (size_t i = 0; i < listedHz.size(); ++i)
        res.worstListed = std::max (res.worstListed, std::abs (cascadeDb (res.cascade, listedHz[i], fs) - t.db[i]));
    res.peakDb = -1e9;
    for (double lf = std::log2 (20.0); lf <= std::log2 (20000.0); lf += 1.0 / 96.0)
        res.peakDb = std::max (res.peakDb, cascadeDb (res.cascade, std::pow (2.0, lf), fs));
    res.maxRadius = maxPoleRadius (res.cascade);
    res.shapeMargin = shapeMargin (res.cascade, t, fs);
    res.fl = floatFigures (res.cascade, fs);
    Cascade reversed = res.cascade;
    for (int k = 0; k < numSections; ++k)
        std::copy_n (res.cascade.sos.begin() + 6 * (numSections - 1 - k), 6, reversed.sos.begin() + 6 * k);
    res.flReversed = floatFigures (reversed, fs);
    return res;
}

void printFigures (const Result& r)
{
    std::printf ("%-18s | %5.3f | %6.2f | %5.2f | %.4f | %5.1f | %.1e | %.1e | %5.1f | %.1e | %.1e\n",
                 r.name.c_str(), r.worstListed, r.peakDb, r.shapeMargin, r.maxRadius,
                 r.fl.serDb, r.fl.tailRms, r.fl.tailOffset,
                 r.flReversed.serDb, r.flReversed.tailRms, r.flReversed.tailOffset);
    std::fflush (stdout);
}
} // namespace filtergen

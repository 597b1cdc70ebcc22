// The measured magnitudes of the twelve loudspeaker models and the four
// preamplifier path filters, and the targets made from them.

#include "Targets.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace filtergen
{
const char* const preampNames[4] = { "noMidBody", "MidBody", "noMidDetail", "MidDetail" };

namespace
{
// Measured magnitudes (dB) of the twelve loudspeaker models.
const double speakerDb[12][10] = {
    { -1.9, -2.2, -3.1, -4.8, -7.1, -3.9, -7.1, -10.4, -21.9, -38.9 },
    { -4.1, -4.0, -3.5, -3.4, -7.8, -8.6, -11.3, -10.0, -34.9, -36.0 },
    { -4.6, -4.1, -3.0, -5.5, -4.7, -3.5, -6.1, -9.5, -40.4, -40.2 },
    { -3.1, -3.0, -3.1, -4.3, -6.9, -6.8, -8.2, -8.7, -25.9, -31.2 },
    { -4.7, -4.1, -2.7, -4.5, -7.2, -8.6, -10.5, -10.4, -31.8, -31.0 },
    { -4.3, -3.7, -2.3, -5.1, -7.3, -8.6, -9.4, -9.7, -33.6, -38.9 },
    { -4.8, -4.4, -3.5, -3.3, -7.7, -4.6, -7.5, -18.0, -28.8, -65.0 },
    { -4.1, -3.7, -2.8, -4.1, -8.4, -10.5, -4.5, -12.3, -28.5, -51.3 },
    { -2.7, -2.5, -2.2, -5.5, -8.0, -8.8, -6.3, -7.2, -40.6, -25.7 },
    { -1.0, -1.0, -1.4, -6.7, -10.1, -10.3, -9.6, -15.9, -28.5, -34.0 },
    { -1.8, -1.5, -1.5, -6.0, -7.8, -7.0, -9.7, -7.1, -27.1, -42.4 },
    { -1.6, -1.8, -2.4, -6.6, -6.0, -3.4, -4.2, -10.8, -24.6, -39.2 },
};

// Measured magnitudes (dB) of the preamplifier path filters, in the order of
// preampNames.
const double preampDb[4][10] = {
    { -1.7, -2.6, -6.1, -17.6, -35.7, -18.0, -12.8, -9.2, -7.6, -7.4 },
    { -0.6, -0.5, -0.8, -3.8, -5.6, -6.9, -8.7, -11.6, -11.6, -10.8 },
    { -18.9, -18.3, -18.0, -16.7, -12.7, -6.5, -3.5, -1.0, -0.0, -0.3 },
    { -18.3, -16.8, -15.7, -14.6, -11.3, -6.1, -3.5, -1.2, -0.1, -0.1 },
};
} // namespace

/** Lifts a loudspeaker target whose measured maximum lies below -2.7 dB, so
    that the normalised response peaks between 0 and -3 dB: a smooth bump is
    placed between the two adjacent measured points with the highest mean. */
Target makeSpeakerTarget (int model)
{
    Target t;
    t.speaker = true;
    std::copy (std::begin (speakerDb[model]), std::end (speakerDb[model]), t.db.begin());
    const double top = *std::max_element (t.db.begin(), t.db.begin() + 8);
    if (top < -2.7)
    {
        int best = 0;
        double bestMean = -1e9;
        for (int i = 0; i < 7; ++i)
        {
            const double m = 0.5 * (t.db[(size_t) i] + t.db[(size_t) i + 1]);
            if (m > bestMean)
            {
                bestMean = m;
                best = i;
            }
        }
        t.bumpInterval = best;
        // Lift the interval centre to -2.4 dB.
        const double fc = std::sqrt (listedHz[(size_t) best] * listedHz[(size_t) best + 1]);
        t.bumpDb = -2.4 - t (fc);
    }
    return t;
}

Target makePreampTarget (int index)
{
    Target t;
    t.speaker = false;
    std::copy (std::begin (preampDb[index]), std::end (preampDb[index]), t.db.begin());
    return t;
}
} // namespace filtergen

// Design targets: the measured magnitudes of the loudspeaker models and the
// preamplifier path filters, joined into a curve of dB over frequency.
//  The measured magnitudes (dB at ten frequencies) are joined by a
//  shape-preserving monotone cubic (Fritsch-Carlson PCHIP) of dB over
//  log2 f, so the curve never overshoots between two measured points.
//  Loudspeakers get a second-order high-pass skirt below 50 Hz and keep
//  falling above 12 kHz; the preamplifier filters are held flat outside
//  the measured band.
// Relies on Pchip.h; the measured values are in Targets.cpp.

#pragma once

#include "Constants.h"
#include "Pchip.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace filtergen
{
/** The ten frequencies (Hz) of every measurement. */
inline const std::array<double, 10> listedHz { 50, 100, 200, 500, 1000, 2000, 3000, 5000, 8000, 12000 };

/** Names of the four preamplifier path filters, in the order of
    makePreampTarget. */
extern const char* const preampNames[4];

/** A design target: magnitude in dB as a function of frequency. */
struct Target
{
    bool speaker = true;
    std::array<double, 10> db {};
    double bumpDb = 0.0;     // raised-cosine lift between two listed points
    int bumpInterval = -1;   // lifted interval (listed index i to i + 1)

    double operator() (double f) const
    {
        std::vector<double> xs, ys;
        for (size_t i = 0; i < listedHz.size(); ++i)
        {
            xs.push_back (std::log2 (listedHz[i]));
            ys.push_back (db[i]);
        }
        // Flat at both ends of the measured band; the skirts come below.
        const Pchip curve (xs, ys);
        const double lf = std::log2 (f);
        double v = curve (lf);

        if (bumpInterval >= 0)
        {
            const double a = xs[(size_t) bumpInterval], b = xs[(size_t) bumpInterval + 1];
            if (lf > a && lf < b)
                v += bumpDb * 0.5 * (1.0 - std::cos (2.0 * pi * (lf - a) / (b - a)));
        }

        if (speaker)
        {
            if (f < listedHz.front())
            {
                // Closed-box style second-order high-pass skirt, corner 38 Hz.
                auto hp = [] (double fr) { const double r = 38.0 / fr; return -10.0 * std::log10 (1.0 + r * r * r * r); };
                v += hp (f) - hp (listedHz.front());
            }
            if (f > listedHz.back())
                v -= 24.0 * (lf - xs.back()); // cone break-up region keeps falling
        }
        return v;
    }
};

/** The target of loudspeaker model 0 to 11, lifted where its measured
    maximum lies too low. */
Target makeSpeakerTarget (int model);

/** The target of preamplifier path filter 0 to 3. */
Target makePreampTarget (int index);
} // namespace filtergen

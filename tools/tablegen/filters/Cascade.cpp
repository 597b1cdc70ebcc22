// Evaluation of a realised cascade. The float run replays the exact
// arithmetic of the amplifier's Sos on white noise; the double run of the
// same coefficients is the reference its error is measured against.

#include "Cascade.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace filtergen
{
/** Magnitude in dB of a cascade at f, evaluated in double from its stored
    float coefficients. */
double cascadeDb (const Cascade& c, double f, double fs)
{
    const double w = 2.0 * pi * f / fs;
    const double cr = std::cos (w), ci = -std::sin (w), c2r = std::cos (2 * w), c2i = -std::sin (2 * w);
    double db = 20.0 * std::log10 (std::abs ((double) c.outGain));
    for (int k = 0; k < numSections; ++k)
    {
        const float* s = c.sos.data() + 6 * k;
        const double nr = s[0] + s[1] * cr + s[2] * c2r, ni = s[1] * ci + s[2] * c2i;
        const double dr = s[3] + s[4] * cr + s[5] * c2r, di = s[4] * ci + s[5] * c2i;
        db += 10.0 * std::log10 ((nr * nr + ni * ni) / (dr * dr + di * di));
    }
    return db;
}

namespace
{
/** The float cascade exactly as the amplifier plays it: transposed direct
    form II, section-major, |y| < 1e-10 flushed, states rounded through
    (v + 1) - 1, output gain skipped when exactly 1. */
void runFloat (const Cascade& c, std::vector<float>& x)
{
    for (int k = 0; k < numSections; ++k)
    {
        const float* s = c.sos.data() + 6 * k;
        const float b0 = s[0], b1 = s[1], b2 = s[2], a1 = s[4], a2 = s[5];
        float z1 = 0.0f, z2 = 0.0f;
        for (float& v : x)
        {
            const float in = v;
            float y = b0 * in + z1;
            if (std::fabs ((double) y) < 1e-10)
                y = 0.0f;
            const float t1 = (b1 * in + z2) - a1 * y;
            const float t2 = b2 * in - a2 * y;
            z1 = (t1 + 1.0f) - 1.0f;
            z2 = (t2 + 1.0f) - 1.0f;
            v = y;
        }
    }
    if (c.outGain != 1.0f)
        for (float& v : x)
            v *= c.outGain;
}

/** The same coefficients in double precision, without any rounding. */
void runDouble (const Cascade& c, std::vector<double>& x)
{
    for (int k = 0; k < numSections; ++k)
    {
        const float* s = c.sos.data() + 6 * k;
        const double b0 = s[0], b1 = s[1], b2 = s[2], a1 = s[4], a2 = s[5];
        double z1 = 0.0, z2 = 0.0;
        for (double& v : x)
        {
            const double in = v;
            const double y = b0 * in + z1;
            z1 = b1 * in + z2 - a1 * y;
            z2 = b2 * in - a2 * y;
            v = y;
        }
    }
    for (double& v : x)
        v *= (double) c.outGain;
}

/** Gaussian white noise of standard deviation 0.1 (-20 dBFS) from a
    splitmix64 generator and the Box-Muller transform. */
std::vector<float> testNoise (int n, uint64_t seed)
{
    std::vector<float> out ((size_t) n);
    uint64_t s = seed;
    auto next = [&s]()
    {
        uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return ((z ^ (z >> 31)) >> 11) * (1.0 / 9007199254740992.0);
    };
    for (int i = 0; i < n; i += 2)
    {
        const double u1 = 1.0 - next(), u2 = next();
        const double mag = 0.1 * std::sqrt (-2.0 * std::log (u1));
        out[(size_t) i] = (float) (mag * std::cos (2 * pi * u2));
        if (i + 1 < n)
            out[(size_t) i + 1] = (float) (mag * std::sin (2 * pi * u2));
    }
    return out;
}
} // namespace

/** One second of noise, two of silence; error measured over the noise, the
    idle tail over the last second. */
FloatFigures floatFigures (const Cascade& c, int fs)
{
    std::vector<float> x ((size_t) (3 * fs), 0.0f);
    const std::vector<float> noise = testNoise (fs, 0x5eedULL + (uint64_t) fs);
    std::copy (noise.begin(), noise.end(), x.begin());
    std::vector<double> ref (x.begin(), x.end());
    runFloat (c, x);
    runDouble (c, ref);

    FloatFigures fig;
    double sig = 0.0, err = 0.0;
    for (int i = 0; i < fs; ++i)
    {
        sig += ref[(size_t) i] * ref[(size_t) i];
        const double e = (double) x[(size_t) i] - ref[(size_t) i];
        err += e * e;
    }
    fig.serDb = 10.0 * std::log10 (sig / std::max (err, 1e-300));
    double mean = 0.0;
    for (int i = 2 * fs; i < 3 * fs; ++i)
        mean += x[(size_t) i];
    mean /= fs;
    double var = 0.0;
    for (int i = 2 * fs; i < 3 * fs; ++i)
        var += (x[(size_t) i] - mean) * (x[(size_t) i] - mean);
    fig.tailRms = std::sqrt (var / fs);
    fig.tailOffset = std::abs (mean);
    return fig;
}

/** Largest pole radius of a realised cascade (from its float coefficients). */
double maxPoleRadius (const Cascade& c)
{
    double worst = 0.0;
    for (int k = 0; k < numSections; ++k)
    {
        const double a1 = c.sos[(size_t) (6 * k + 4)], a2 = c.sos[(size_t) (6 * k + 5)];
        const double disc = a1 * a1 - 4.0 * a2;
        double r;
        if (disc < 0.0)
            r = std::sqrt (a2);
        else
            r = std::max (std::abs ((-a1 + std::sqrt (disc)) * 0.5), std::abs ((-a1 - std::sqrt (disc)) * 0.5));
        worst = std::max (worst, r);
    }
    return worst;
}
} // namespace filtergen

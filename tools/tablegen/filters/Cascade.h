// A realised cascade (float rows 1 b1 b2 1 a1 a2 and an output gain) and its
// evaluation: the magnitude response, the float figures against a
// double-precision run, and the largest pole radius.

#pragma once

#include "Constants.h"

#include <array>

namespace filtergen
{
/** One realised cascade: float rows and output gain, in playing order. */
struct Cascade
{
    std::array<float, 6 * numSections> sos {};
    float outGain = 1.0f;
};

struct FloatFigures
{
    double serDb = 0.0;      // over the second of noise
    double tailRms = 0.0;    // output minus its mean, third second
    double tailOffset = 0.0; // mean of the third second
};

/** Magnitude in dB of a cascade at f, evaluated in double from its stored
    float coefficients. */
double cascadeDb (const Cascade& c, double f, double fs);

/** Signal-to-error ratio and idle tail of the float cascade at rate fs. */
FloatFigures floatFigures (const Cascade& c, int fs);

/** Largest pole radius of a realised cascade (from its float coefficients). */
double maxPoleRadius (const Cascade& c);
} // namespace filtergen

// One design from target to figures: fit from a few starting points, keep
// the best, realise it and measure it. Relies on every other part of the
// generator.

#pragma once

#include "Cascade.h"
#include "Targets.h"

#include <string>

namespace filtergen
{
struct Result
{
    std::string name;
    Cascade cascade;
    double worstListed = 0.0; // worst |deviation| at the listed frequencies, dB
    double peakDb = 0.0;      // highest point 20 Hz - 20 kHz
    double maxRadius = 0.0;
    double shapeMargin = 0.0; // smallest distance to the between-points limits, dB
    FloatFigures fl;
    FloatFigures flReversed;  // the same sections played in the opposite order
};

/** Designs target t at rate fs and measures the result. */
Result design (const std::string& name, const Target& t, int fs);

/** Prints one row of the figures table. */
void printFigures (const Result& r);
} // namespace filtergen

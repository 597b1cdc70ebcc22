#pragma once

#include "PlotOptions.h"

#include <vector>

/** The measurement behind a plot: the amplifier's small-signal magnitude
    response, through the real processor, with stepped low-level sines. */
namespace cli::plot
{
constexpr double lowestHz = 20.0, highestHz = 20000.0;

/** The measured frequencies: 1/12 octave apart from 20 Hz, ending at 20 kHz. */
std::vector<double> measurementFrequencies();

/** Plays a sine at each frequency through a processor set up as described
    and returns the gain in dB at each: the output's component at the tone's
    frequency over whole periods after the chain has settled, against the
    input's level. */
std::vector<double> measure (const PlotOptions& o, const juce::StringArray& extra, const std::vector<double>& freqs);
} // namespace cli::plot

#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

/** The plot command's options, and the curves they ask for: one for the
    settings given, or one per loudspeaker or per value of --compare. */
namespace cli::plot
{
/** Thrown for any error the user can act on; the message is one line. */
struct PlotError
{
    juce::String message;
};

struct PlotOptions
{
    juce::String output, csv, preset, compare;
    juce::StringArray settings;
    int width = 1200, height = 700;
    int oversample = 1; ///< The valve stages' oversampling factor, as render takes it.
    std::optional<std::pair<double, double>> dbRange; ///< --db-range; none: fitted to the curves.
};

/** One curve of the picture: its label, the settings it adds to the common
    ones, and (once measured) its gain at each frequency. */
struct Curve
{
    juce::String label;
    juce::StringArray settings; // applied after the common ones
    std::vector<double> gainDb;
};

/** Reads the plot command's arguments. Throws PlotError. */
PlotOptions parseOptions (const juce::StringArray& args);

/** The curves the options ask for, not yet measured. Throws PlotError. */
std::vector<Curve> curvesFor (const PlotOptions& o);
} // namespace cli::plot

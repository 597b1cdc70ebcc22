#pragma once

#include "PlotMeasurement.h"
#include "PlotOptions.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

/** The plot's picture: the measured curves on a log-frequency axis in the
    amplifier's colours, with a legend when there are several. */
namespace cli::plot
{
/** Where the curves go in the picture, and how frequency and gain map to it. */
struct Axes
{
    juce::Rectangle<float> area;
    double dbTop = 0, dbBottom = -60;

    float xOf (double hz) const
    {
        return area.getX() + area.getWidth() * (float) (std::log (hz / lowestHz) / std::log (highestHz / lowestHz));
    }
    float yOf (double db) const
    {
        return area.getY() + area.getHeight() * (float) ((dbTop - db) / (dbTop - dbBottom));
    }
};

/** Draws the curves at the options' size; `axes` tells where they went. */
juce::Image draw (const std::vector<Curve>& curves, const std::vector<double>& freqs, const PlotOptions& o,
                  const juce::String& subtitle, Axes& axes);
} // namespace cli::plot

// brindlecrest plot: the amplifier's small-signal magnitude response, measured
// through the real processor with stepped low-level sines, drawn as a PNG
// (and written as text with --csv). This file holds the command: its help,
// the steps in order, and the files written.

#include "Commands.h"
#include "FactoryPresets.h"
#include "PlotMeasurement.h"
#include "PlotOptions.h"
#include "PlotPicture.h"
#include "SafeOutput.h"

#include <iostream>

namespace
{
using namespace cli::plot;

const char* const usage =
    "Usage: brindlecrest plot -o FILE.png [--preset NAME] [--set ID=VALUE]...\n"
    "                         [--compare cab | --compare ID=V1,V2,...] [options]\n"
    "\n"
    "Measures the magnitude response of the whole amplifier for the given\n"
    "settings (a -40 dBFS sine stepped through 1/12-octave frequencies from 20 Hz\n"
    "to 20 kHz, played through the processor at 48 kHz) and draws it on a\n"
    "log-frequency axis.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE     the PNG file to write (required)\n"
    "  --preset NAME         start from a factory preset ('brindlecrest presets') or\n"
    "                        a sound saved in the Standalone app\n"
    "  --set ID=VALUE        set a parameter in its own units (repeatable)\n"
    "  --compare cab         one curve per loudspeaker model, all twelve\n"
    "  --compare ID=V1,V2,.. one curve per value of any parameter\n"
    "  --oversample N        run the valve stages at N times the rate, as 'render\n"
    "                        --oversample N' does: 1, 2, 4, 8 or 16 (default 1)\n"
    "  --size WxH            picture size in pixels (default 1200x700)\n"
    "  --db-range LOW:HIGH   a fixed gain range in dB, e.g. -60:6 (default: the\n"
    "                        range of the curves, in 6 dB steps)\n"
    "  --csv FILE            also write the measured curves as CSV: a header row\n"
    "                        (hz, then one column a curve), one row a frequency\n";

// Steps in order: parse, check both output paths, check the preset source, measure every curve,
// draw, encode and write the PNG, then the CSV, then the closing line.
int runPlot (const juce::StringArray& args)
{
    using namespace cli;
    using namespace presets;
    // Help is checked first, so --help works even alongside otherwise invalid options.
    if (wantsHelp (args))
    {
        std::cout << usage;
        return 0;
    }
    try
    {
        const auto o = parseOptions (args);
        // The outputs are checked before the measurement.
        for (const auto& path : { o.output, o.csv })
        {
            juce::File target;
            if (path.isEmpty())
                continue;
            if (const auto problem = resolveOutputTarget (juce::File::getCurrentWorkingDirectory().getChildFile (path), path, target);
                problem.isNotEmpty())
                throw PlotError { problem };
        }
        // A problem with where presets come from matters only when --preset was given; without one
        // it is ignored.
        if (const auto error = presetSourceError(); error.isNotEmpty() && o.preset.isNotEmpty())
            throw PlotError { error };

        const auto freqs = measurementFrequencies();
        // Every curve is measured at the same frequency list, so gainDb[i] always belongs to
        // freqs[i], which the CSV rows rely on.
        auto curves = curvesFor (o);
        for (auto& c : curves)
            c.gainDb = measure (o, c.settings, freqs);

        juce::StringArray described;
        if (o.preset.isNotEmpty())
            described.add ("preset " + o.preset);
        described.addArray (o.settings);
        if (o.compare.isNotEmpty())
            described.add ("comparing " + (o.compare == "cab" ? juce::String ("the twelve loudspeakers") : o.compare));
        // With a preset and one --set, the subtitle reads "preset NAME   ID=VALUE", the parts
        // joined by three spaces. With nothing given it reads "default settings".
        const auto subtitle = described.isEmpty() ? juce::String ("default settings") : described.joinIntoString ("   ");

        // draw() fills axes with the plot area and the dB range it chose, which the closing line
        // reports.
        Axes axes;
        const auto image = draw (curves, freqs, o, subtitle, axes);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat format;
        // The PNG is encoded in memory first, so nothing is written when encoding fails.
        if (! format.writeImageToStream (image, png))
            throw PlotError { "cannot encode the picture" };
        const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (o.output);
        // The PNG is written before the CSV, so a CSV write failure still leaves the PNG in place
        // while the command returns an error.
        if (const auto problem = writeFileSafely (out, o.output, png.getData(), png.getDataSize()); problem.isNotEmpty())
            throw PlotError { problem };

        if (o.csv.isNotEmpty())
        {
            // The curves as numbers: a header row, then one row a frequency.
            juce::String text;
            text << "hz";
            for (const auto& c : curves)
                text << "," << c.label.replaceCharacter (',', ' ').replaceCharacter ('"', '\'');
            text << "\n";
            for (size_t i = 0; i < freqs.size(); ++i)
            {
                // Frequencies and gains both get three decimals.
                text << juce::String (freqs[i], 3);
                for (const auto& c : curves)
                    text << "," << juce::String (c.gainDb[i], 3);
                text << "\n";
            }
            const auto csv = juce::File::getCurrentWorkingDirectory().getChildFile (o.csv);
            if (const auto problem = writeFileSafely (csv, o.csv, text.toRawUTF8(), text.getNumBytesAsUTF8()); problem.isNotEmpty())
                throw PlotError { problem };
        }
        // Where the picture put the curves, for anyone reading values off it.
        std::cout << "wrote " << o.output << ": " << (int) curves.size() << (curves.size() == 1 ? " curve" : " curves")
                  << ", " << lowestHz << " Hz to " << highestHz << " Hz, " << axes.dbBottom << " dB to " << axes.dbTop
                  << " dB, plot area " << axes.area.getX() << "," << axes.area.getY() << " to " << axes.area.getRight()
                  << "," << axes.area.getBottom() << " px" << std::endl;
        return 0;
    }
    catch (const PlotError& e)
    {
        // Only PlotError is caught here. Its message becomes the tool's one-line error, and fail()
        // returns 2.
        return fail (e.message);
    }
}

const cli::CommandRegistration registration { { "plot", "draw the amplifier's frequency response as a PNG", runPlot } };
} // namespace

// brindlecrest measure aliasing: how much of the amplifier's distortion folds
// back into the audible band, for the settings given.

#include "AliasingMeasurement.h"
#include "Commands.h"
#include "ParameterSettings.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace
{
// Printed on --help with status 0, and with status 2 when no argument is given at all.
const char* const usage =
    "Usage: brindlecrest measure aliasing [--preset NAME] [--set ID=VALUE]...\n"
    "                                      [--tone HZ]... [--level DB] [--oversample N]\n"
    "\n"
    "Plays sines through the amplifier (at 48 kHz, offline) and prints, for\n"
    "each, the energy between 20 Hz and 20 kHz that is not a harmonic of the\n"
    "tone, relative to the tone, in dB: what the distortion's harmonics above\n"
    "24 kHz leave behind when they fold back. Lower is cleaner; a\n"
    "measurement floor is about -250 dB.\n"
    "\n"
    "Method: each tone (a whole number of hertz) plays for 1.5 s at LEVEL;\n"
    "the last second of the output is transformed exactly (48,000 points), so\n"
    "every harmonic and every folded component falls on a bin of its own and\n"
    "no window smears them. Tones that divide 48,000 (1000 or 3000 Hz) fold\n"
    "onto their own harmonics and hide what folds: the default tones do not.\n"
    "\n"
    "  --preset NAME     start from a factory preset ('brindlecrest presets') or a\n"
    "                    sound saved in the Standalone app\n"
    "  --set ID=VALUE    set a parameter, as 'render' takes it (repeatable)\n"
    "  --tone HZ         a tone to measure, 20 to 20000 (repeatable; default\n"
    "                    440, 997, 1997, 2999 and 4999)\n"
    "  --level DB        the tones' level in dBFS, -60 to 0 (default -12)\n"
    "  --oversample N    also run the valve stages at N times the rate, as\n"
    "                    'render --oversample N' does (2, 4, 8 or 16), and\n"
    "                    print that column beside the plain (1x) one\n"
    "                    (default 1: the plain column alone)\n";

/** A number strictly as the tool reads numbers, within [low, high], and
    whole when asked. */
bool parseIn (const juce::String& text, double low, double high, bool whole, double& value)
{
    // Both limits are inclusive. With `whole`, the parsed value must equal its floor: "440" and
    // "440.0" pass, "440.5" fails, and so does "19" against a low limit of 20.
    return presets::parseNumber (text, value) && value >= low && value <= high && (! whole || value == std::floor (value));
}

int runMeasure (const juce::StringArray& args)
{
    using namespace cli;
    // An empty argument list counts as an error, so it prints the usage and returns 2. An explicit
    // help request returns 0.
    if (wantsHelp (args) || args.isEmpty())
    {
        std::cout << usage;
        return args.isEmpty() ? 2 : 0;
    }
    // The first argument names the measurement, and only "aliasing" is accepted; the options start
    // after it.
    if (args[0] != "aliasing")
        return fail ("unknown measurement '" + args[0] + "': the tool measures 'aliasing'");

    juce::String preset;
    juce::StringArray settings;
    std::vector<int> tones;
    double level = -12.0;
    int oversample = 1;
    // An option takes the next argument as its value only when one exists, so an option at the
    // very end falls through to the "needs a value" branch. --tone and --set accumulate. For
    // --preset, --level and --oversample the last one given wins.
    for (int i = 1; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--preset" && hasValue)
            preset = args[++i];
        else if (a == "--set" && hasValue)
            settings.add (args[++i]);
        else if (a == "--tone" && hasValue)
        {
            double hz = 0.0;
            // i is advanced before parsing, so the error message's args[i] quotes the rejected
            // value, not the option.
            if (! parseIn (args[++i], 20.0, 20000.0, true, hz))
                return fail ("--tone takes a whole number of hertz from 20 to 20000, not '" + args[i] + "'");
            // parseIn has already required a whole number, so the cast drops nothing.
            tones.push_back ((int) hz);
        }
        else if (a == "--level" && hasValue)
        {
            if (! parseIn (args[++i], -60.0, 0.0, false, level))
                return fail ("--level takes a level in dBFS from -60 to 0, not '" + args[i] + "'");
        }
        else if (a == "--oversample" && hasValue)
        {
            if (! presets::parseOversamplingFactor (args[++i], oversample))
                return fail ("--oversample takes 1, 2, 4, 8 or 16, not '" + args[i] + "'");
        }
        else if (a == "--preset" || a == "--set" || a == "--tone" || a == "--level" || a == "--oversample")
            return fail (a + " needs a value");
        else
            return fail ("unknown option '" + a + "' (see 'brindlecrest measure --help')");
    }
    // The defaults apply only when no --tone was given. Any --tone replaces all five of them.
    if (tones.empty())
        tones = measure::defaultTones();

    // Any std::exception from the measurement, such as an unknown preset or bad --set, becomes the
    // tool's one-line error with status 2.
    try
    {
        // Oversampled, the plain valve stages' figures stand beside it, so
        // that what the conversions remove is read on one line.
        const auto plain = measure::measureAliasing (preset, settings, tones, level, 1);
        std::printf ("tone (Hz)  folded back (dB below the tone, 20 Hz to 20 kHz)\n");
        if (oversample == 1)
        {
            // The widths %9d and %8.1f line the figures up under the header's two columns.
            for (const auto& r : plain)
                std::printf ("%9d  %8.1f\n", r.toneHz, r.foldedDb);
            return 0;
        }
        // A second full measurement at the chosen factor. Rows are paired by index, and the loop
        // stops at the shorter of the two lists.
        const auto over = measure::measureAliasing (preset, settings, tones, level, oversample);
        const auto factor = std::to_string (oversample) + "x";
        // A header row for the two columns, e.g. "1x" and "4x", left of which the tone column
        // stays blank.
        std::printf ("%9s  %8s  %8s\n", "", "1x", factor.c_str());
        for (size_t i = 0; i < plain.size() && i < over.size(); ++i)
            std::printf ("%9d  %8.1f  %8.1f\n", plain[i].toneHz, plain[i].foldedDb, over[i].foldedDb);
        return 0;
    }
    catch (const std::exception& e)
    {
        return fail (e.what());
    }
}

// A static registration adds "measure" to commands() during static initialisation, before
// runCommandLine dispatches.
const cli::CommandRegistration registration { { "measure", "measure the amplifier: what its distortion folds back (aliasing)",
                                                runMeasure } };
} // namespace

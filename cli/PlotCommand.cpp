// brindlecrest plot: the amplifier's small-signal magnitude response, measured
// through the real processor with stepped low-level sines, drawn as a PNG.

#include "Commands.h"
#include "FactoryPresets.h"
#include "ParameterSettings.h"
#include "SafeOutput.h"

#include "plugin/PluginProcessor.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>
#include <memory>

namespace
{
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
    "  --preset NAME         start from a factory preset ('brindlecrest presets')\n"
    "  --set ID=VALUE        set a parameter in its own units (repeatable)\n"
    "  --compare cab         one curve per loudspeaker model, all twelve\n"
    "  --compare ID=V1,V2,.. one curve per value of any parameter\n"
    "  --size WxH            picture size in pixels (default 1200x700)\n"
    "  --csv FILE            also write the measured curves as text\n";

constexpr double measureRate = 48000.0;
constexpr float toneLevel = 0.01f; // -40 dBFS
constexpr double lowestHz = 20.0, highestHz = 20000.0;
constexpr int pointsPerOctave = 12;

const char* const cabinetNames[] = { "US C12 1x12",  "US EMI 1x12", "US C90 1x12", "US JBL 2x15",
                                     "UK BLUE 2x12", "US MATCH 2x12", "US C12 2x12", "US BASS 4x10",
                                     "UK 75W 4x12",  "UK 25W 4x12", "UK 1960 4x12", "UK FANE 4x12" };

/** Curve colours from the amplifier's own palette first: amber, pilot-lamp
    red, panel cream, then cooler tones that stay apart on the dark panel. */
const juce::uint32 palette[] = { 0xffe8b450, 0xffd8392c, 0xfff0e4c4, 0xff7fbfa8, 0xffc7783a, 0xff8fa8e0,
                                 0xffc06fa6, 0xff9ccb62, 0xffe89a78, 0xff62c4dc, 0xffd6b4ff, 0xffb89c72 };

struct PlotError
{
    juce::String message;
};

struct Curve
{
    juce::String label;
    juce::StringArray settings; // applied after the common ones
    std::vector<double> gainDb;
};

struct PlotOptions
{
    juce::String output, csv, preset, compare;
    juce::StringArray settings;
    int width = 1200, height = 700;
};

std::vector<double> measurementFrequencies()
{
    std::vector<double> f;
    const int count = (int) std::round (std::log2 (highestHz / lowestHz) * pointsPerOctave);
    for (int i = 0; i <= count; ++i)
        f.push_back (lowestHz * std::pow (2.0, (double) i / pointsPerOctave));
    return f;
}

/** Plays a sine at each frequency through a processor set up as described
    and returns the gain in dB at each: the output's component at the tone's
    frequency over whole periods after the chain has settled, against the
    input's level. */
std::vector<double> measure (const PlotOptions& o, const juce::StringArray& extra, const std::vector<double>& freqs)
{
    auto p = presets::makeOfflineProcessor (2);
    if (o.preset.isNotEmpty())
    {
        const auto* preset = presets::findFactoryPreset (o.preset);
        if (preset == nullptr)
            throw PlotError { "no factory preset named '" + o.preset + "' (see 'brindlecrest presets')" };
        if (const auto error = presets::applyFactoryPreset (*p, *preset); error.isNotEmpty())
            throw PlotError { error };
    }
    for (const auto& s : o.settings)
        if (const auto error = presets::applyParameterSetting (*p, s); error.isNotEmpty())
            throw PlotError { error };
    for (const auto& s : extra)
        if (const auto error = presets::applyParameterSetting (*p, s); error.isNotEmpty())
            throw PlotError { error };

    constexpr int block = 512;
    p->setRateAndBufferSizeDetails (measureRate, block);
    p->prepareToPlay (measureRate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    double phase = 0.0;
    std::vector<double> gains;
    for (double f : freqs)
    {
        // Settle for 80 ms or four periods, then measure over whole periods
        // covering at least 100 ms.
        const double period = measureRate / f;
        const int settle = (int) std::max (0.08 * measureRate, 4.0 * period);
        const int periods = (int) std::ceil (std::max (0.1 * measureRate / period, 8.0));
        const int measured = (int) std::round (periods * period);
        const double step = 2.0 * juce::MathConstants<double>::pi * f / measureRate;

        double re = 0.0, im = 0.0;
        for (int done = 0; done < settle + measured;)
        {
            const int n = std::min (block, settle + measured - done);
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            auto* x = buffer.getWritePointer (0);
            for (int i = 0; i < n; ++i)
                x[i] = toneLevel * (float) std::sin (phase + step * (done + i));
            const double phaseAtStart = phase + step * done;
            p->processBlock (buffer, midi);
            const auto* y = buffer.getReadPointer (0);
            for (int i = 0; i < n; ++i)
                if (done + i >= settle)
                {
                    const double a = phaseAtStart + step * i;
                    re += y[i] * std::cos (a);
                    im += y[i] * std::sin (a);
                }
            done += n;
        }
        phase = std::fmod (phase + step * (settle + measured), 2.0 * juce::MathConstants<double>::pi);
        const double amplitude = 2.0 * std::sqrt (re * re + im * im) / measured;
        gains.push_back (20.0 * std::log10 (std::max (amplitude, 1e-12) / toneLevel));
    }
    return gains;
}

//==============================================================================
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

juce::String frequencyLabel (double hz)
{
    return hz >= 1000.0 ? juce::String (hz / 1000.0, hz >= 10000.0 || std::fmod (hz, 1000.0) == 0.0 ? 0 : 1) + "k"
                        : juce::String ((int) hz);
}

juce::Image draw (const std::vector<Curve>& curves, const std::vector<double>& freqs, const PlotOptions& o,
                  const juce::String& subtitle, Axes& axes)
{
    const juce::Colour panel (0xff1d1a18), ink (0xfff0e4c4), grid (0xff3a3430), gridMajor (0xff5a5048),
        accent (0xffe8b450);

    juce::Image image (juce::Image::ARGB, o.width, o.height, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (panel.brighter (0.12f), 0, 0, panel.darker (0.3f), 0, (float) o.height, false));
    g.fillAll();

    // Gain range: the curves' highest point, rounded up to 6 dB, over 60 dB.
    double top = -1e9;
    for (const auto& c : curves)
        for (double v : c.gainDb)
            top = std::max (top, v);
    axes.dbTop = std::ceil ((top + 1.0) / 6.0) * 6.0;
    axes.dbBottom = axes.dbTop - 60.0;

    const bool legend = curves.size() > 1;
    const float legendWidth = legend ? 210.0f : 0.0f;
    axes.area = juce::Rectangle<float> (78.0f, 78.0f, (float) o.width - 78.0f - 28.0f - legendWidth,
                                        (float) o.height - 78.0f - 62.0f);
    const auto& area = axes.area;

    g.setColour (ink);
    g.setFont (juce::Font (24.0f, juce::Font::bold));
    g.drawText ("Brindlecrest - frequency response", 24, 14, o.width - 48, 30, juce::Justification::centredLeft);
    g.setColour (ink.withAlpha (0.7f));
    g.setFont (juce::Font (15.0f));
    g.drawText (subtitle, 24, 44, o.width - 48, 22, juce::Justification::centredLeft);

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRect (area);

    // Frequency grid: every 1-2-5 step labelled, the rest as fine lines.
    g.setFont (juce::Font (14.0f));
    for (double decade = 10.0; decade <= 10000.0; decade *= 10.0)
        for (int m = 1; m <= 9; ++m)
        {
            const double hz = decade * m;
            if (hz < lowestHz || hz > highestHz)
                continue;
            const bool labelled = m == 1 || m == 2 || m == 5;
            const float x = axes.xOf (hz);
            g.setColour (labelled ? gridMajor : grid);
            g.drawVerticalLine ((int) std::round (x), area.getY(), area.getBottom());
            if (labelled)
            {
                g.setColour (ink.withAlpha (0.85f));
                g.drawText (frequencyLabel (hz), (int) x - 30, (int) area.getBottom() + 6, 60, 18,
                            juce::Justification::centred);
            }
        }
    g.setColour (ink.withAlpha (0.85f));
    g.drawText ("frequency (Hz)", (int) area.getX(), (int) area.getBottom() + 28, (int) area.getWidth(), 20,
                juce::Justification::centred);

    // Gain grid every 6 dB, labelled every 12.
    for (double db = axes.dbBottom; db <= axes.dbTop + 1e-9; db += 6.0)
    {
        const float y = axes.yOf (db);
        const bool labelled = std::fmod (std::abs (db - axes.dbTop), 12.0) < 1e-9;
        g.setColour (labelled ? gridMajor : grid);
        g.drawHorizontalLine ((int) std::round (y), area.getX(), area.getRight());
        if (labelled)
        {
            g.setColour (ink.withAlpha (0.85f));
            g.drawText ((db > 0 ? "+" : "") + juce::String ((int) db) + " dB", 4, (int) y - 9, (int) area.getX() - 10, 18,
                        juce::Justification::centredRight);
        }
    }

    // The curves, clipped to the plot area.
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (area.toNearestInt());
        for (size_t c = 0; c < curves.size(); ++c)
        {
            juce::Path path;
            for (size_t i = 0; i < freqs.size(); ++i)
            {
                const juce::Point<float> pt (axes.xOf (freqs[i]), axes.yOf (curves[c].gainDb[i]));
                if (i == 0)
                    path.startNewSubPath (pt);
                else
                    path.lineTo (pt);
            }
            const auto colour = juce::Colour (palette[c % std::size (palette)]);
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.strokePath (path, juce::PathStrokeType (4.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
    g.setColour (gridMajor);
    g.drawRect (area, 1.0f);

    if (legend)
    {
        const float lx = area.getRight() + 18.0f;
        float ly = area.getY();
        g.setFont (juce::Font (15.0f));
        for (size_t c = 0; c < curves.size(); ++c, ly += 24.0f)
        {
            g.setColour (juce::Colour (palette[c % std::size (palette)]));
            g.fillRoundedRectangle (lx, ly + 9.0f, 26.0f, 4.0f, 2.0f);
            g.setColour (ink);
            g.drawText (curves[c].label, (int) lx + 34, (int) ly, (int) legendWidth - 40, 22,
                        juce::Justification::centredLeft);
        }
    }

    g.setColour (accent.withAlpha (0.8f));
    g.setFont (juce::Font (12.0f));
    g.drawText ("measured through the processor at 48 kHz, -40 dBFS sine, 1/12 octave",
                (int) area.getX(), o.height - 20, (int) area.getWidth(), 16, juce::Justification::centredRight);
    return image;
}

PlotOptions parseOptions (const juce::StringArray& args)
{
    PlotOptions o;
    auto needValue = [&] (int& i) -> juce::String {
        if (i + 1 >= args.size())
            throw PlotError { "option " + args[i] + " needs a value" };
        return args[++i];
    };
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        if (a == "-o" || a == "--output")
            o.output = needValue (i);
        else if (a == "--set")
            o.settings.add (needValue (i));
        else if (a == "--preset")
        {
            o.preset = needValue (i);
            if (o.preset.trim().isEmpty())
                throw PlotError { "--preset needs a preset's name (see 'brindlecrest presets')" };
        }
        else if (a == "--compare")
            o.compare = needValue (i);
        else if (a == "--csv")
            o.csv = needValue (i);
        else if (a == "--size")
        {
            const auto v = needValue (i);
            long long w = 0, h = 0;
            if (! v.containsChar ('x') || ! presets::parseWholeNumber (v.upToFirstOccurrenceOf ("x", false, false), 400, 8000, w)
                || ! presets::parseWholeNumber (v.fromFirstOccurrenceOf ("x", false, false), 300, 8000, h))
                throw PlotError { "--size " + v + " must be WxH in whole pixels, from 400x300 to 8000x8000" };
            o.width = (int) w;
            o.height = (int) h;
        }
        else
            throw PlotError { "unknown option " + a + " (try 'brindlecrest plot --help')" };
    }
    if (o.output.isEmpty())
        throw PlotError { "no output file given (use -o FILE.png)" };
    if (! o.output.endsWithIgnoreCase (".png"))
        throw PlotError { "the output file must be a .png file" };
    return o;
}

std::vector<Curve> curvesFor (const PlotOptions& o)
{
    std::vector<Curve> curves;
    if (o.compare.isEmpty())
        curves.push_back ({ o.preset.isNotEmpty() ? o.preset : juce::String ("settings"), {}, {} });
    else if (o.compare == "cab")
        for (int cab = 2; cab <= 13; ++cab)
            curves.push_back ({ cabinetNames[cab - 2], { "cab=" + juce::String (cab) }, {} });
    else
    {
        const auto id = o.compare.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto values = juce::StringArray::fromTokens (o.compare.fromFirstOccurrenceOf ("=", false, false), ",", "");
        if (id.isEmpty() || ! o.compare.containsChar ('=') || values.isEmpty() || values.size() > 12)
            throw PlotError { "--compare takes 'cab' or ID=V1,V2,... with 1 to 12 values" };
        for (const auto& v : values)
            curves.push_back ({ id + " = " + v.trim(), { id + "=" + v.trim() }, {} });
    }
    return curves;
}

int runPlot (const juce::StringArray& args)
{
    using namespace cli;
    using namespace presets;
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
        if (const auto error = presetSourceError(); error.isNotEmpty() && o.preset.isNotEmpty())
            throw PlotError { error };

        const auto freqs = measurementFrequencies();
        auto curves = curvesFor (o);
        for (auto& c : curves)
            c.gainDb = measure (o, c.settings, freqs);

        juce::StringArray described;
        if (o.preset.isNotEmpty())
            described.add ("preset " + o.preset);
        described.addArray (o.settings);
        if (o.compare.isNotEmpty())
            described.add ("comparing " + (o.compare == "cab" ? juce::String ("the twelve loudspeakers") : o.compare));
        const auto subtitle = described.isEmpty() ? juce::String ("default settings") : described.joinIntoString ("   ");

        Axes axes;
        const auto image = draw (curves, freqs, o, subtitle, axes);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat format;
        if (! format.writeImageToStream (image, png))
            throw PlotError { "cannot encode the picture" };
        const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (o.output);
        if (const auto problem = writeFileSafely (out, o.output, png.getData(), png.getDataSize()); problem.isNotEmpty())
            throw PlotError { problem };

        if (o.csv.isNotEmpty())
        {
            // The curves as numbers, and where the picture draws them.
            juce::String text;
            text << "# plot area " << axes.area.getX() << " " << axes.area.getY() << " " << axes.area.getRight() << " "
                 << axes.area.getBottom() << " Hz " << lowestHz << " " << highestHz << " dB " << axes.dbBottom << " "
                 << axes.dbTop << "\n";
            text << "hz";
            for (const auto& c : curves)
                text << "," << c.label.replaceCharacter (',', ' ');
            text << "\n";
            for (size_t i = 0; i < freqs.size(); ++i)
            {
                text << juce::String (freqs[i], 3);
                for (const auto& c : curves)
                    text << "," << juce::String (c.gainDb[i], 3);
                text << "\n";
            }
            const auto csv = juce::File::getCurrentWorkingDirectory().getChildFile (o.csv);
            if (const auto problem = writeFileSafely (csv, o.csv, text.toRawUTF8(), text.getNumBytesAsUTF8()); problem.isNotEmpty())
                throw PlotError { problem };
        }
        return 0;
    }
    catch (const PlotError& e)
    {
        return fail (e.message);
    }
}

const cli::CommandRegistration registration { { "plot", "draw the amplifier's frequency response as a PNG", runPlot } };
} // namespace

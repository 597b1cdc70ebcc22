// Drawing the measured curves.

#include "PlotPicture.h"

#include "PlotMeasurement.h"

#include <cmath>

namespace cli::plot
{
namespace
{
/** Twelve curve colours that stay apart on the dark panel and for readers
    with the common colour-vision deficiencies: the Okabe-Ito set (its black
    made white), then four of Paul Tol's muted tones. */
const juce::uint32 palette[] = { 0xffe69f00, 0xff56b4e9, 0xff009e73, 0xfff0e442, 0xffd55e00, 0xffcc79a7,
                                 0xfff5f5f5, 0xff0072b2, 0xff44aa99, 0xff999933, 0xffaa4499, 0xffddcc77 };

// Values of 1 kHz and up are written in kHz with a decimal only below 10 kHz and off a whole kHz:
// 2000 gives "2k", 20000 gives "20k", 500 gives "500".
juce::String frequencyLabel (double hz)
{
    return hz >= 1000.0 ? juce::String (hz / 1000.0, hz >= 10000.0 || std::fmod (hz, 1000.0) == 0.0 ? 0 : 1) + "k"
                        : juce::String ((int) hz);
}
} // namespace

// Fills `axes` with the area and dB range before any grid line is drawn, since xOf and yOf read
// them; the caller gets the same mapping afterwards.
juce::Image draw (const std::vector<Curve>& curves, const std::vector<double>& freqs, const PlotOptions& o,
                  const juce::String& subtitle, Axes& axes)
{
    const juce::Colour panel (0xff1d1a18), ink (0xfff0e4c4), grid (0xff3a3430), gridMajor (0xff5a5048),
        accent (0xffe8b450);

    // Starts fully transparent; the gradient below then covers every pixel.
    juce::Image image (juce::Image::ARGB, o.width, o.height, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (panel.brighter (0.12f), 0, 0, panel.darker (0.3f), 0, (float) o.height, false));
    g.fillAll();

    // Gain range: fixed by --db-range, or every point of every curve with a
    // decibel to spare, on 6 dB steps, at least 24 dB tall.
    if (o.dbRange.has_value())
    {
        axes.dbBottom = o.dbRange->first;
        axes.dbTop = o.dbRange->second;
    }
    else
    {
        double top = -1e9, bottom = 1e9;
        for (const auto& c : curves)
            for (double v : c.gainDb)
            {
                top = std::max (top, v);
                bottom = std::min (bottom, v);
            }
        // Example: gains from -10 to 3.2 dB give a top of ceil(4.2 / 6) * 6 = 6 and a bottom of
        // floor(-11 / 6) * 6 = -12, lowered to 6 - 24 = -18 to keep the range 24 dB tall.
        axes.dbTop = std::ceil ((top + 1.0) / 6.0) * 6.0;
        axes.dbBottom = std::min (std::floor ((bottom - 1.0) / 6.0) * 6.0, axes.dbTop - 24.0);
    }

    // Only several curves need a legend; it takes 210 pixels on the right.
    const bool legend = curves.size() > 1;
    const float legendWidth = legend ? 210.0f : 0.0f;
    // Margins: 94 left for the dB labels, 78 top for the titles, 28 right and 62 bottom for the
    // frequency labels and axis title. At 1200x700 with one curve the area is 1078 by 560.
    axes.area = juce::Rectangle<float> (94.0f, 78.0f, (float) o.width - 94.0f - 28.0f - legendWidth,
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
    // Decades times 1..9 run from 10 Hz to 90 kHz; the range test keeps 20 Hz (2 x 10) through 20
    // kHz (2 x 10000).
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

    // Gain grid every 6 dB (or a wider step for a tall range), labelled
    // every other line.
    const double span = axes.dbTop - axes.dbBottom;
    // Example: a 66 dB span steps by 6, a 96 dB span by 12, a 150 dB span by 24.
    const double step = span > 120.0 ? 24.0 : span > 72.0 ? 12.0 : 6.0;
    // Starts at the lowest multiple of the step inside the range; the 1e-9 lets the top line
    // through despite rounding in the repeated additions.
    for (double db = std::ceil (axes.dbBottom / step) * step; db <= axes.dbTop + 1e-9; db += step)
    {
        const float y = axes.yOf (db);
        // With 6 dB steps only multiples of 12 (-60, -48, ... 0) get a label; with the wider steps
        // every line does.
        const bool labelled = step >= 12.0 || std::fmod (std::abs (db), 2.0 * step) < 1e-9;
        g.setColour (labelled ? gridMajor : grid);
        g.drawHorizontalLine ((int) std::round (y), area.getX(), area.getRight());
        if (labelled)
        {
            g.setColour (ink.withAlpha (0.85f));
            // Positive gains get a "+", zero and negative ones none; the label is right-aligned in
            // the left margin, ending 10 pixels before the area.
            g.drawText ((db > 0 ? "+" : "") + juce::String ((int) db) + " dB", 4, (int) y - 9, (int) area.getX() - 10, 18,
                        juce::Justification::centredRight);
        }
    }

    // The gain axis's title, written upwards beside its labels.
    {
        juce::Graphics::ScopedSaveState turned (g);
        // Turns a quarter turn anticlockwise about (16, area centre); the text box is centred on
        // that point, so the title reads upwards, centred on the area's height.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 16.0f, area.getCentreY()));
        g.setColour (ink.withAlpha (0.85f));
        g.setFont (juce::Font (14.0f));
        g.drawText ("gain (dB)", (int) (16.0f - area.getHeight() / 2.0f), (int) area.getCentreY() - 9, (int) area.getHeight(), 18,
                    juce::Justification::centred);
    }

    // The curves, clipped to the plot area.
    {
        juce::Graphics::ScopedSaveState clip (g);
        // Keeps gains outside a fixed --db-range from running over the labels and margins; the
        // saved state drops the clip after the block.
        g.reduceClipRegion (area.toNearestInt());
        for (size_t c = 0; c < curves.size(); ++c)
        {
            juce::Path path;
            for (size_t i = 0; i < freqs.size(); ++i)
            {
                // Each curve's gainDb must have an entry for every frequency, matched by index.
                const juce::Point<float> pt (axes.xOf (freqs[i]), axes.yOf (curves[c].gainDb[i]));
                if (i == 0)
                    path.startNewSubPath (pt);
                else
                    path.lineTo (pt);
            }
            // Colours repeat after twelve curves.
            const auto colour = juce::Colour (palette[c % std::size (palette)]);
            // A wider dark stroke under the coloured one outlines each curve against the grid and
            // other curves.
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.strokePath (path, juce::PathStrokeType (4.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
    g.setColour (gridMajor);
    // The border is drawn after the curves, over their clipped ends.
    g.drawRect (area, 1.0f);

    if (legend)
    {
        const float lx = area.getRight() + 18.0f;
        float ly = area.getY();
        g.setFont (juce::Font (15.0f));
        // One row every 24 pixels from the area's top: a colour swatch, then the label.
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
    // This text repeats the measurement's rate, tone level and step; changing those constants
    // needs the text changed too.
    g.drawText ("measured through the processor at 48 kHz, -40 dBFS sine, 1/12 octave",
                (int) area.getX(), o.height - 20, (int) area.getWidth(), 16, juce::Justification::centredRight);
    return image;
}
} // namespace cli::plot

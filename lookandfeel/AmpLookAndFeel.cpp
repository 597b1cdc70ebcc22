/*
 * Draws the amplifier's knobs, faders and lever switches. Knobs are built from vector outlines:
 * one circle table scaled into each disc, plus eleven numeral tables read once and kept in
 * function-local statics. Faders and levers use PNG pictures that the constructors decode through
 * the image cache. Only the default constructor fills the 2x byte pointers. The drawing methods
 * ask pictures::scaleFor whether the context wants them and, if so, load the 2x version and draw
 * it into the same rectangle as the 1x one.
 */
#include "AmpLookAndFeel.h"
#include "Gradients.h"

#include "Glyphs.h"
#include "Pictures.h"
#include "resources/Resources.h"

namespace
{
/** The eleven numerals, read from their tables once. */
const juce::Path& numeralOutline (int n)
{
    // Built on the first call and reused afterwards; C++ guarantees the one-time initialisation
    // even when several threads draw at once.
    static const auto outlines = []
    {
        std::array<juce::Path, 11> all;
        for (int i = 0; i < 11; ++i)
            all[(size_t) i] = glyphs::load (glyphs::numeral (i));
        return all;
    }();
    // Callers pass 0 to 10, as drawRotarySlider's loop does.
    return outlines[(size_t) n];
}

const juce::Path& circleOutline()
{
    static const auto outline = glyphs::load (glyphs::pathCircle);
    return outline;
}

/** The circle fitted to the square of radius r about (cx, cy). */
juce::Path disc (double cx, double cy, double r)
{
    // The cached outline is copied so that scaling never touches it; stretching the round outline
    // to a square keeps it a circle of radius r.
    auto p = circleOutline();
    p.scaleToFit ((float) (cx - r), (float) (cy - r), (float) (2.0 * r), (float) (2.0 * r), false);
    return p;
}

} // namespace

AmpLookAndFeel::AmpLookAndFeel()
    : AmpLookAndFeel (resource_NewComponent_tsup_png, resource_NewComponent_tsup_pngSize,
                      resource_NewComponent_tsdown_png, resource_NewComponent_tsdown_pngSize,
                      resource_keyGuiComponent_vsb_png, resource_keyGuiComponent_vsb_pngSize)
{
    // Only the built-in pictures have 2x versions; an object made from given bytes keeps these
    // pointers null and sizes zero.
    leverUp2xData = resource_NewComponent_tsup_2x_png;
    leverUp2xSize = resource_NewComponent_tsup_2x_pngSize;
    leverDown2xData = resource_NewComponent_tsdown_2x_png;
    leverDown2xSize = resource_NewComponent_tsdown_2x_pngSize;
    faderCap2xData = resource_keyGuiComponent_vsb_2x_png;
    faderCap2xSize = resource_keyGuiComponent_vsb_2x_pngSize;
}

AmpLookAndFeel::AmpLookAndFeel (const void* leverUpPng, int leverUpBytes, const void* leverDownPng,
                                int leverDownBytes, const void* faderCapPng, int faderCapBytes)
    : leverDownData (leverDownPng),
      leverDownSize (leverDownBytes),
      leverUpData (leverUpPng),
      leverUpSize (leverUpBytes),
      faderCapData (faderCapPng),
      faderCapSize (faderCapBytes)
{
    // The image cache gives an invalid Image for bytes that do not decode, and every draw method
    // checks isValid before using a picture.
    leverUp = juce::ImageCache::getFromMemory (leverUpData, leverUpSize);
    leverDown = juce::ImageCache::getFromMemory (leverDownData, leverDownSize);
    faderCap = juce::ImageCache::getFromMemory (faderCapData, faderCapSize);
}

AmpLookAndFeel::~AmpLookAndFeel() = default;

void AmpLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const double W = width, H = height;
    // Worked example: height 130 gives R = 47 and cy = y + 64, so r1 is about 44.7, r2 about 42.3,
    // r3 about 25.4 and r4 about 20.3.
    const double R = (H - 30.0) * 0.47;
    const double cx = x + 0.5 * W;
    const double cy = (y + 10) + R + 7.0;
    const double r1 = 0.95 * R, r2 = 0.9 * R, r3 = 0.6 * r2, r4 = 0.8 * r3;
    // With a start angle of -2.5 and an end angle of 2.5, sliderPos 0.4 gives turn = 2 and step =
    // 0.5.
    const float turn = sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const float step = (rotaryEndAngle - rotaryStartAngle) / 10.0f;
    const auto fcx = (float) cx, fcy = (float) cy;

    // The tick on the panel, which stays put while the knob turns.
    g.setColour (juce::Colours::white);
    g.fillRect (juce::Rectangle<float> ((float) (x + (W - 0.02 * W) * 0.5), (float) (y + 9), (float) (0.02 * W), 10.0f));

    // Caption across the whole component, in the context's font.
    g.drawFittedText (slider.getComponentID(), 0, height - 16, width, 16, juce::Justification::centred, 1);

    // Body.
    auto body = disc (cx, cy, r1);
    const int bodyOffset = (int) (0.12 * r1);
    juce::DropShadow (juce::Colours::black, 4, { bodyOffset, bodyOffset }).drawForPath (g, body);
    g.setGradientFill (radialGradient (0xff8c8c8c, cx - 0.7 * r1, cy - 0.7 * r1, 0xffa1a39d, cx, cy));
    g.fillPath (body);

    // Skirt face.
    g.setGradientFill (radialGradient (0xffffffff, cx - 0.7 * r2, cy - 0.7 * r2, 0xffb5b8b0, cx, cy));
    g.fillPath (disc (cx, cy, r2));

    // Numerals: numeral j stands upright under the tick when the value is j/10.
    for (int j = 0; j <= 10; ++j)
    {
        // The single digits are drawn at seven tenths of ten's width, because ten has its own
        // design space.
        const double w = j < 10 ? 0.2 * R * 0.7 : 0.2 * R;
        auto numeral = numeralOutline (j);
        numeral.scaleToFit ((float) (cx - 0.5 * w), (float) (cy - r2 + 2.0), (float) w, (float) (0.2 * R), false);
        // Each numeral is laid out upright at the top, then turned by turn - j * step. That angle
        // is zero exactly when sliderPos is j/10: with turn 2 and step 0.5, numeral 4 lands under
        // the tick.
        numeral.applyTransform (juce::AffineTransform::rotation (turn - (float) j * step, fcx, fcy));
        g.setColour (j == 5 ? juce::Colours::purple : juce::Colours::black);
        g.fillPath (numeral);
    }

    // Cap rim.
    auto rim = disc (cx, cy, r3);
    const int rimOffset = (int) (0.27 * r3);
    juce::DropShadow (juce::Colours::black, 4, { rimOffset, rimOffset }).drawForPath (g, rim);
    g.setGradientFill (radialGradient (0xfffafef6, cx - 0.7 * r3, cy - 0.7 * r3, 0xffc8c8c8, cx, cy));
    g.fillPath (rim);

    // Centre cap.
    g.setGradientFill (radialGradient (0xff323c28, cx - 0.5 * r4, cy - 0.5 * r4, 0xffa1a39d, cx + 10.0, cy + 10.0));
    g.fillPath (disc (cx, cy, r4));

    // Ribs across the cap, the only part of it that shows the turn: eleven
    // bars each turned a further tenth of a half turn give twenty spokes.
    juce::Path ribs;
    for (int i = 0; i < 11; ++i)
    {
        ribs.addRectangle ((float) (cx - 1.0), (float) (cy - r4), 2.0f, (float) (2.0 * r4));
        // The whole path turns after every bar, so earlier bars end up turned further. The first
        // bar and the eleventh end a half turn apart, which puts them on the same line.
        ribs.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 10.0f, fcx, fcy));
    }
    // The finished ribs turn by the same amount as the numerals.
    ribs.applyTransform (juce::AffineTransform::rotation (turn, fcx, fcy));
    g.setGradientFill (radialGradient (0xff323232, cx, cy, 0xff9b9b9b, cx, cy + r4));
    g.fillPath (ribs);
}

void AmpLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                       juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The cap at three tenths of its picture's size.
    juce::Image cap;
    // With no valid picture, capW and capH stay zero and the travel becomes the whole height.
    if (faderCap.isValid())
        cap = faderCap.rescaled ((int) (0.3 * faderCap.getWidth()), (int) (0.3 * faderCap.getHeight()),
                                 juce::Graphics::mediumResamplingQuality);
    const int capW = cap.isValid() ? cap.getWidth() : 0;
    const int capH = cap.isValid() ? cap.getHeight() : 0;

    const int travel = height - capH;
    const int top = y + capH / 2;
    // For a range of 0 to 10 and a value of 5, proportion is 0.5.
    const double proportion = slider.getValue() / (slider.getMaximum() - slider.getMinimum());

    // Scale: long marks at 0, 5 and 10, short ones right-aligned between them.
    juce::Path scale;
    const float spacing = 0.1f * (float) travel;
    for (int j = 0; j <= 10; ++j)
    {
        // Rows start at half the cap's height, so the end marks line up with the cap's centre at
        // either extreme. Height 200 with capH 20 gives travel 180, top y + 10 and spacing 18,
        // which puts the last mark at y + 190.
        const int row = (int) ((float) top + (float) j * spacing);
        if (j % 5 == 0)
            scale.addRectangle ((float) x, (float) row, 10.0f, 1.0f);
        else
            scale.addRectangle ((float) (x + 5), (float) row, 5.0f, 1.0f);
    }
    g.setColour (juce::Colours::darkgrey);
    g.fillPath (scale);

    // Track, fully rounded at both ends.
    const double cx = x + 0.5 * width;
    const double trackWidth = 0.1 * width;
    juce::Path track;
    // A corner size equal to the width rounds each end into a half circle. Truncating the x
    // position and width to whole numbers keeps the track's edges on pixel boundaries.
    track.addRoundedRectangle ((float) (int) (cx - 0.5 * trackWidth), (float) top, (float) (int) trackWidth,
                               (float) travel, (float) trackWidth, (float) trackWidth, true, true, true, true);
    g.setColour (juce::Colours::black);
    g.fillPath (track);

    // Cap: resting on the bottom at the minimum, touching the top at the maximum.
    const int capX = (int) (cx - 0.5 * capW);
    // Proportion 0 puts the cap at y + height - capH, resting on the bottom; proportion 1 puts it
    // at y, touching the top.
    const int capY = (int) ((y + height - capH) - travel * proportion);
    const int shadowOffset = (int) (0.2 * capW);
    juce::DropShadow (juce::Colours::black, 4, { shadowOffset, shadowOffset })
        .drawForRectangle (g, { capX, capY, capW, capH });
    // The 2x cap is rescaled to twice the drawn size and mapped into the 1x rectangle, so it lands
    // where the 1x cap would.
    if (cap.isValid() && pictures::scaleFor (g, faderCap2xData) == 2)
    {
        // The 2x cap at twice the size, over the same rectangle.
        const auto sharp = pictures::load (2, faderCapData, faderCapSize, faderCap2xData, faderCap2xSize)
                               .rescaled (2 * capW, 2 * capH, juce::Graphics::mediumResamplingQuality);
        pictures::drawInto (g, sharp, { capX, capY, capW, capH });
    }
    else if (cap.isValid())
    {
        g.drawImageAt (cap, capX, capY);
    }
}

void AmpLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const int W = button.getWidth(), H = button.getHeight();
    const auto name = button.getName();

    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 16.0f, juce::Font::plain));
    g.setColour (juce::Colours::white);

    // Names are matched as substrings and checked in this order; any other name falls through to
    // the generic On/Off layout.
    if (name.contains ("chanelDrive"))
    {
        g.drawFittedText ("Clean", 0, 0, W, 30, juce::Justification::centred, 1);
        g.drawFittedText ("Drive", 0, H - 30, W, 30, juce::Justification::centred, 1);
    }
    else if (name.contains ("reverbType2"))
    {
        g.drawFittedText ("Type I", 0, 0, W, 30, juce::Justification::centred, 1);
        g.drawFittedText ("Type II", 0, H - 30, W, 30, juce::Justification::centred, 1);
    }
    else
    {
        // The generic layout puts the button text in the bottom 20 pixels, and the small On and
        // Off labels sit inside the 30-pixel bands at top and bottom.
        g.drawFittedText (button.getButtonText(), 0, H - 20, W, 20, juce::Justification::centred, 1);
        g.setFont (12.0f);
        g.drawFittedText ("On", 0, 20, W, 10, juce::Justification::centredBottom, 1);
        g.drawFittedText ("Off", 0, H - 30, W, 10, juce::Justification::centredTop, 1);
    }

    // The lever between the labels: up for on, down for off.
    const bool up = button.getToggleState();
    const auto& lever = up ? leverUp : leverDown;
    // The lever fills what is left between the two 30-pixel label bands, so nothing is drawn
    // unless more than 60 pixels of height remain.
    if (lever.isValid() && W > 0 && H > 60)
    {
        // Above 1x the 2x picture, at twice the size, fills the same place.
        const int scale = pictures::scaleFor (g, up ? leverUp2xData : leverDown2xData);
        const auto picture = scale == 1 ? lever
                                        : pictures::load (2, up ? leverUpData : leverDownData, up ? leverUpSize : leverDownSize,
                                                          up ? leverUp2xData : leverDown2xData,
                                                          up ? leverUp2xSize : leverDown2xSize);
        // With W 40 and H 100 the target is 40 x 40 at y = 30; at scale 2 the picture is first
        // rescaled to 80 x 80 and then drawn into that same target.
        pictures::drawInto (g, picture.rescaled (scale * W, scale * (H - 60), juce::Graphics::mediumResamplingQuality),
                            { 0, 30, W, H - 60 });
    }
}

// The strip of the Standalone app: its tuner shows the note of what the
// signal path hands over, with the reference it is given, and goes blank in
// silence; its gate button and sliders set the path's gate; and it draws.

#include "AppStrip.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
struct StripFixture : ::testing::Test
{
    BrindlecrestAudioProcessor amp;
    app::SignalPath path;
    app::AppStrip strip { path };
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;
    int played = 0;

    StripFixture()
    {
        path.setAmplifier (&amp);
        path.setPlayConfigDetails (1, 2, 48000.0, 256);
        path.prepareToPlay (48000.0, 256);
    }

    /** SECONDS of a tone at HZ (0: silence) through the path, the strip's
        display refreshed every 33 ms as its timer does. */
    void play (double hz, double seconds)
    {
        for (int b = 0; b < (int) (seconds * 48000.0 / 256.0); ++b)
        {
            buffer.clear();
            for (int i = 0; i < 256; ++i, ++played)
                buffer.setSample (0, i, hz > 0.0 ? 0.3f * (float) std::sin (2.0 * M_PI * hz * played / 48000.0) : 0.0f);
            path.processBlock (buffer, midi);
            if (b % 6 == 5)
                strip.refreshTuner();
        }
        strip.refreshTuner();
    }
};
} // namespace

TEST_F (StripFixture, TheTunerShowsTheNoteOfTheDryInputWithItsReferenceAndBlanksInSilence)
{
    play (440.0, 0.3);
    EXPECT_EQ (strip.tunerText(), "") << "hidden, the tuner is not fed";

    strip.showTuner (true);
    play (440.0, 0.3);
    EXPECT_EQ (strip.tunerText(), "A4 0 ct");
    strip.getTuner().setReference (442.0);
    strip.refreshTuner();
    EXPECT_EQ (strip.tunerText(), "A4 -8 ct"); // 1200 log2 (440 / 442) = -7.85
    play (82.41 * std::pow (2.0, 10.0 / 1200.0), 0.4);
    EXPECT_EQ (strip.tunerText(), "E2 +2 ct"); // 10 cents over E2 at 440, less 7.85
    play (0.0, 0.5);
    EXPECT_EQ (strip.tunerText(), "");
}

TEST_F (StripFixture, TheGateControlsSetThePathsGateAndTheStripDraws)
{
    int changes = 0;
    strip.onGateChanged = [&changes] { ++changes; };
    EXPECT_FALSE (path.gate.isEnabled());
    juce::Button* gateButton = nullptr;
    for (auto* child : strip.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "GATE")
            gateButton = button;
    ASSERT_NE (gateButton, nullptr);
    gateButton->onClick();
    EXPECT_TRUE (path.gate.isEnabled());
    EXPECT_TRUE (gateButton->getToggleState());

    for (auto* child : strip.getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            slider->setValue (slider->getMaximum(), juce::sendNotificationSync);
    EXPECT_EQ (path.gate.getThresholdDb(), app::NoiseGate::maxThresholdDb);
    EXPECT_EQ (path.gate.getReleaseMs(), app::NoiseGate::maxReleaseMs);
    EXPECT_GE (changes, 3);

    // Drawn with a note on the tuner: more than the background.
    strip.showTuner (true);
    strip.setTakeName ("take-20261213-221500");
    strip.setBounds (0, 0, 1300, app::AppStrip::height);
    const auto image = strip.createComponentSnapshot (strip.getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            colours.insert (image.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 20u);
}

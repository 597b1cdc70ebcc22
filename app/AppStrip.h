#pragma once

#include "SignalPath.h"
#include "Tuner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The strip across the Standalone app's window, above the amplifier's panel:
//
//   [TUNER]  E 2  |----|--o-|----|  +3 ct   A4 = 440 Hz
//   [GATE] threshold -60 dB  release 100 ms
//   [REC]  0:12.4  |||||||       take-20261213-221500
//
// The tuner reads the dry input the signal path hands over; the gate's
// controls set the path's gate; the record button starts and stops a take.
// What each control does beyond the strip (keeping a setting, starting a
// take) is the app's, through the callbacks.

namespace app
{
class AppStrip : public juce::Component, private juce::Timer
{
public:
    static constexpr int height = 40;

    explicit AppStrip (SignalPath& path);
    ~AppStrip() override;

    /** The app acts on these; the strip shows what the app then sets. */
    std::function<void()> onRecordClicked;
    std::function<void()> onGateChanged;

    /** The tuner shown or hidden (the path then feeds it or stops). */
    void showTuner (bool shouldShow);
    bool isTunerShown() const noexcept { return path.tunerShown.load(); }
    Tuner& getTuner() noexcept { return tuner; }

    /** The gate's settings as the controls show them, from the gate. */
    void refreshGateControls();

    /** The take's name while one runs, empty otherwise. */
    void setTakeName (const juce::String& name);

    /** Says something in the strip for a few seconds ("CC 11 moves Volume"). */
    void flash (const juce::String& text);

    /** Reads what the path has handed over since the last call and updates
        the tuner's display (the strip's timer does this 30 times a second). */
    void refreshTuner();

    /** What the tuner shows now, as text ("E2 +3 ct"), empty when blank. */
    juce::String tunerText() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void updateTimer();
    juce::Rectangle<int> tunerArea() const;
    juce::Rectangle<int> takeArea() const;

    SignalPath& path;
    Tuner tuner;
    std::vector<float> tunerScratch;
    double tunerRate = 0.0;
    TunerReading shown;

    juce::TextButton tunerButton { "TUNER" }, gateButton { "GATE" }, recordButton { "REC" };
    juce::Slider threshold, release;
    juce::Label thresholdLabel, releaseLabel;
    juce::String takeName, message;
    juce::uint32 messageUntil = 0;
    float meter = 0.0f; ///< the take's output peak as shown, falling slowly
};
} // namespace app

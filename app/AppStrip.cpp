/*
 * Runs the strip's controls over a shared SignalPath. The tuner button, gate button and gate
 * sliders write into the path's tunerShown flag and gate, then call the app's callbacks; the app
 * answers through setTakeName, flash and refreshGateControls. A 30 Hz timer is started only when
 * the tuner is shown, a take has a name, or a message waits. Each tick drains the path's tuner
 * queue into the Tuner, decays the take meter and lets an old message expire. paint draws from the
 * cached values shown, meter and message, not from the queue.
 */
#include "AppStrip.h"

namespace app
{
namespace
{
const juce::Colour background (0xff1d1a18), panel (0xff2a2522), text (0xfff0e4c4), dim (0xff8c8272),
    amber (0xffe8a23a), green (0xff6fcf5f), red (0xffd8392c);

// Clicks never toggle a button by themselves. Each toggle state is set in code with
// setToggleState, so a button shows what the path or the app reports.
void styleButton (juce::TextButton& b, juce::Colour on)
{
    b.setClickingTogglesState (false);
    b.setColour (juce::TextButton::buttonColourId, panel);
    b.setColour (juce::TextButton::buttonOnColourId, on);
    b.setColour (juce::TextButton::textColourOffId, text);
    b.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
}

void styleSlider (juce::Slider& s, double low, double high, double step, const juce::String& suffix)
{
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setTextBoxStyle (juce::Slider::TextBoxRight, false, 64, 20);
    s.setRange (low, high, step);
    s.setTextValueSuffix (suffix);
    s.setColour (juce::Slider::trackColourId, amber);
    s.setColour (juce::Slider::textBoxTextColourId, text);
    s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

// Truncates to tenths, then splits them. For 72.46 s that is 724 tenths, which gives 1 minute, 72
// % 60 = 12 seconds and 4 tenths, shown as 1:12.4.
juce::String minutesAndSeconds (double seconds)
{
    const int tenths = (int) (seconds * 10.0);
    return juce::String (tenths / 600) + ":" + juce::String ((tenths / 10) % 60).paddedLeft ('0', 2) + "."
           + juce::String (tenths % 10);
}
} // namespace

AppStrip::AppStrip (SignalPath& p) : path (p)
{
    styleButton (tunerButton, green);
    styleButton (gateButton, amber);
    styleButton (recordButton, red);
    tunerButton.setTooltip ("Tuner (Ctrl+T)");
    recordButton.setTooltip ("Record a take: the dry input and the amplified sound (Ctrl+R)");
    gateButton.setTooltip ("Noise gate at the input");
    tunerButton.onClick = [this] { showTuner (! isTunerShown()); };
    recordButton.onClick = [this] {
        if (onRecordClicked)
            onRecordClicked();
    };
    gateButton.onClick = [this] {
        // Flips the gate on the path itself. It then refreshes the controls, so the sliders dim or
        // brighten with the new state, and tells the app.
        path.gate.setEnabled (! path.gate.isEnabled());
        refreshGateControls();
        if (onGateChanged)
            onGateChanged();
    };

    styleSlider (threshold, NoiseGate::minThresholdDb, NoiseGate::maxThresholdDb, 1.0, " dB");
    styleSlider (release, NoiseGate::minReleaseMs, NoiseGate::maxReleaseMs, 1.0, " ms");
    // Puts 100 ms at the slider's centre of its 10 to 500 ms range, which gives short release
    // times more travel.
    release.setSkewFactorFromMidPoint (100.0);
    threshold.onValueChange = [this] {
        // refreshGateControls sets the sliders with dontSendNotification, so these handlers run
        // only for the user's moves. The gate clamps the values again.
        path.gate.setThresholdDb ((float) threshold.getValue());
        if (onGateChanged)
            onGateChanged();
    };
    release.onValueChange = [this] {
        path.gate.setReleaseMs ((float) release.getValue());
        if (onGateChanged)
            onGateChanged();
    };
    for (auto [label, words] : { std::pair { &thresholdLabel, "threshold" }, { &releaseLabel, "release" } })
    {
        label->setText (words, juce::dontSendNotification);
        label->setColour (juce::Label::textColourId, dim);
        label->setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (*label);
    }
    for (juce::Component* c : { (juce::Component*) &tunerButton, (juce::Component*) &gateButton,
                                (juce::Component*) &recordButton, (juce::Component*) &threshold,
                                (juce::Component*) &release })
        addAndMakeVisible (c);
    // Must come after setRange. The sliders then start from the gate's current values rather than
    // their defaults.
    refreshGateControls();
    setSize (1300, height);
}

AppStrip::~AppStrip()
{
    // Clears tunerShown so the audio thread stops filling tunerQueue once nothing will drain it.
    stopTimer();
    path.tunerShown.store (false);
}

void AppStrip::showTuner (bool shouldShow)
{
    // Runs only on the change from hidden to shown, so samples left over from an earlier session
    // are dropped.
    if (shouldShow && ! isTunerShown())
    {
        path.tunerQueue.clear();
        tunerRate = 0.0; // prepared again with the path's rate at the next tick
    }
    path.tunerShown.store (shouldShow);
    tunerButton.setToggleState (shouldShow, juce::dontSendNotification);
    // Discards the previous reading, so nothing from before the toggle is drawn until refreshTuner
    // produces a new one.
    shown = {};
    updateTimer();
    repaint();
}

void AppStrip::refreshGateControls()
{
    gateButton.setToggleState (path.gate.isEnabled(), juce::dontSendNotification);
    threshold.setValue (path.gate.getThresholdDb(), juce::dontSendNotification);
    release.setValue (path.gate.getReleaseMs(), juce::dontSendNotification);
    // Disabled gate controls are drawn at half opacity but remain usable.
    for (juce::Component* c : { (juce::Component*) &threshold, (juce::Component*) &release,
                                (juce::Component*) &thresholdLabel, (juce::Component*) &releaseLabel })
        c->setAlpha (path.gate.isEnabled() ? 1.0f : 0.5f);
}

void AppStrip::setTakeName (const juce::String& name)
{
    takeName = name;
    // The button is lit while a take is named. The meter restarts from zero for each take.
    recordButton.setToggleState (name.isNotEmpty(), juce::dontSendNotification);
    meter = 0.0f;
    updateTimer();
    repaint();
}

void AppStrip::flash (const juce::String& words)
{
    message = words;
    // The message lasts about 4 s. timerCallback clears it once the counter passes this time.
    messageUntil = juce::Time::getMillisecondCounter() + 4000;
    updateTimer();
    repaint();
}

juce::String AppStrip::tunerText() const
{
    if (! isTunerShown() || ! shown.active)
        return {};
    // Rounded for text, so 2.6 cents gives "+3 ct" and -0.4 gives "0 ct", because 0 gets no sign.
    const auto cents = juce::roundToInt (shown.note.cents);
    return shown.note.name + juce::String (shown.note.octave) + " " + (cents > 0 ? "+" : "") + juce::String (cents)
           + " ct";
}

void AppStrip::refreshTuner()
{
    const double rate = path.getSampleRate();
    // A rate of zero or less means the path is not prepared yet. The queue and the last reading
    // stay as they are.
    if (rate <= 0.0)
        return;
    // A changed rate, or the tunerRate of 0 set by showTuner, prepares the tuner again and sizes
    // the 8192-sample scratch buffer.
    if (rate != tunerRate)
    {
        tuner.prepare (rate);
        tunerRate = rate;
        tunerScratch.assign (8192, 0.0f);
    }
    // Drains in chunks of up to 8192 samples until pop returns nothing, so no backlog is carried
    // into the next tick.
    for (;;)
    {
        const int n = path.tunerQueue.pop (tunerScratch.data(), (int) tunerScratch.size());
        if (n <= 0)
            break;
        tuner.push (tunerScratch.data(), n);
    }
    shown = tuner.reading();
}

void AppStrip::timerCallback()
{
    if (isTunerShown())
    {
        refreshTuner();
        repaint (tunerArea());
    }
    if (takeName.isNotEmpty())
    {
        // The meter holds the peak and decays by 0.85 per tick. From 1.0 with no new peaks, 30
        // ticks (one second at 30 Hz) bring it to about 0.0076, roughly -42 dB.
        meter = std::max (path.recorder.takePeak(), meter * 0.85f);
        repaint (takeArea());
    }
    // Once the message expires, updateTimer stops the timer if neither the tuner nor a take still
    // needs it.
    if (message.isNotEmpty() && juce::Time::getMillisecondCounter() > messageUntil)
    {
        message = {};
        repaint();
        updateTimer();
    }
}

void AppStrip::updateTimer()
{
    // An idle strip costs nothing: the timer runs only while there is
    // something to follow.
    if (isTunerShown() || takeName.isNotEmpty() || message.isNotEmpty())
    {
        // Leaves a running timer alone instead of restarting it on every call.
        if (! isTimerRunning())
            startTimerHz (30);
    }
    else
        stopTimer();
}

juce::Rectangle<int> AppStrip::tunerArea() const
{
    // Starts 8 px past the tuner button and is 372 px wide. resized leaves a 388 px gap there, so
    // the area ends 8 px before the gate button.
    return { tunerButton.getRight() + 8, 0, 372, getHeight() };
}

juce::Rectangle<int> AppStrip::takeArea() const
{
    // Runs from 8 px past the record button to 8 px short of the strip's right edge.
    return { recordButton.getRight() + 8, 0, getWidth() - recordButton.getRight() - 16, getHeight() };
}

void AppStrip::resized()
{
    // With the 40 px height this leaves 26 px tall controls, laid out left to right in fixed
    // widths.
    auto r = getLocalBounds().reduced (8, 7);
    tunerButton.setBounds (r.removeFromLeft (64));
    r.removeFromLeft (388);
    gateButton.setBounds (r.removeFromLeft (56));
    r.removeFromLeft (4);
    thresholdLabel.setBounds (r.removeFromLeft (66));
    threshold.setBounds (r.removeFromLeft (150));
    releaseLabel.setBounds (r.removeFromLeft (56));
    release.setBounds (r.removeFromLeft (150));
    r.removeFromLeft (16);
    recordButton.setBounds (r.removeFromLeft (56));
}

void AppStrip::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (panel);
    g.fillRect (getLocalBounds().removeFromBottom (1));

    // The tuner: the note, a bar of cents from -50 to +50 with its needle,
    // the deviation, and the reference.
    auto t = tunerArea().reduced (0, 6);
    g.setFont (juce::Font (13.0f));
    if (! isTunerShown())
    {
        g.setColour (dim);
        g.drawText ("Tuner off (Ctrl+T)", t, juce::Justification::centredLeft);
    }
    else
    {
        const auto noteBox = t.removeFromLeft (52);
        const auto referenceBox = t.removeFromRight (96);
        const auto centsBox = t.removeFromRight (56);
        auto bar = t.reduced (6, 8);
        g.setColour (panel);
        g.fillRect (bar);
        g.setColour (dim);
        // A fixed tick at the bar's centre marks 0 cents.
        g.fillRect (bar.getCentreX(), bar.getY() - 3, 1, bar.getHeight() + 6);
        g.setColour (text);
        g.drawText ("A4 = " + juce::String (juce::roundToInt (tuner.getReference())) + " Hz", referenceBox,
                    juce::Justification::centredRight);
        if (shown.active)
        {
            // Clamped so the needle stays inside the bar. The cents text below uses the unclamped
            // value.
            const double cents = juce::jlimit (-50.0, 50.0, shown.note.cents);
            // In tune means strictly within ±2 cents.
            const bool inTune = std::abs (cents) < 2.0;
            // Maps -50..+50 cents across the bar. On a 200 px bar, +25 cents gives (75 / 100) ×
            // 200 = 150 px from its left edge.
            const int x = bar.getX() + juce::roundToInt ((cents + 50.0) / 100.0 * bar.getWidth());
            g.setColour (inTune ? green : amber);
            g.fillRect (x - 2, bar.getY() - 4, 4, bar.getHeight() + 8);
            g.setFont (juce::Font (20.0f, juce::Font::bold));
            g.drawText (shown.note.name + juce::String (shown.note.octave), noteBox, juce::Justification::centredLeft);
            g.setFont (juce::Font (13.0f));
            const int whole = juce::roundToInt (shown.note.cents);
            g.drawText ((whole > 0 ? "+" : "") + juce::String (whole) + " ct", centsBox, juce::Justification::centred);
        }
        else
        {
            g.setColour (dim);
            g.drawText ("-", noteBox, juce::Justification::centredLeft);
        }
    }

    // The take: its time, a level bar and its name; or a message.
    auto k = takeArea().reduced (0, 8);
    g.setFont (juce::Font (13.0f));
    // A flashed message takes the take's place until it expires.
    if (message.isNotEmpty())
    {
        g.setColour (text);
        g.drawFittedText (message, k, juce::Justification::centredLeft, 1, 0.7f);
    }
    else if (takeName.isNotEmpty())
    {
        g.setColour (text);
        g.drawText (minutesAndSeconds (path.recorder.seconds()), k.removeFromLeft (56), juce::Justification::centredLeft);
        auto level = k.removeFromLeft (90).reduced (0, 6);
        g.setColour (panel);
        g.fillRect (level);
        // The floor of 1e-5 (-100 dB) keeps log10 away from zero.
        const float db = 20.0f * std::log10 (std::max (meter, 1.0e-5f));
        // Maps -60..0 dB onto the bar, so -30 dB fills half of it. Anything above -1 dB turns the
        // bar red.
        const float fraction = juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
        g.setColour (db > -1.0f ? red : green);
        g.fillRect (level.withWidth (juce::roundToInt (fraction * (float) level.getWidth())));
        g.setColour (dim);
        g.drawFittedText (takeName, k.withTrimmedLeft (8), juce::Justification::centredLeft, 1, 0.7f);
    }
    else
    {
        g.setColour (dim);
        g.drawText ("Record a take (Ctrl+R)", k, juce::Justification::centredLeft);
    }
}
} // namespace app

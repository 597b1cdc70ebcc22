// The noise gate: closed on noise below the threshold, open within a
// millisecond of a note, no chatter while a note decays through the
// threshold, the release it is given, and untouched signal when off.

#include "NoiseGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }

void setUp (app::NoiseGate& gate, float thresholdDb, float releaseMs)
{
    gate.prepare (rate);
    gate.setEnabled (true);
    gate.setThresholdDb (thresholdDb);
    gate.setReleaseMs (releaseMs);
}

/** Runs SIGNAL through GATE in blocks of 64 and returns the output. */
std::vector<float> run (app::NoiseGate& gate, std::vector<float> signal, std::vector<bool>* openPerBlock = nullptr)
{
    for (size_t i = 0; i < signal.size(); i += 64)
    {
        gate.process (signal.data() + i, (int) std::min<size_t> (64, signal.size() - i));
        if (openPerBlock != nullptr)
            openPerBlock->push_back (gate.isOpen());
    }
    return signal;
}
} // namespace

TEST (NoiseGate, SilencesNoiseBelowTheThresholdAndOpensWithinAMillisecond)
{
    app::NoiseGate gate;
    setUp (gate, -50.0f, 100.0f);
    std::mt19937 random (7);
    std::normal_distribution<float> hiss (0.0f, dbToGain (-70.0f));
    std::vector<float> signal ((size_t) rate / 2);
    for (auto& s : signal)
        s = hiss (random);
    // A note at -20 dBFS starts half-way.
    const size_t onset = signal.size() / 2;
    for (size_t i = onset; i < signal.size(); ++i)
        signal[i] += 0.1f * (float) std::sin (2.0 * M_PI * 110.0 * (double) (i - onset) / rate + 0.3);
    const auto out = run (gate, signal);

    for (size_t i = 0; i < onset; ++i)
        ASSERT_EQ (out[i], 0.0f) << "noise passed at sample " << i;
    // From 1 ms after the note's first loud sample, it passes whole.
    size_t first = onset;
    while (std::abs (signal[first]) < dbToGain (-50.0f))
        ++first;
    for (size_t i = first + (size_t) (rate / 1000); i < signal.size(); ++i)
        ASSERT_FLOAT_EQ (out[i], signal[i]) << "at sample " << i;
}

TEST (NoiseGate, ADecayingNoteClosesItOnceWithoutChatter)
{
    // A plucked low E with a strong second harmonic, dying away by 60 dB
    // over 4 s, through the threshold, over a hum at -75 dBFS.
    app::NoiseGate gate;
    setUp (gate, -40.0f, 50.0f);
    std::vector<float> signal ((size_t) (rate * 5));
    for (size_t i = 0; i < signal.size(); ++i)
    {
        const double t = (double) i / rate;
        const double envelope = 0.5 * std::pow (10.0, -60.0 * t / 4.0 / 20.0);
        signal[i] = (float) (envelope * (0.4 * std::sin (2 * M_PI * 82.41 * t) + 0.6 * std::sin (2 * M_PI * 164.82 * t + 1.0))
                             + 0.000178 * std::sin (2 * M_PI * 50.0 * t));
    }
    std::vector<bool> open;
    const auto out = run (gate, signal, &open);
    int changes = 0;
    for (size_t b = 1; b < open.size(); ++b)
        changes += open[b] != open[b - 1] ? 1 : 0;
    EXPECT_TRUE (open.front());
    EXPECT_FALSE (open.back());
    EXPECT_EQ (changes, 1) << "the gate opened and closed again while the note decayed";
    // Once closed and released, the hum is gone.
    for (size_t i = signal.size() - (size_t) rate / 4; i < signal.size(); ++i)
        ASSERT_EQ (out[i], 0.0f);
}

TEST (NoiseGate, ReleaseFallsBySixtyDecibelsOverItsTime)
{
    for (const float releaseMs : { 10.0f, 100.0f, 500.0f })
    {
        app::NoiseGate gate;
    setUp (gate, -40.0f, releaseMs);
        // A steady tone, then a constant level just under the closing
        // threshold, whose gain shows the release.
        std::vector<float> signal ((size_t) rate * 2, 0.0f);
        const size_t stop = (size_t) rate / 2;
        for (size_t i = 0; i < stop; ++i)
            signal[i] = 0.5f * (float) std::sin (2.0 * M_PI * 220.0 * (double) i / rate);
        const float probe = dbToGain (-46.5f);
        for (size_t i = stop; i < signal.size(); ++i)
            signal[i] = probe;
        const auto out = run (gate, signal);
        const size_t closing = stop + (size_t) (app::NoiseGate::holdMs / 1000.0f * rate);
        const size_t released = closing + (size_t) (releaseMs / 1000.0f * rate);
        SCOPED_TRACE (releaseMs);
        EXPECT_GT (out[closing - 1], 0.9f * probe) << "closed during its hold";
        EXPECT_NEAR (20.0f * std::log10 (out[released - 2] / probe), -60.0f, 0.5f);
        EXPECT_EQ (out[released + (size_t) rate / 100], 0.0f);
    }
}

TEST (NoiseGate, OffItPassesEverythingAndSettingsStayInRange)
{
    app::NoiseGate gate;
    gate.prepare (rate);
    std::vector<float> signal (1000);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 1e-6f * (float) i;
    EXPECT_EQ (run (gate, signal), signal);

    gate.setThresholdDb (-200.0f);
    gate.setReleaseMs (5000.0f);
    EXPECT_EQ (gate.getThresholdDb(), app::NoiseGate::minThresholdDb);
    EXPECT_EQ (gate.getReleaseMs(), app::NoiseGate::maxReleaseMs);
    gate.setThresholdDb (std::nanf (""));
    EXPECT_EQ (gate.getThresholdDb(), app::NoiseGate::minThresholdDb);
}

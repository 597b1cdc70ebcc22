/*
 * Gates a block in place, sample by sample, with hysteresis and a hold. A sample at or above the
 * threshold opens the gate. Any sample at or above the close level, 6 dB lower, reloads the hold.
 * The gate closes only after the hold runs out. Gain ramps up linearly and decays geometrically,
 * and this state keeps being tracked even while the gate is disabled.
 */
#include "NoiseGate.h"

#include <algorithm>
#include <cmath>

namespace app
{
void NoiseGate::prepare (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    gain = 0.0f;
    holdLeft = 0;
    open.store (false, std::memory_order_relaxed);
}

void NoiseGate::setThresholdDb (float db) noexcept
{
    if (std::isfinite (db))
        thresholdDb.store (std::clamp (db, minThresholdDb, maxThresholdDb));
}

void NoiseGate::setReleaseMs (float ms) noexcept
{
    if (std::isfinite (ms))
        releaseMs.store (std::clamp (ms, minReleaseMs, maxReleaseMs));
}

void NoiseGate::process (float* samples, int numSamples) noexcept
{
    const bool on = enabled.load();
    // At the default -60 dB, openLevel is 0.001 and closeLevel is about 0.0005.
    const float openLevel = std::pow (10.0f, thresholdDb.load() / 20.0f);
    const float closeLevel = openLevel * std::pow (10.0f, -hysteresisDb / 20.0f);
    const int holdSamples = (int) std::lround (holdMs * 0.001 * rate);
    // Opening is a straight ramp over the attack time; closing falls by
    // 60 dB over the release time, then to silence.
    const float attackStep = (float) (1.0 / std::max (1.0, attackMs * 0.001 * rate));
    // This per-sample factor reaches 0.001 (-60 dB) after the release time. At 48 kHz and 100 ms
    // that is 4800 samples; the attack of 1 ms takes 48 steps.
    const float releaseFactor = (float) std::pow (0.001, 1.0 / std::max (1.0, releaseMs.load() * 0.001 * rate));
    constexpr float silent = 0.001f;

    bool isOpenNow = open.load (std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        const float level = std::abs (samples[i]);
        if (level >= closeLevel)
        {
            holdLeft = holdSamples;
            if (level >= openLevel)
                isOpenNow = true;
        }
        else if (holdLeft > 0)
            --holdLeft;
        else
            isOpenNow = false;

        if (isOpenNow)
            gain = std::min (1.0f, gain + attackStep);
        else
            gain = gain > silent ? gain * releaseFactor : 0.0f;

        // Disabled, the gain is still tracked but not applied to the samples.
        if (on)
            samples[i] *= gain;
    }
    open.store (isOpenNow, std::memory_order_relaxed);
}
} // namespace app

#pragma once

#include <atomic>

// The Standalone app's noise gate: it sits at the input, in front of the
// amplifier, and closes on the hiss and hum of a guitar between notes, which
// high-gain sounds would otherwise bring up to full level.
//
// It opens within a millisecond of the signal passing the threshold and
// closes, over the release time, once the signal has stayed 6 dB below the
// threshold for a hold of 30 ms: the gap between the two levels and the hold
// keep a decaying note, whose peaks wobble from cycle to cycle, from making
// it chatter. The settings are atomics, written by the message thread and
// read by the audio thread at the start of each block.

namespace app
{
class NoiseGate
{
public:
    static constexpr float minThresholdDb = -90.0f, maxThresholdDb = -20.0f, defaultThresholdDb = -60.0f;
    static constexpr float minReleaseMs = 10.0f, maxReleaseMs = 500.0f, defaultReleaseMs = 100.0f;
    static constexpr float hysteresisDb = 6.0f, holdMs = 30.0f, attackMs = 1.0f;

    /** Forgets the signal, at SAMPLERATE; the gate starts closed. */
    void prepare (double sampleRate) noexcept;

    /** Message thread. The threshold is kept within -90 to -20 dBFS and the
        release within 10 to 500 ms; non-finite values are ignored. */
    void setEnabled (bool on) noexcept { enabled.store (on); }
    void setThresholdDb (float db) noexcept;
    void setReleaseMs (float ms) noexcept;
    bool isEnabled() const noexcept { return enabled.load(); }
    float getThresholdDb() const noexcept { return thresholdDb.load(); }
    float getReleaseMs() const noexcept { return releaseMs.load(); }

    /** Audio thread: gates SAMPLES in place. Off, it leaves them untouched
        and follows the signal, so that switching it on mid-note does not
        cut the note. */
    void process (float* samples, int numSamples) noexcept;

    /** Whether the gate is open now (for tests and a display). */
    bool isOpen() const noexcept { return open.load (std::memory_order_relaxed); }

private:
    std::atomic<bool> enabled { false };
    std::atomic<float> thresholdDb { defaultThresholdDb }, releaseMs { defaultReleaseMs };

    double rate = 48000.0;
    float gain = 0.0f;      ///< applied to the signal, 0 (closed) to 1 (open)
    int holdLeft = 0;       ///< samples until a quiet signal may close the gate
    std::atomic<bool> open { false };
};
} // namespace app

#pragma once

#include <juce_core/juce_core.h>

// The Standalone app's tuner: finds the pitch of the dry guitar signal and
// names the nearest note, with its deviation in cents from a reference A4.
// It runs on the message thread, fed with samples the audio thread hands
// over through a lock-free queue; nothing here runs on the audio thread.

namespace app
{
/** The nearest equal-tempered note to FREQUENCY with A4 at REFERENCE Hz. */
struct Note
{
    juce::String name; ///< "C", "C#", ... "B"
    int octave = 0;    ///< scientific pitch notation: A4 is the A above middle C
    double cents = 0;  ///< deviation from the note, -50 to +50
};
Note nearestNote (double frequency, double reference);

/** What the tuner shows. */
struct TunerReading
{
    bool active = false;  ///< false in silence or without a clear pitch: the display is blank
    double frequency = 0; ///< Hz
    Note note;
};

class Tuner
{
public:
    static constexpr double lowestHz = 55.0, highestHz = 1400.0;
    static constexpr double minReference = 430.0, maxReference = 450.0;

    Tuner();
    ~Tuner();

    /** Forgets everything heard, for input at SAMPLERATE (22.05 to 192 kHz). */
    void prepare (double sampleRate);

    /** The next samples of the dry input, in order. */
    void push (const float* samples, int numSamples);

    /** What to show now. */
    TunerReading reading() const;

    /** A4 in Hz, kept within 430 to 450. */
    void setReference (double a4);
    double getReference() const { return referenceHz; }

private:
    double referenceHz = 440.0;
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace app

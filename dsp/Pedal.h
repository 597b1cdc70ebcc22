#pragma once

#include "Frame.h"
#include "PedalDsp.h" // Pedal_type and the processing state

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The five effect pedals of the pedalboard. A pedal's kind fixes its
// parameter-ID prefix, display name, controls and default position; the
// processor creates the host parameters from this description and hands the
// pedal pointers to them.

/** One effect pedal: its catalogue description and the parameters it reads. */
struct Pedal
{
    static constexpr int maxControls = 5;

    int nControls = 0;
    juce::AudioParameterFloat* controls[maxControls] {};
    juce::AudioParameterBool* onOff = nullptr;
    juce::String idPrefix;
    juce::String displayName;
    juce::String labels[maxControls];
    juce::AudioParameterBool* isBefore = nullptr;
    bool beforeDefault = false;
    Pedal_type kind = pedalChorus;

    /** The processing state of this pedal's kind: none until the pedal is
        first wanted (allocateState), then zero and never reset. Only the
        thread that allocates it touches it while `hasState` is false. */
    PedalDsp dsp { pedalNone };
    std::atomic<bool> hasState { false };

    /** Configures the pedal as the given kind, without its state. A value
        that is not one of the five kinds leaves the pedal exactly as it was. */
    void init (Pedal_type newKind);

    /** True when the pedal is switched on and has no state yet. */
    bool wantsState() const noexcept { return onOff != nullptr && onOff->get() && ! hasState.load(); }

    /** Gives the pedal a state of its kind, zero, and publishes it to Apply.
        Allocates: not for the audio thread. Does nothing when it has one. */
    void allocateState();

    /** Runs the pedal on f's samples in place at f->sampleRate. A pedal whose
        switch is off (or not yet connected), or whose state has not been
        allocated yet, returns at once and its state stands still. The
        controls are read once per call. The frame is not redirected.

        Real-time contract: no allocation, no lock, no system call. */
    void Apply (Frame* f) noexcept;
};

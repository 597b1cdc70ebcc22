#pragma once

#include "NoiseGate.h"
#include "TakeRecorder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

// What the Standalone app plays: the amplifier with the app's own stages
// around it. The audio device's player runs this processor, which
//
//   1. hands the dry input to the tuner's queue while the tuner is shown;
//   2. keeps a copy of the dry input for a take;
//   3. gates the input (the noise gate, off by default);
//   4. runs the amplifier;
//   5. hands the dry copy and the output to the take recorder;
//   6. mutes the output while the tuner is shown, if asked to.
//
// The amplifier stays the app's processor for everything else (its editor,
// its state); this one only plays it. Nothing here allocates, locks or
// makes a system call once prepared.

namespace app
{
/** Single-producer, single-consumer queue of samples, from the audio thread
    to the tuner on the message thread. A block that finds it full is
    dropped (the tuner starts again from the next). */
class SampleQueue
{
public:
    explicit SampleQueue (int capacity);
    void push (const float* samples, int numSamples) noexcept;
    /** Up to MAXSAMPLES of the oldest samples into DESTINATION; returns how many. */
    int pop (float* destination, int maxSamples) noexcept;
    void clear() noexcept; ///< consumer only: forgets what is queued

private:
    juce::AbstractFifo fifo;
    std::vector<float> buffer;
};

class SignalPath final : public juce::AudioProcessor
{
public:
    SignalPath();
    ~SignalPath() override;

    /** The amplifier to play; change it only while the player has no
        processor (the app stops playing first). */
    void setAmplifier (juce::AudioProcessor* amplifier);

    NoiseGate gate;
    TakeRecorder recorder; ///< start takes with startTake()
    SampleQueue tunerQueue { 1 << 16 };

    /** Message thread: the tuner shown (its queue is then fed) and whether
        the output is muted while it is. */
    std::atomic<bool> tunerShown { false }, muteWhileTuning { false };

    /** Message thread: starts a take (see TakeRecorder::start). The
        amplifier starts the take from silence, as a new instance does: its
        filters, valves and loudspeaker carry a memory of what was played
        seconds before, which the tool re-amping the take cannot know, so
        whatever still rings when the take begins is cut. */
    juce::String startTake (const TakeRecorder::Setup& setup);

    // juce::AudioProcessor
    const juce::String getName() const override { return "Brindlecrest"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    void processPart (juce::AudioBuffer<float>& buffer);

    juce::AudioProcessor* amp = nullptr;
    std::atomic<bool> resetForTake { false };
    juce::AudioBuffer<float> dry;  ///< the input before the gate, for a take
    juce::MidiBuffer noMidi;
};
} // namespace app

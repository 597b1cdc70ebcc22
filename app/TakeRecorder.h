#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

// A take: the dry input and the amplified output of the Standalone app,
// written while the guitarist plays. The audio thread hands its blocks to a
// lock-free queue; a background thread writes them to disk.

namespace app
{
class TakeRecorder
{
public:
    struct Setup
    {
        juce::File folder;          ///< made when missing
        juce::String name;          ///< NAME: the files are NAME-di.wav, NAME-amp.wav, NAME.state, NAME.txt
        double sampleRate = 48000;
        int blockLength = 512;      ///< the device's block length (written to NAME.txt)
        int numOutputs = 2;         ///< channels of NAME-amp.wav
        int latency = 0;            ///< output samples that come before the input they answer; dropped from NAME-amp.wav
        juce::MemoryBlock state;    ///< the amplifier's state when the take begins, written as NAME.state
        juce::StringArray notes;    ///< further "key value" lines for NAME.txt
    };

    TakeRecorder();
    ~TakeRecorder(); ///< stops a take that is running

    /** Message thread: opens the files and starts writing. Returns an empty
        string, or why the take could not start (no file is left behind then). */
    juce::String start (const Setup& setup);

    /** Message thread: ends the take; everything handed over is written and
        the files are closed. */
    void stop();

    /** Audio thread: one block. DRY is the input as the device gave it, OUT
        the output channels (numOutputs of them). Never blocks or allocates;
        a block that finds the queue full is counted as lost. */
    void process (const float* dry, const float* const* out, int numSamples) noexcept;

    bool isRecording() const noexcept;

    /** Message thread: seconds written so far, the peak of the output since
        the last call, and why writing stopped (empty while all is well). */
    double seconds() const noexcept;
    float takePeak() noexcept;
    juce::String error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

/** A name for a new take that no file in FOLDER has yet: "take-YYYYMMDD-HHMMSS". */
juce::String newTakeName (const juce::File& folder);
} // namespace app

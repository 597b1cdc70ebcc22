/*
 * Hosts an amplifier processor behind its own AudioProcessor and adds the app's taps around it.
 * Each part of a block sends channel 0 to the tuner queue, copies it as dry input for a running
 * take, gates it, runs the amplifier, then hands the dry and amplified audio to the recorder.
 * SampleQueue wraps an AbstractFifo for one producer on the audio thread and one consumer. Without
 * an amplifier, no bus layout is accepted and the output is silence.
 */
#include "SignalPath.h"

namespace app
{
SampleQueue::SampleQueue (int capacity) : fifo (capacity), buffer ((size_t) capacity) {}

void SampleQueue::push (const float* samples, int numSamples) noexcept
{
    // A block that does not fit is dropped whole. The reader therefore never gets part of a block.
    if (fifo.getFreeSpace() < numSamples)
        return;
    const auto scope = fifo.write (numSamples);
    std::copy (samples, samples + scope.blockSize1, buffer.data() + scope.startIndex1);
    std::copy (samples + scope.blockSize1, samples + numSamples, buffer.data() + scope.startIndex2);
}

int SampleQueue::pop (float* destination, int maxSamples) noexcept
{
    // Reads at most what is ready and returns the count, which is 0 when the queue is empty.
    const auto scope = fifo.read (std::min (maxSamples, fifo.getNumReady()));
    std::copy (buffer.data() + scope.startIndex1, buffer.data() + scope.startIndex1 + scope.blockSize1, destination);
    std::copy (buffer.data() + scope.startIndex2, buffer.data() + scope.startIndex2 + scope.blockSize2,
               destination + scope.blockSize1);
    return scope.blockSize1 + scope.blockSize2;
}

void SampleQueue::clear() noexcept
{
    // Empties the queue by consuming everything ready, from the reader's side.
    fifo.read (fifo.getNumReady());
}

SignalPath::SignalPath()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

SignalPath::~SignalPath()
{
    recorder.stop();
}

void SignalPath::setAmplifier (juce::AudioProcessor* amplifier)
{
    amp = amplifier;
}

juce::String SignalPath::startTake (const TakeRecorder::Setup& setup)
{
    // Set before start so the take's first block resets the amplifier. It is cleared on failure so
    // that a later block does not reset it needlessly.
    resetForTake.store (true);
    const auto error = recorder.start (setup);
    if (error.isNotEmpty())
        resetForTake.store (false);
    return error;
}

bool SignalPath::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return amp != nullptr && amp->checkBusesLayoutSupported (layouts);
}

void SignalPath::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // At least one sample, so the part length in processBlock is positive and its loop always
    // advances.
    const int block = std::max (1, maximumExpectedSamplesPerBlock);
    dry.setSize (1, block);
    gate.prepare (sampleRate);
    if (amp != nullptr)
    {
        // The player has given this path its channels; the amplifier plays
        // with the same ones.
        amp->setPlayConfigDetails (getTotalNumInputChannels(), getTotalNumOutputChannels(), sampleRate, block);
        amp->prepareToPlay (sampleRate, block);
        setLatencySamples (amp->getLatencySamples());
    }
}

void SignalPath::releaseResources()
{
    if (amp != nullptr)
        amp->releaseResources();
}

void SignalPath::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A device may hand over more than it said it would; the path takes it
    // in parts of the length it was prepared for.
    const int part = dry.getNumSamples();
    for (int start = 0; start < buffer.getNumSamples(); start += part)
    {
        const int length = std::min (part, buffer.getNumSamples() - start);
        // Prepared for 256 samples and handed 600, the parts are 256, 256 and 88. A buffer that
        // fits is passed through as it is.
        if (start == 0 && length == buffer.getNumSamples())
            processPart (buffer);
        else
        {
            // Refers to the original channel memory at the offset, so processing writes straight
            // into the caller's buffer.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            processPart (view);
        }
    }
}

void SignalPath::processPart (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() == 0 || n == 0)
        return;
    float* input = buffer.getWritePointer (0);
    if (tunerShown.load (std::memory_order_relaxed))
        tunerQueue.push (input, n);
    const bool recording = recorder.isRecording();
    if (recording)
        dry.copyFrom (0, 0, input, n);
    // The first block of a take starts the amplifier from silence.
    const bool takeBegins = recording && resetForTake.exchange (false);
    if (takeBegins && amp != nullptr)
        amp->reset();

    gate.process (input, n);

    if (amp != nullptr && ! amp->isSuspended())
    {
        noMidi.clear();
        // The amplifier always gets an empty MIDI buffer.
        amp->processBlock (buffer, noMidi);
    }
    else
        buffer.clear();

    if (recording)
        recorder.process (dry.getReadPointer (0), buffer.getArrayOfReadPointers(), n);
    // The mute comes after the recorder, so a take still holds the amplified sound while the tuner
    // silences the output.
    if (tunerShown.load (std::memory_order_relaxed) && muteWhileTuning.load (std::memory_order_relaxed))
        buffer.clear();
}
} // namespace app

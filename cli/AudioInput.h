#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace cli
{
/** The most channels an input file may have. */
constexpr int maxInputChannels = 64;

/** The input rates the tool accepts, in hertz; anything outside is a damaged header. */
constexpr double minInputRate = 1000.0, maxInputRate = 768000.0;

/** An audio file opened for rendering, or why it could not be. */
struct AudioInput
{
    std::unique_ptr<juce::AudioFormatReader> reader; ///< Null when `error` says why.
    juce::int64 frames = 0;        ///< The frames the file holds and the reader delivers.
    juce::int64 claimedFrames = 0; ///< The frames its header promises.
    juce::String error;            ///< One line, naming the file; empty on success.
    juce::String warning;          ///< One line when the file is shorter than its header says.
    /** Set when a read of the audio came back short: the file shrank while
        it was read, and the reader filled the missing part with silence. */
    std::shared_ptr<std::atomic<bool>> cutShort;
    /** True for a compressed format (FLAC, Vorbis), whose frame count the
        byte count does not bound. */
    bool compressed = false;
};

/** Opens a WAV or AIFF file for reading, trusting nothing its header says.
    8, 16, 24 and 32-bit samples are read, and 64-bit floating point in WAV.

    The chunks are walked here first, with every size checked against what the
    stream holds. The framework's reader then sees a clean copy of the header
    (the format chunk and the audio data, nothing else) in front of the part
    of the stream that really holds audio, so no claim in the file can make it
    allocate or read beyond what is there. A recording cut short (its data
    chunk claiming more than the file holds) opens with a warning and delivers
    what is there; a file with no audio, a header cut before its data, an
    absurd channel count, rate or chunk size gives an error. `name` is how
    messages refer to the file. */
AudioInput openAudioInput (std::unique_ptr<juce::InputStream> stream, const juce::String& name);
} // namespace cli

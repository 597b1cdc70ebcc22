#pragma once

#include "SafeOutput.h"

#include <memory>

/** The audio file a render writes, in the format its name asks for: WAV
    (.wav, or a name without a known audio extension, as always: 24-bit or
    32-bit float), FLAC (.flac, 24-bit), AIFF (.aif, .aiff: 24-bit or 32-bit
    float) or Ogg Vorbis (.ogg). The bytes go through a SafeOutput, so the
    file is complete or absent. */
namespace cli
{
class AudioFileWriter
{
public:
    virtual ~AudioFileWriter() = default;
    /** Appends n mono samples; false on a write error. */
    virtual bool write (const float* samples, int n) = 0;
    /** Completes the file's header and lets go of the output; false on an error. */
    virtual bool finish() = 0;
};

/** A writer for `output`, or null with `error` set (an audio format the tool
    does not write, or a combination it cannot: --float in FLAC or Ogg). */
std::unique_ptr<AudioFileWriter> makeAudioFileWriter (SafeOutput& output, const juce::String& fileName, int rate, bool asFloat,
                                                      juce::String& error);
} // namespace cli

#pragma once

#include "AudioInput.h"

#include <juce_core/juce_core.h>

#include <memory>

/** Where a render's samples come from: an audio file, converted to the
    processing rate when needed, or the built-in demo riff. Each delivers
    mono blocks on request. */
namespace cli::render
{
class Source
{
public:
    virtual ~Source() = default;
    /** Fills up to n samples; returns how many, 0 at the end. Throws
        RenderError when the input fails (a file cut short while it is read). */
    virtual int read (float* dest, int n) = 0;
    /** Expected number of samples at the processing rate. */
    virtual juce::int64 expectedLength() const = 0;
};

/** The demo riff, synthesised at `rate`. */
std::unique_ptr<Source> makeDemoSource (int rate);

/** An opened audio file; its first channel, or all channels mixed, at
    `outputRate` (converted with the best sinc converter when the file's rate
    differs). `shownAs` names the file in messages. */
std::unique_ptr<Source> makeFileSource (AudioInput input, const juce::String& shownAs, bool mixChannels, int outputRate);
} // namespace cli::render

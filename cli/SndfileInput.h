#pragma once

#include "AudioInput.h"

/** Audio files of the formats the tool reads through libsndfile: FLAC,
    Ogg Vorbis, RF64, Wave64 and CAF. The library reads the stream through
    callbacks, so it sees only the bytes that are there; the same limits as
    for WAV and AIFF apply (channels, rate, at least one frame), and a read
    that comes back short sets `cutShort`. */
namespace cli
{
/** True when the first bytes announce one of these formats. */
bool isSndfileFormat (const void* head, size_t size);

/** Opens such a file; `name` is how messages refer to it. */
AudioInput openSndfileInput (std::unique_ptr<juce::InputStream> stream, const juce::String& name);
} // namespace cli

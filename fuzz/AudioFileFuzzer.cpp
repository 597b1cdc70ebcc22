// The audio files `brindlecrest render` reads (WAV and AIFF walked by the
// tool, the other formats through libsndfile): whatever the bytes, opening
// gives a reader or a one-line error, never more frames than the bytes could
// hold (for uncompressed formats), and reading every frame stays inside the
// data.

#include "cli/AudioInput.h"

#include <cstdlib>
#include <iostream>

namespace
{
[[noreturn]] void fault (const char* what)
{
    std::cerr << "audio fuzzer: " << what << std::endl;
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto input = cli::openAudioInput (std::make_unique<juce::MemoryInputStream> (data, size, false), "input");
    if (input.reader == nullptr)
    {
        if (input.error.isEmpty() || input.error.containsAnyOf ("\r\n"))
            fault ("no reader and no one-line error");
        return 0;
    }
    if (input.frames <= 0 || (! input.compressed && input.frames > (juce::int64) size) || input.claimedFrames < input.frames)
        fault ("a frame count the bytes cannot hold");
    const int channels = (int) input.reader->numChannels;
    if (channels < 1 || channels > cli::maxInputChannels)
        fault ("a channel count outside the limits");

    juce::AudioBuffer<float> buffer (channels, 1024);
    for (juce::int64 pos = 0; pos < input.frames; pos += 1024)
    {
        const int n = (int) std::min<juce::int64> (1024, input.frames - pos);
        if (! input.reader->read (&buffer, 0, n, pos, true, true))
            fault ("reading a frame the file holds failed");
        // A compressed file may promise more than it holds: the first short
        // read ends it, as it ends a render.
        if (input.compressed && input.cutShort->load())
            break;
    }
    return 0;
}

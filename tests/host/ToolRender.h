#pragma once

// The reference a hosted plug-in is held to: the same samples played
// through the user's tool, `brindlecrest render`, as a 32-bit float WAV in
// and out. Shared by the host test executables (BC_TOOL_PATH names the tool).

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace bchost
{
/** A mono 32-bit float WAV of the samples. */
inline juce::MemoryBlock floatWav (const std::vector<float>& samples, double rate)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = (uint32_t) (samples.size() * sizeof (float));
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort (1);
    out.writeInt ((int) rate);
    out.writeInt ((int) rate * 4);
    out.writeShort (4);
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out.write (samples.data(), dataBytes);
    return out.getMemoryBlock();
}

/** The samples of a mono 32-bit float WAV (its "data" chunk, wherever it
    is); empty when there is none. */
inline std::vector<float> readFloatWav (const juce::MemoryBlock& file)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    size_t at = 12;
    while (at + 8 <= file.getSize())
    {
        uint32_t size = 0;
        std::memcpy (&size, bytes + at + 4, 4);
        if (std::memcmp (bytes + at, "data", 4) == 0 && at + 8 + size <= file.getSize())
        {
            std::vector<float> samples (size / sizeof (float));
            std::memcpy (samples.data(), bytes + at + 8, samples.size() * sizeof (float));
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

/** The tool's render of a mono input at the rate, with the options given
    (after "--float --tail 0 -q"); empty, with a test failure, when it fails. */
inline std::vector<float> renderWithTool (const std::vector<float>& input, double rate, const juce::StringArray& options)
{
    juce::TemporaryFile in (".wav"), out (".wav");
    const auto wav = floatWav (input, rate);
    if (! in.getFile().replaceWithData (wav.getData(), wav.getSize()))
    {
        ADD_FAILURE() << "cannot write " << in.getFile().getFullPathName();
        return {};
    }
    juce::StringArray command { BC_TOOL_PATH, "render", in.getFile().getFullPathName(), "-o",
                                out.getFile().getFullPathName(), "--float", "--tail", "0", "-q" };
    command.addArray (options);
    juce::ChildProcess tool;
    if (! tool.start (command) || ! tool.waitForProcessToFinish (120000) || tool.getExitCode() != 0)
    {
        ADD_FAILURE() << command.joinIntoString (" ") << " failed: " << tool.readAllProcessOutput();
        return {};
    }
    juce::MemoryBlock written;
    out.getFile().loadFileAsData (written);
    return readFloatWav (written);
}

/** Where a host's output, delayed by `latency`, first differs from the
    render (-1 when every sample the two share is the same). */
inline long firstDifferenceAfterLatency (const std::vector<float>& hosted, const std::vector<float>& rendered, int latency)
{
    for (size_t n = 0; n + (size_t) latency < hosted.size() && n < rendered.size(); ++n)
        if (hosted[n + (size_t) latency] != rendered[n])
            return (long) n;
    return -1;
}
} // namespace bchost

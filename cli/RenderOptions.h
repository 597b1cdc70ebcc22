#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <optional>
#include <thread>
#include <vector>

/** The render command's options: what the command line says, checked and
    read into one RenderOptions, before anything is opened or rendered. */
namespace cli::render
{
/** The rates the amplifier runs at. */
inline constexpr int supportedRates[] = { 44100, 48000, 88200, 96000, 176400, 192000 };

/** One --sweep: a parameter and the values to render it at. */
struct Sweep
{
    juce::String id;
    juce::StringArray values;
};

/** Everything a render or a batch is asked to do. */
struct RenderOptions
{
    juce::StringArray inputs; ///< Files or folders; none for the demo riff.
    juce::String output, stateFile, preset;
    juce::StringArray settings;
    std::vector<Sweep> sweeps;
    std::optional<int> rate;
    int block = 512;
    /** Seconds of silence played after the input; none: until the output has
        rung out (see ringOutQuietSeconds), at most ringOutLimitSeconds. */
    std::optional<double> tail;
    int jobs = std::max (1, (int) std::thread::hardware_concurrency());
    int shard = 0, shards = 1; ///< --shard I/N: render the I-th (0-based here) of N shares.
    bool mix = false, asFloat = false, quiet = false;
    /** The valve stages' oversampling factor (1, 2, 4, 8 or 16); when not
        given, the state's (--state) or 1. */
    std::optional<int> oversample;
};

/** Without --tail, the render goes on after the input until the output has
    stayed below ringOutLevel for ringOutQuietSeconds, or for at most
    ringOutLimitSeconds. */
inline constexpr double ringOutLevelDb = -90.0, ringOutQuietSeconds = 0.5, ringOutLimitSeconds = 60.0;

/** Follows the output for the ring-out rule: how long it has stayed quiet. */
class RingOut
{
public:
    explicit RingOut (int rate)
        : quietLevel ((float) std::pow (10.0, ringOutLevelDb / 20.0)), quietNeeded ((juce::int64) std::llround (ringOutQuietSeconds * rate))
    {
    }

    void add (const float* samples, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            quietRun = std::abs (samples[i]) < quietLevel ? quietRun + 1 : 0;
    }

    /** True once the output has stayed quiet for the ring-out time. */
    bool rungOut() const noexcept { return quietRun >= quietNeeded; }

private:
    float quietLevel;
    juce::int64 quietNeeded, quietRun = 0;
};

/** Thrown for any error the user can act on; the message is one line. */
struct RenderError
{
    juce::String message;
};

/** Reads the render command's arguments. Throws RenderError. */
RenderOptions parseOptions (const juce::StringArray& args);

/** A path as given on the command line, relative to the working folder. */
juce::File fileFromArgument (const juce::String& path);

/** True when the command line asks for a batch: several inputs, a folder of
    them, a sweep, or an output that is a folder. */
bool isBatch (const RenderOptions& o);
} // namespace cli::render

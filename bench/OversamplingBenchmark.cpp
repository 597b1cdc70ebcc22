// What valve oversampling costs: the demo riff rendered through the whole
// amplifier (default settings, 48 kHz, blocks of 512, one thread) at 1x, 2x,
// 4x, 8x and 16x, in interleaved rounds so that the machine's drift touches
// every factor alike. Prints each factor's best realtime factor and its cost
// as a ratio to 1x. It measures; it never fails.
//
//   bc_oversampling_bench [ROUNDS]   (default 5)

#include "cli/DemoRiff.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int factors[] = { 1, 2, 4, 8, 16 };
constexpr double rate = 48000.0;
constexpr int block = 512;

/** Seconds of CPU-bound wall time to render the riff at the factor. */
double renderSeconds (const std::vector<float>& riff, int factor)
{
    BrindlecrestAudioProcessor amp;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    amp.setBusesLayout (layout);
    amp.setNonRealtime (true);
    amp.setValveOversampling (factor);
    amp.setRateAndBufferSizeDetails (rate, block);
    amp.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < riff.size(); at += block)
    {
        const int n = (int) std::min ((size_t) block, riff.size() - at);
        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, riff.data() + at, n);
        amp.processBlock (buffer, midi);
    }
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

int main (int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 5;
    juce::ScopedJuceInitialiser_GUI framework;
    const auto riff = cli::synthesiseDemoRiff ((int) rate);
    const double audioSeconds = (double) riff.size() / rate;

    std::vector<double> best (std::size (factors), 1.0e30);
    for (int r = 0; r < rounds; ++r)
        for (size_t f = 0; f < std::size (factors); ++f)
            best[f] = std::min (best[f], renderSeconds (riff, factors[f]));

    std::printf ("demo riff, %.1f s of audio, best of %d rounds\n", audioSeconds, rounds);
    std::printf ("%-8s %12s %14s\n", "factor", "x realtime", "cost vs 1x");
    for (size_t f = 0; f < std::size (factors); ++f)
        std::printf ("%-8s %12.1f %14.2f\n", (std::to_string (factors[f]) + "x").c_str(), audioSeconds / best[f],
                     best[f] / best[0]);
    return 0;
}

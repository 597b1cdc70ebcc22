// Stepped sines through the processor, and the gain at each frequency.

#include "PlotMeasurement.h"

#include "FactoryPresets.h"
#include "ParameterSettings.h"

#include "plugin/PluginProcessor.h"

#include <cmath>

namespace cli::plot
{
namespace
{
constexpr double measureRate = 48000.0;
constexpr float toneLevel = 0.01f; // -40 dBFS
constexpr int pointsPerOctave = 12;
} // namespace

std::vector<double> measurementFrequencies()
{
    // 1/12-octave steps from 20 Hz, and 20 kHz itself as the last point.
    std::vector<double> f;
    const int count = (int) std::floor (std::log2 (highestHz / lowestHz) * pointsPerOctave);
    for (int i = 0; i <= count; ++i)
        f.push_back (lowestHz * std::pow (2.0, (double) i / pointsPerOctave));
    if (f.back() < highestHz * 0.999)
        f.push_back (highestHz);
    return f;
}

std::vector<double> measure (const PlotOptions& o, const juce::StringArray& extra, const std::vector<double>& freqs)
{
    auto p = presets::makeOfflineProcessor (2);
    auto settings = o.settings;
    settings.addArray (extra);
    if (const auto error = presets::applyPresetAndSettings (*p, o.preset, settings); error.isNotEmpty())
        throw PlotError { error };

    constexpr int block = 512;
    // The gain is read by correlating with the tone itself, so the
    // oversampled stages' delay does not change it.
    p->setValveOversampling (o.oversample);
    p->setRateAndBufferSizeDetails (measureRate, block);
    p->prepareToPlay (measureRate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    double phase = 0.0;
    std::vector<double> gains;
    for (double f : freqs)
    {
        // Settle for 80 ms or four periods, then measure over whole periods
        // covering at least 100 ms.
        const double period = measureRate / f;
        const int settle = (int) std::max (0.08 * measureRate, 4.0 * period);
        const int periods = (int) std::ceil (std::max (0.1 * measureRate / period, 8.0));
        const int measured = (int) std::round (periods * period);
        const double step = 2.0 * juce::MathConstants<double>::pi * f / measureRate;

        double re = 0.0, im = 0.0;
        for (int done = 0; done < settle + measured;)
        {
            const int n = std::min (block, settle + measured - done);
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            auto* x = buffer.getWritePointer (0);
            for (int i = 0; i < n; ++i)
                x[i] = toneLevel * (float) std::sin (phase + step * (done + i));
            const double phaseAtStart = phase + step * done;
            p->processBlock (buffer, midi);
            const auto* y = buffer.getReadPointer (0);
            for (int i = 0; i < n; ++i)
                if (done + i >= settle)
                {
                    const double a = phaseAtStart + step * i;
                    re += y[i] * std::cos (a);
                    im += y[i] * std::sin (a);
                }
            done += n;
        }
        phase = std::fmod (phase + step * (settle + measured), 2.0 * juce::MathConstants<double>::pi);
        const double amplitude = 2.0 * std::sqrt (re * re + im * im) / measured;
        gains.push_back (20.0 * std::log10 (std::max (amplitude, 1e-12) / toneLevel));
    }
    return gains;
}
} // namespace cli::plot

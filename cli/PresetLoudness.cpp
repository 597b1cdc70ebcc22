// The demo riff through each factory preset, measured for loudness.

#include "PresetLoudness.h"

#include "DemoRiff.h"
#include "Loudness.h"
#include "ParameterSettings.h"
#include "RenderOptions.h"

#include "plugin/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace cli
{
namespace
{
PresetLevel measure (const presets::FactoryPreset& preset, const std::vector<float>& riff)
{
    constexpr int rate = 48000, block = 512;
    auto processor = presets::makeOfflineProcessor (1);
    presets::applyFactoryPreset (*processor, preset);
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->prepareToPlay (rate, block);

    // As a default render: the riff, then silence until the output has
    // stayed quiet for the ring-out time, or the ring-out limit.
    using namespace render;
    RingOut ringing (rate);
    const auto limit = riff.size() + (size_t) (ringOutLimitSeconds * rate);
    LoudnessMeter meter (rate);
    juce::AudioBuffer<float> buffer (1, block);
    juce::MidiBuffer midi;
    for (size_t pos = 0; pos < limit && (pos < riff.size() || ! ringing.rungOut()); pos += block)
    {
        const int n = (int) std::min<size_t> (block, pos < riff.size() ? riff.size() - pos : (size_t) block);
        buffer.setSize (1, n, false, false, true);
        buffer.clear();
        if (pos < riff.size())
            std::copy_n (riff.data() + pos, n, buffer.getWritePointer (0));
        processor->processBlock (buffer, midi);
        const float* y = buffer.getReadPointer (0);
        ringing.add (y, n);
        meter.add (y, n);
    }
    return { meter.integratedLufs(), meter.truePeakDb() };
}
} // namespace

std::vector<PresetLevel> measurePresetLevels (const std::vector<presets::FactoryPreset>& list)
{
    const auto riff = synthesiseDemoRiff (48000);
    std::vector<PresetLevel> levels (list.size());
    // The processor's meters post to the message queue: made here, once.
    juce::MessageManager::getInstance();
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> workers;
    const auto count = std::max (1u, std::min (std::thread::hardware_concurrency(), (unsigned) list.size()));
    for (unsigned w = 0; w < count; ++w)
        workers.emplace_back ([&] {
            for (size_t i; (i = next.fetch_add (1)) < list.size();)
                levels[i] = measure (list[i], riff);
        });
    for (auto& w : workers)
        w.join();
    return levels;
}
} // namespace cli

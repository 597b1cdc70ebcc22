// How the processor behaves towards hosts that restart it, cut blocks their
// own way, change the reverb from another thread, send non-numbers, or hand
// over missing channels.

#include "ChainFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
/** A processor created as the given plug-in format's client creates it. */
std::unique_ptr<BrindlecrestAudioProcessor> makeForFormat (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = makeProcessor();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

/** Every stateful part of the chain in use: all five pedals on, reverb up. */
void everythingOn (BrindlecrestAudioProcessor& p)
{
    for (auto& pedal : p.pedals)
        pedal.onOff->setValueNotifyingHost (1.0f);
    setParam (p, "reverb", 1.0f);
    setParam (p, "chanelDrive", 1.0f);
}
} // namespace

// A version-2 host keeps its single unnamed program; VST3 and LV2 hosts are
// offered no program list, so none of them shows an empty-named preset.
TEST (HostBehaviour, ProgramListPerFormat)
{
    using W = juce::AudioProcessor;
    const std::pair<W::WrapperType, int> cases[] = { { W::wrapperType_VST, 1 },        { W::wrapperType_VST3, 0 },
                                                     { W::wrapperType_LV2, 0 },        { W::wrapperType_Standalone, 1 },
                                                     { W::wrapperType_Undefined, 1 } };
    for (const auto& [type, programs] : cases)
    {
        auto p = makeForFormat (type);
        EXPECT_EQ (p->getNumPrograms(), programs) << (int) type;
        EXPECT_EQ (p->getProgramName (0), "");
    }
}

// After a loud passage with every echo and reverb running, each way a host
// restarts processing leaves an instance that answers silence with exact
// silence, meters at zero, at the same rate and block size as before.
TEST (HostBehaviour, RestartingProcessingForgetsEverythingHeardBefore)
{
    enum class Restart
    {
        reset,
        releaseAndPrepare,
        prepareAgain
    };
    for (auto how : { Restart::reset, Restart::releaseAndPrepare, Restart::prepareAgain })
        for (double rate : { 48000.0, 96000.0 })
        {
            SCOPED_TRACE ("restart " + std::to_string ((int) how) + " at " + std::to_string ((int) rate));
            auto p = makePrepared (rate, 512, false, everythingOn);
            const auto burst = testNoise ((size_t) rate, 31, 0.5f);
            const auto loud = runBlocks (*p, burst, { 512 });
            ASSERT_GT (peakOf (loud), 0.01f);
            ASSERT_GT (p->levelOut->get(), 0.0f);

            if (how == Restart::reset)
                p->reset();
            if (how == Restart::releaseAndPrepare)
                p->releaseResources();
            if (how != Restart::reset)
                p->prepareToPlay (rate, 512);

            EXPECT_EQ (p->levelIn->get(), 0.0f);
            EXPECT_EQ (p->levelOut->get(), 0.0f);
            const std::vector<float> silence ((size_t) (2 * rate), 0.0f);
            const auto after = runBlocks (*p, silence, { 512 });
            EXPECT_EQ (peakOf (after), 0.0f);
            EXPECT_EQ (p->levelOut->get(), 0.0f);
        }
}

// The reverb's wet path is late by the partition scheme's latency and by
// nothing else, whatever blocks the host sends. Two preparations with the
// same response: a 1024-sample maximum block gives one convolver block per
// frame (no latency); 512 gives two per frame, whose latency 2 N0 - B is
// 3 x 128 reverb-rate samples, 1536 at 48 kHz. The wet signal (output with
// the reverb up minus output with it off, without the loudspeaker so that
// the wet path is seen as it is) is the reference's shifted by exactly that,
// within rounding (120 dB below its peak), for host blocks of every shape; a
// shift of one sample more or less is far off.
TEST (HostBehaviour, ReverbArrivesAtThePartitionLatencyForAnyHostBlocks)
{
    std::vector<float> x (48000, 0.0f);
    x[100] = 0.5f;

    auto wetOf = [&] (int maxBlock, const std::vector<int>& cuts) {
        auto dry = makePrepared (48000, maxBlock, false, [] (auto& q) { setParam (q, "cab", 1.0f); });
        auto wet = makePrepared (48000, maxBlock, false, [] (auto& q) {
            setParam (q, "cab", 1.0f);
            setParam (q, "reverb", 1.0f);
        });
        const auto a = runBlocks (*dry, x, cuts);
        auto b = runBlocks (*wet, x, cuts);
        for (size_t t = 0; t < b.size(); ++t)
            b[t] -= a[t];
        return b;
    };
    auto distance = [] (const std::vector<float>& reference, const std::vector<float>& y, long shift) {
        float worst = 0.0f;
        for (size_t t = 0; t + (size_t) shift < y.size(); ++t)
            worst = std::max (worst, std::abs (y[t + (size_t) shift] - reference[t]));
        return worst;
    };

    const auto reference = wetOf (1024, { 1024 });
    const float peak = peakOf (reference);
    ASSERT_GT (peak, 1e-3f);

    struct Case
    {
        int maxBlock;
        std::vector<int> cuts;
        long shift;
    };
    const Case cases[] = {
        { 1024, { 1024 }, 0 },   { 1024, { 64 }, 0 },         { 1024, { 1000, 24, 1 }, 0 }, { 1024, { 1 }, 0 },
        { 1024, { 333, 17, 700 }, 0 }, { 512, { 512 }, 1536 }, { 512, { 64 }, 1536 },      { 512, { 1 }, 1536 },
        { 512, { 511, 3, 97 }, 1536 }, { 4096, { 4096 }, 0 },  { 4096, { 1000, 4096 }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("max block " + std::to_string (c.maxBlock) + ", first cut " + std::to_string (c.cuts[0]));
        const auto wet = wetOf (c.maxBlock, c.cuts);
        EXPECT_LE (distance (reference, wet, c.shift), peak * 1e-6f);
        EXPECT_GT (distance (reference, wet, c.shift + 1), peak * 1e-2f);
        if (c.shift > 0)
        {
            EXPECT_GT (distance (reference, wet, c.shift - 1), peak * 1e-2f);
        }
    }
}

// A change of reverb type from another thread while audio runs: one build,
// one switch; a burst of changes ends with the reverb its last value asks for.
TEST (HostBehaviour, OneReverbChangeGivesOneBuildAndOneSwitch)
{
    auto p = makePrepared (48000, 256, true, [] (auto& q) { setParam (q, "reverb", 0.5f); });
    const auto x = testNoise (256, 4);
    const int builds = p->reverbBuilds.load();

    std::thread editor ([&] { setParam (*p, "reverbType2", 1.0f); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    bool joined = false;
    while (std::chrono::steady_clock::now() < deadline)
    {
        runBlocks (*p, x, { 256 });
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        if (! joined)
        {
            editor.join();
            joined = true;
        }
        if (p->reverbSwitches.load() > 0 && ! p->reverbChangePending())
            break;
    }
    // Well past the builder's polling period: nothing more happens.
    for (int i = 0; i < 50; ++i)
    {
        runBlocks (*p, x, { 256 });
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    EXPECT_EQ (p->reverbBuilds.load() - builds, 1);
    EXPECT_EQ (p->reverbSwitches.load(), 1);
    EXPECT_EQ (p->playingReverbConfig(), 1);

    std::thread burst ([&] {
        for (int i = 0; i < 20; ++i)
            setParam (*p, "hqReverb", (float) (i % 2 == 1));
    });
    burst.join();
    for (int i = 0; i < 400 && (p->reverbChangePending() || p->playingReverbConfig() != 3); ++i)
    {
        runBlocks (*p, x, { 256 });
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    EXPECT_FALSE (p->reverbChangePending());
    EXPECT_EQ (p->playingReverbConfig(), 3);
    EXPECT_LE (p->reverbSwitches.load(), 1 + 20);
}

// Whatever non-number a host sends, every parameter of every kind (float,
// whole number, on/off, meter) reads its default.
TEST (HostBehaviour, NonFiniteValuesNeverReachTheChain)
{
    auto p = makePrepared (48000, 512, false, everythingOn);
    const float nonNumbers[] = { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    for (auto* param : p->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (ranged, nullptr);
        for (float v : nonNumbers)
        {
            param->setValue (0.9f);
            param->setValue (v);
            EXPECT_EQ (param->getValue(), param->getDefaultValue()) << ranged->paramID << " " << v;
            param->setValue (0.9f);
            param->setValueNotifyingHost (v);
            EXPECT_EQ (param->getValue(), param->getDefaultValue()) << ranged->paramID << " " << v;
        }
    }

    // The amplifier with every parameter at its default again, cabinet
    // included, and the slots in their default order.
    EXPECT_EQ (p->cab->get(), 8);
    for (int s = 0; s < BrindlecrestAudioProcessor::numPedals; ++s)
        EXPECT_EQ (p->orderParams[s]->get(), s);
    const auto y = runBlocks (*p, testNoise (4800, 2), { 512 });
    EXPECT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return std::isfinite (v); }));
    EXPECT_GT (peakOf (y), 0.001f);
}

// The meters are marked as meters (hosts then record no automation for
// them), with their IDs, ranges and places unchanged.
TEST (HostBehaviour, MetersAreMarkedAsMeters)
{
    auto p = makeProcessor();
    const auto& params = p->getParameters();
    EXPECT_EQ (params.indexOf (p->levelIn), 60);
    EXPECT_EQ (params.indexOf (p->levelOut), 61);
    EXPECT_EQ (p->levelIn->getCategory(), juce::AudioProcessorParameter::inputMeter);
    EXPECT_EQ (p->levelOut->getCategory(), juce::AudioProcessorParameter::outputMeter);
    for (auto* param : params)
    {
        if (param != p->levelIn && param != p->levelOut)
        {
            EXPECT_EQ (param->getCategory(), juce::AudioProcessorParameter::genericParameter);
        }
    }
}

// A buffer whose channel pointers are missing is neither read nor written.
TEST (HostBehaviour, MissingChannelsAreLeftAlone)
{
    auto p = makePrepared (48000, 64);
    float left[64] = {};
    for (float* second : { (float*) nullptr, left })
    {
        float* channels[2] = { nullptr, second };
        juce::AudioBuffer<float> buffer (channels, 2, 64);
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
    }
    // A buffer with fewer channels than the output bus: nothing beyond it.
    juce::AudioBuffer<float> mono (1, 64);
    mono.clear();
    juce::MidiBuffer midi;
    p->processBlock (mono, midi);
    EXPECT_EQ (mono.getMagnitude (0, 0, 64), 0.0f);
}

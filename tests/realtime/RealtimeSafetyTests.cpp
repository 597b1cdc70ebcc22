// processBlock must never touch the heap or take a lock: either can stall the
// host's audio thread behind another thread. The probe (Probe.h) counts the
// heap and lock calls made by the test's own thread while it is open. The
// first test proves the probe sees both.

#include "../plugin/ChainFixture.h"
#include "Probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace
{
using bcprobe::Probe;

/** One host block, made outside any probe. */
struct Block
{
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    explicit Block (int n) : buffer (2, n) { midi.ensureSize (64); }
};

void fill (Block& b, int n, uint32_t seed)
{
    const auto x = testNoise ((size_t) n, seed, 0.2f);
    b.buffer.setSize (2, n, false, false, true);
    b.buffer.clear();
    std::copy (x.begin(), x.end(), b.buffer.getWritePointer (0));
}

void everythingOn (BrindlecrestAudioProcessor& q)
{
    for (auto& pedal : q.pedals)
        setParam (q, pedal.onOff->paramID, 1.0f);
    setParam (q, "reverb", 0.5f);
    setParam (q, "hqReverb", 1.0f);
    setParam (q, "boost2", 1.0f);
    setParam (q, "midboost2", 1.0f);
}
} // namespace

TEST (RealtimeSafety, ProbeSeesHeapAndLocks)
{
    BC_SKIP_UNDER_ADDRESS_SANITIZER();
    std::mutex m;
    Probe probe;
    {
        auto v = std::make_unique<std::vector<float>> (100);
        const std::lock_guard<std::mutex> lock (m);
    }
    EXPECT_GE (probe.heap(), 2);
    EXPECT_GE (probe.locks(), 1);
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    BC_SKIP_UNDER_ADDRESS_SANITIZER();
    struct Case
    {
        double rate;
        std::vector<int> lengths;
        bool allOn;
    };
    const Case cases[] = {
        { 48000, { 512 }, false },
        { 44100, { 64 }, true },
        { 96000, { 511, 1, 64, 333, 8192 }, true },
        { 192000, { 1023, 2, 4096 }, true },
        { 32000, { 256 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto p = makePrepared (c.rate, 8192, true, [&] (BrindlecrestAudioProcessor& q) {
            if (c.allOn)
                everythingOn (q);
        });
        Block block (8192);
        long heap = 0, locks = 0;
        for (int i = 0; i < 200; ++i)
        {
            const int n = c.lengths[(size_t) i % c.lengths.size()];
            fill (block, n, (uint32_t) i);
            Probe probe;
            p->processBlock (block.buffer, block.midi);
            heap += probe.heap();
            locks += probe.locks();
        }
        EXPECT_EQ (heap, 0);
        EXPECT_EQ (locks, 0);
    }
}

TEST (RealtimeSafety, ReactionsOnTheAudioThreadNeitherAllocateNorLock)
{
    BC_SKIP_UNDER_ADDRESS_SANITIZER();
    // Automation arriving on the audio thread (the value set, then our
    // listener told, as the framework's notification does after taking its
    // own lock), a cabinet change and a reverb switched in at block
    // boundaries, and the meters: all inside the probe.
    auto p = makePrepared (48000, 512, true, everythingOn);
    auto automate = [&] (juce::RangedAudioParameter* param, float value) {
        const float normalised = param->convertTo0to1 (value);
        param->setValue (normalised);
        p->audioProcessorParameterChanged (p.get(), param->getParameterIndex(), normalised);
    };
    auto* type = findParameter (*p, "reverbType2");
    auto* cabinet = findParameter (*p, "cab");
    auto* presence = findParameter (*p, "presence");
    Block block (512);
    long heap = 0, locks = 0;
    int switches = 0;
    for (int i = 0; i < 400; ++i)
    {
        fill (block, 512, (uint32_t) i);
        const int slot = p->activeReverbSlot.load();
        {
            Probe probe;
            if (i % 50 == 10)
                automate (type, (float) ((i / 50) % 2));
            if (i % 30 == 5)
                automate (cabinet, (float) (2 + i % 12));
            automate (presence, (float) (i % 10) / 10.0f);
            p->processBlock (block.buffer, block.midi);
            heap += probe.heap();
            locks += probe.locks();
        }
        switches += p->activeReverbSlot.load() != slot ? 1 : 0;
        std::this_thread::sleep_for (std::chrono::milliseconds (1)); // time for the builder
    }
    EXPECT_GE (switches, 4);
    EXPECT_EQ (heap, 0);
    EXPECT_EQ (locks, 0);
}

TEST (RealtimeSafety, OfflineReverbChangesAllocateNothingOnTheAudioThread)
{
    BC_SKIP_UNDER_ADDRESS_SANITIZER();
    // Offline, a reverb change plays from the block it arrives in, so the
    // block waits while the background thread builds it: the new convolver's
    // memory is allocated there, never on the thread that renders.
    auto p = makePrepared (48000, 512, false, everythingOn);
    auto* type = findParameter (*p, "reverbType2");
    auto* hq = findParameter (*p, "hqReverb");
    Block block (512);
    for (int i = 0; i < 8; ++i)
    {
        fill (block, 512, (uint32_t) i);
        type->setValueNotifyingHost ((float) (i % 2));
        hq->setValueNotifyingHost ((float) ((i / 2) % 2));
        Probe probe;
        p->processBlock (block.buffer, block.midi);
        EXPECT_EQ (probe.heap(), 0) << "block " << i;
        EXPECT_EQ (p->playingReverbConfig(), (i % 2) | ((i / 2) % 2) * 2) << "block " << i;
    }
}

// Valve oversampling switched back and forth while playing, the conversions
// built by the background thread: the audio thread switches them in at block
// boundaries without a heap call or a lock, at a base rate and at twice one.
TEST (RealtimeSafety, ValveOversamplingSwitchesNeitherAllocateNorLock)
{
    BC_SKIP_UNDER_ADDRESS_SANITIZER();
    for (double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto p = makePrepared (rate, 512, true);
        Block block (512);
        long heap = 0, locks = 0;
        int switches = 0;
        const int factors[] = { 8, 1, 2, 4 };
        for (int i = 0; i < 400; ++i)
        {
            if (i % 60 == 5)
                p->setValveOversampling (factors[(i / 60) % 4]);
            fill (block, 512, (uint32_t) i);
            const int before = p->valveSwitches.load();
            {
                Probe probe;
                p->processBlock (block.buffer, block.midi);
                heap += probe.heap();
                locks += probe.locks();
            }
            switches += p->valveSwitches.load() - before;
            std::this_thread::sleep_for (std::chrono::milliseconds (1)); // time for the builder
        }
        EXPECT_GE (switches, 4);
        EXPECT_EQ (heap, 0);
        EXPECT_EQ (locks, 0);
    }
}

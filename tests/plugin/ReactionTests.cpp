// Parameters that reload tables: the cabinet (a loudspeaker model) and the
// reverb's type and quality (a new impulse response). They take effect at a
// block boundary, never while a block is running.

#include "ChainFixture.h"

#include "tables/Tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
bool cleared (const Sos& s)
{
    for (int k = 0; k < s.nsec; ++k)
        if (s.state[k][0] != 0.0f || s.state[k][1] != 0.0f)
            return false;
    return true;
}

void play (BrindlecrestAudioProcessor& p, int blocks = 4)
{
    runBlocks (p, testNoise (512 * (size_t) blocks, 21), { 512 });
}
} // namespace

TEST (Reactions, CabinetLoadsItsModelAtTheNextBlock)
{
    auto p = makePrepared (48000, 512);
    EXPECT_EQ (p->speakerModel, 6);
    play (*p);
    ASSERT_FALSE (cleared (p->speakerCascade));

    // 8 -> 3: model 1, from silence, with the trims of the rate.
    setParam (*p, "cab", 3);
    blockBoundary (*p);
    EXPECT_EQ (p->speakerModel, 1);
    EXPECT_EQ (p->speakerCascade.sos, tables::hpsos2_48000 + 150);
    EXPECT_EQ (p->speakerCascade.gain, tables::hpgain2_48000 + 26);
    EXPECT_EQ (p->speakerLowPass.sos, tables::hpsoslp2_48000);
    EXPECT_EQ (p->speakerHighPass.nsec, 3);
    EXPECT_TRUE (cleared (p->speakerCascade) && cleared (p->speakerLowPass) && cleared (p->speakerHighPass));
    play (*p);

    // 3 -> 1: no cabinet; model 1 stays loaded and stands still.
    setParam (*p, "cab", 1);
    blockBoundary (*p);
    const Sos before = p->speakerCascade;
    play (*p);
    EXPECT_EQ (p->speakerModel, 1);
    EXPECT_EQ (std::memcmp (&before, &p->speakerCascade, sizeof (Sos)), 0);

    // 1 -> 8: model 6 again, from silence.
    setParam (*p, "cab", 8);
    blockBoundary (*p);
    EXPECT_EQ (p->speakerModel, 6);
    EXPECT_TRUE (cleared (p->speakerCascade));
}

TEST (Reactions, CabinetChosenAfterPreparingWithoutOneFindsTheRatesFamily)
{
    // Prepared with no cabinet, a later cabinet still gets the tables of the
    // current rate.
    for (double rate : { 44100.0, 96000.0 })
    {
        auto p = makePrepared (rate, 512, false, [] (BrindlecrestAudioProcessor& q) { setParam (q, "cab", 1); });
        setParam (*p, "cab", 5);
        blockBoundary (*p);
        const bool r44 = rate == 44100.0;
        EXPECT_EQ (p->speakerCascade.sos, (r44 ? tables::hpsos2_44100 : tables::hpsos2_48000) + 150 * 3);
        EXPECT_EQ (p->speakerHighPass.sos, r44 ? tables::hpsoshp2_44100 : tables::hpsoshp2_48000);
    }
}

TEST (Reactions, ReverbQualityReloadsTheResponseAtTheOtherFactor)
{
    auto p = makePrepared (88200, 512, false, [] (BrindlecrestAudioProcessor& q) { setParam (q, "reverb", 0.5f); });
    EXPECT_EQ (p->reverbConvolver().irLen, 15983);
    play (*p);

    setParam (*p, "hqReverb", 1);
    blockBoundary (*p);
    const auto& slot = p->reverbSlots[p->activeReverbSlot.load()];
    EXPECT_EQ (slot.factor, 2);
    EXPECT_EQ (slot.convolver.irLen, 31966);
    EXPECT_EQ (slot.convolver.blockLen, 128);
    // The new reverb starts from silence.
    EXPECT_TRUE (std::all_of (slot.convolver.acc, slot.convolver.acc + slot.convolver.accLength, [] (float v) { return v == 0.0f; }));

    setParam (*p, "reverbType2", 1);
    blockBoundary (*p);
    EXPECT_EQ (p->reverbConvolver().irLen, 41389);
}

TEST (Reactions, KnobsReloadNothing)
{
    auto p = makePrepared (48000, 512);
    play (*p);
    const int slot = p->activeReverbSlot.load();
    for (const char* id : { "presence", "volume", "preGainBody2", "PEDAL_Delay402", "driveEQ2", "levelIn" })
        setParam (*p, id, 0.7f);
    blockBoundary (*p);
    EXPECT_FALSE (p->reverbChangePending());
    EXPECT_EQ (p->activeReverbSlot.load(), slot);
    EXPECT_FALSE (cleared (p->speakerCascade));
}

TEST (Reactions, RestoredStateSoundsLikeWhatItSays)
{
    // A preset recalled while playing: the cabinet and the reverb it names
    // are in place at the next block, although restoring announces nothing.
    auto source = makeProcessor();
    setParam (*source, "cab", 3);
    setParam (*source, "reverbType2", 1);
    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto p = makePrepared (48000, 512);
    play (*p);
    p->setStateInformation (state.getData(), (int) state.getSize());
    blockBoundary (*p);
    EXPECT_EQ (p->speakerModel, 1);
    EXPECT_EQ (p->reverbConvolver().irLen, 22649);
}

TEST (Reactions, InRealTimeTheNewReverbIsBuiltAsideAndSwitchedInAtABlock)
{
    auto p = makePrepared (48000, 512, true, [] (BrindlecrestAudioProcessor& q) { setParam (q, "reverb", 0.5f); });
    const auto x = testNoise (512, 22);
    play (*p);
    const int before = p->activeReverbSlot.load();
    EXPECT_EQ (p->reverbConvolver().irLen, 17396);

    // The change is only recorded; the old reverb goes on playing meanwhile.
    setParam (*p, "reverbType2", 1);
    EXPECT_EQ (p->activeReverbSlot.load(), before);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (p->reverbChangePending() && std::chrono::steady_clock::now() < deadline)
    {
        runBlocks (*p, x, { 512 });
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    ASSERT_FALSE (p->reverbChangePending());
    EXPECT_NE (p->activeReverbSlot.load(), before);
    EXPECT_EQ (p->reverbConvolver().irLen, 22649);
    EXPECT_EQ (p->reverbConvolver().ready, 1);

    // The reverb switched away from lets go of its memory (read once the
    // background thread says so).
    while (p->reverbReleases.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    ASSERT_EQ (p->reverbReleases.load(), 1);
    const auto& old = p->reverbSlots[before].convolver;
    EXPECT_EQ (old.stateBytes(), 0u);
    EXPECT_EQ (old.ready, 0);
}

TEST (Reactions, APedalGetsItsStateWhenFirstSwitchedOn)
{
    // Pedals that are off hold no state. Offline, a pedal switched on plays
    // from that very block, exactly as if it had been on when the processor
    // was prepared; in real time it plays once the background thread has
    // given it its state.
    const auto x = testNoise (512 * 4, 23);
    auto fromStart = makePrepared (48000, 512, false, [] (BrindlecrestAudioProcessor& q) { setParam (q, "PEDAL_Delay499", 1); });
    const auto expected = runBlocks (*fromStart, x, { 512 });
    for (bool realtime : { false, true })
    {
        SCOPED_TRACE (realtime ? "real time" : "offline");
        auto p = makePrepared (48000, 512, realtime);
        for (const auto& pedal : p->pedals)
            EXPECT_EQ (pedal.dsp.bytes(), 0u);

        setParam (*p, "PEDAL_Delay499", 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (realtime && ! p->pedals[pedalDelay].hasState.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        EXPECT_EQ (runBlocks (*p, x, { 512 }), expected);
        EXPECT_EQ (p->pedals[pedalDelay].dsp.bytes(), sizeof (DelayState));
        EXPECT_EQ (p->pedals[pedalReverb].dsp.bytes(), 0u);
    }
}

TEST (Reactions, PreparingAgainWhileABuildIsPendingIsSafe)
{
    auto p = makePrepared (48000, 512, true);
    for (int i = 0; i < 20; ++i)
    {
        setParam (*p, "hqReverb", (float) (i % 2));
        p->prepareToPlay (i % 2 == 0 ? 96000.0 : 44100.0, 256);
        play (*p, 2);
    }
    p->prepareToPlay (48000, 512);
    EXPECT_EQ (p->reverbConvolver().ready, 1);
    EXPECT_FALSE (p->reverbChangePending());
    // Destroyed right after a request, with a build possibly in flight.
    setParam (*p, "reverbType2", 1);
    p.reset();
}

// Valve oversampling chosen while playing: the old conversions play until
// the new ones are built; the output fades out, the chain starts afresh and
// its input fades in (no step anywhere larger than the tone's own), the
// delay the host hears about follows, and the conversions switched away from
// let go of their memory.
TEST (Reactions, ValveOversamplingSwitchesAtSilenceAndAnnouncesItsDelay)
{
    auto p = makePrepared (48000, 512, true);
    EXPECT_EQ (p->getLatencySamples(), 0);
    std::vector<float> tone (512 * 200);
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = 0.05f * std::sin (0.02f * (float) n);
    const auto steady = runBlocks (*p, std::vector<float> (tone.begin(), tone.begin() + 512 * 20), { 512 });
    float steadyStep = 0.0f, steadyPeak = 0.0f;
    for (size_t n = 512 * 10; n < steady.size(); ++n)
    {
        steadyStep = std::max (steadyStep, std::abs (steady[n] - steady[n - 1]));
        steadyPeak = std::max (steadyPeak, std::abs (steady[n]));
    }
    ASSERT_GT (steadyPeak, 0.01f);

    p->setValveOversampling (8);
    EXPECT_EQ (p->getValveOversampling(), 8);
    EXPECT_EQ (p->getPlayingValveOversampling(), 1);

    std::vector<float> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    size_t at = 512 * 20;
    auto playUntil = [&] (auto done) {
        while (! done() && std::chrono::steady_clock::now() < deadline)
        {
            if (at + 512 > tone.size())
                at = 512 * 20;
            const auto y = runBlocks (*p, std::vector<float> (tone.begin() + (long) at, tone.begin() + (long) at + 512), { 512 });
            out.insert (out.end(), y.begin(), y.end());
            at += 512;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    };
    playUntil ([&] { return p->getPlayingValveOversampling() == 8 && p->latencyAnnouncer.isUpdatePending(); });
    ASSERT_EQ (p->getPlayingValveOversampling(), 8);
    EXPECT_EQ (p->valveSwitches.load(), 1);
    const auto& playing = p->valveSlots[p->activeValveSlot.load()];
    EXPECT_GT (playing.latency, 0);
    EXPECT_EQ (p->getPlayingValveLatency(), playing.latency);

    // The host hears of the delay from the message thread (this thread
    // stands in for it).
    p->latencyAnnouncer.handleUpdateNowIfNeeded();
    EXPECT_EQ (p->getLatencySamples(), playing.latency);

    // The fade: near silence around the switch, and no step larger than the
    // steady tone's own.
    float quietest = 1.0f, largestStep = 0.0f;
    for (size_t n = 1; n < out.size(); ++n)
    {
        quietest = std::min (quietest, std::abs (out[n]));
        largestStep = std::max (largestStep, std::abs (out[n] - out[n - 1]));
    }
    EXPECT_LT (quietest, 1e-4f);
    EXPECT_LE (largestStep, steadyStep * 1.5f);

    // On to 2x: the 8x conversions, switched away from, let go of their
    // memory.
    const int eightSlot = p->activeValveSlot.load();
    p->setValveOversampling (2);
    playUntil ([&] { return p->valveReleases.load() > 0; });
    ASSERT_EQ (p->valveReleases.load(), 1);
    EXPECT_EQ (p->getPlayingValveOversampling(), 2);
    EXPECT_EQ (p->valveSlots[eightSlot].body, nullptr);
}

// The setting travels in the saved state only when it is on: one attribute
// on the settings element, read back by a new instance; a state without it,
// or with a factor that is not one, leaves the setting as it is.
TEST (Reactions, ValveOversamplingTravelsInTheState)
{
    auto source = makeProcessor();
    juce::MemoryBlock off;
    source->getStateInformation (off);
    const auto offXml = BrindlecrestAudioProcessor::parseStateBlock (off.getData(), (int) off.getSize());
    ASSERT_NE (offXml, nullptr);
    EXPECT_FALSE (offXml->hasAttribute ("valveOversampling"));

    source->setValveOversampling (8);
    juce::MemoryBlock on;
    source->getStateInformation (on);
    const auto onXml = BrindlecrestAudioProcessor::parseStateBlock (on.getData(), (int) on.getSize());
    ASSERT_NE (onXml, nullptr);
    EXPECT_EQ (onXml->getStringAttribute ("valveOversampling"), "8");
    onXml->removeAttribute ("valveOversampling");
    EXPECT_TRUE (onXml->isEquivalentTo (offXml.get(), false));

    auto copy = makeProcessor();
    copy->setStateInformation (on.getData(), (int) on.getSize());
    EXPECT_EQ (copy->getValveOversampling(), 8);
    copy->setStateInformation (off.getData(), (int) off.getSize());
    EXPECT_EQ (copy->getValveOversampling(), 8);

    for (const char* bad : { "3", "8.5", "32", "-8", "eight", "" })
    {
        auto xml = *offXml;
        xml.setAttribute ("valveOversampling", bad);
        auto target = makeProcessor();
        target->setValveOversampling (2);
        EXPECT_TRUE (target->restoreState (xml)) << bad;
        EXPECT_EQ (target->getValveOversampling(), 2) << bad;
    }

    // Prepared from such a state, the instance plays the factor at once and
    // reports its delay.
    auto prepared = makeProcessor();
    prepared->setStateInformation (on.getData(), (int) on.getSize());
    prepared->setRateAndBufferSizeDetails (48000, 512);
    prepared->prepareToPlay (48000, 512);
    EXPECT_EQ (prepared->getPlayingValveOversampling(), 8);
    EXPECT_GT (prepared->getLatencySamples(), 0);
}

// Validators only make new instances: BRINDLECREST_VALVE_OVERSAMPLING starts
// each one at a factor; anything that is not one is ignored.
TEST (Reactions, ValveOversamplingOfNewInstancesFromTheEnvironment)
{
    const std::pair<const char*, int> cases[] = { { "8", 8 }, { "16", 16 }, { "3", 1 }, { "8x", 1 }, { "", 1 }, { "-2", 1 } };
    for (const auto& [text, factor] : cases)
    {
        ::setenv ("BRINDLECREST_VALVE_OVERSAMPLING", text, 1);
        EXPECT_EQ (makeProcessor()->getValveOversampling(), factor) << "'" << text << "'";
    }
    ::unsetenv ("BRINDLECREST_VALVE_OVERSAMPLING");
    EXPECT_EQ (makeProcessor()->getValveOversampling(), 1);
}

// The Standalone app's signal path around the amplifier: with its stages
// idle it plays exactly what the amplifier alone plays; a take keeps the
// dry input and the output; the tuner gets the dry input and can mute the
// output; and with the gate, the tuner's hand-off and a take all running,
// the audio thread makes no heap or lock call.

#include "SignalPath.h"
#include "realtime/Probe.h"

#include "ParameterSettings.h"
#include "UserSounds.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

/** A player's set-up: one input, two outputs, as the app plays. */
void prepare (juce::AudioProcessor& p, int maxBlock = block)
{
    p.setPlayConfigDetails (1, 2, rate, maxBlock);
    p.prepareToPlay (rate, maxBlock);
}

/** A plucked-string-like test input: a decaying tone with some noise. */
float input (int i)
{
    const double t = i / rate;
    return (float) (0.3 * std::exp (-2.0 * t) * std::sin (2.0 * M_PI * 110.0 * t) + 0.001 * std::sin (i * 12.9898));
}

void fillInput (juce::AudioBuffer<float>& buffer, int start)
{
    buffer.clear();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, input (start + i));
}

/** A take called "take" in FOLDER, as the app plays. */
app::TakeRecorder::Setup takeInto (const juce::File& folder)
{
    app::TakeRecorder::Setup setup;
    setup.folder = folder;
    setup.name = "take";
    setup.sampleRate = rate;
    setup.blockLength = block;
    return setup;
}

struct Playing
{
    BrindlecrestAudioProcessor amp;
    app::SignalPath path;
    Playing (int maxBlock = block)
    {
        path.setAmplifier (&amp);
        prepare (path, maxBlock);
    }
};
} // namespace

TEST (SignalPath, IdleItPlaysTheAmplifierBitForBitAndSplitsLongBlocks)
{
    // Blocks longer than the path was prepared for are played in parts of
    // the prepared length: the reference amplifier plays those parts.
    Playing app (block);
    BrindlecrestAudioProcessor alone;
    prepare (alone);
    juce::AudioBuffer<float> a (2, 3 * block + 17), b (2, block);
    juce::MidiBuffer midi;
    for (int round = 0; round < 3; ++round)
    {
        const int start = round * a.getNumSamples();
        fillInput (a, start);
        app.path.processBlock (a, midi);
        for (int part = 0; part < a.getNumSamples(); part += block)
        {
            const int n = std::min (block, a.getNumSamples() - part);
            b.setSize (2, n, false, false, true);
            fillInput (b, start + part);
            alone.processBlock (b, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (a.getSample (c, part + i), b.getSample (c, i)) << "round " << round << " at " << part + i;
        }
    }
}

TEST (SignalPath, TheTunerGetsTheDryInputAndCanMuteTheOutput)
{
    Playing app;
    app.path.gate.setEnabled (true);
    app.path.gate.setThresholdDb (-20.0f); // closed on all of this input
    app.path.tunerShown = true;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    fillInput (buffer, 0);
    app.path.processBlock (buffer, midi);
    std::vector<float> handed (block * 2);
    ASSERT_EQ (app.path.tunerQueue.pop (handed.data(), (int) handed.size()), block);
    for (int i = 0; i < block; ++i)
        ASSERT_EQ (handed[(size_t) i], input (i)) << "the tuner must read the input before the gate";

    app.path.muteWhileTuning = true;
    app.path.gate.setEnabled (false);
    fillInput (buffer, block);
    app.path.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, block), 0.0f);
    EXPECT_EQ (app.path.tunerQueue.pop (handed.data(), (int) handed.size()), block);
    app.path.tunerShown = false;
    fillInput (buffer, 2 * block);
    app.path.processBlock (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, block), 0.0f);
    EXPECT_EQ (app.path.tunerQueue.pop (handed.data(), (int) handed.size()), 0) << "the hidden tuner is not fed";
}

TEST (SignalPath, ATakePlayedAgainThroughANewAmplifierGivesTheTakeBack)
{
    // A sound with a long memory (a drive channel into a loudspeaker, the
    // reverb and the delay), played for a second before the take begins.
    Playing app;
    for (auto [id, value] : { std::pair { "reverb", 0.6f }, { "PEDAL_Delay499", 1.0f }, { "boost2", 1.0f } })
        for (auto* p : app.amp.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->paramID == id)
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int played = 0;
    const auto play = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b, played += block)
        {
            fillInput (buffer, played % 24000);
            app.path.processBlock (buffer, midi);
        }
    };
    play (200);

    const juce::TemporaryFile folder;
    auto setup = takeInto (folder.getFile());
    app.amp.getStateInformation (setup.state);
    ASSERT_EQ (app.path.startTake (setup), "");
    play (300);
    app.path.recorder.stop();

    auto again = presets::makeOfflineProcessor (2);
    ASSERT_EQ (presets::applyStateFile (*again, folder.getFile().getChildFile ("take.state")), "");
    again->setRateAndBufferSizeDetails (rate, block);
    again->prepareToPlay (rate, block);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> di (wav.createReaderFor (new juce::FileInputStream (folder.getFile().getChildFile ("take-di.wav")), true));
    std::unique_ptr<juce::AudioFormatReader> amp (wav.createReaderFor (new juce::FileInputStream (folder.getFile().getChildFile ("take-amp.wav")), true));
    ASSERT_TRUE (di != nullptr && amp != nullptr);
    ASSERT_EQ (di->lengthInSamples, 300 * block);
    ASSERT_EQ (amp->lengthInSamples, 300 * block);
    juce::AudioBuffer<float> in (1, block), out (2, block), recorded (2, block);
    for (int b = 0; b < 300; ++b)
    {
        di->read (&in, 0, block, (juce::int64) b * block, true, false);
        amp->read (&recorded, 0, block, (juce::int64) b * block, true, true);
        out.clear();
        out.copyFrom (0, 0, in, 0, 0, block);
        again->processBlock (out, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                ASSERT_EQ (out.getSample (c, i), recorded.getSample (c, i)) << "channel " << c << " at " << b * block + i;
    }
}

TEST (SignalPath, WithEverythingRunningTheAudioThreadNeitherAllocatesNorLocks)
{
    BC_SKIP_UNDER_ADDRESS_SANITIZER();
    Playing app;
    const juce::TemporaryFile folder;
    auto setup = takeInto (folder.getFile());
    setup.latency = app.path.getLatencySamples();
    ASSERT_EQ (app.path.startTake (setup), "");
    app.path.gate.setEnabled (true);
    app.path.tunerShown = true;

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::vector<float> tunerSide (block);
    long heap = 0, locks = 0;
    for (int b = 0; b < 400; ++b)
    {
        fillInput (buffer, b * block);
        {
            bcprobe::Probe probe;
            app.path.processBlock (buffer, midi);
            heap += probe.heap();
            locks += probe.locks();
        }
        app.path.tunerQueue.pop (tunerSide.data(), block);
    }
    app.path.recorder.stop();
    EXPECT_EQ (heap, 0);
    EXPECT_EQ (locks, 0);
    EXPECT_EQ (app.path.recorder.error(), "");
    EXPECT_GE (folder.getFile().getChildFile ("take-di.wav").getSize(), 400 * block * 4);
}

// The built VST3 module driven through the SDK's interfaces in the orders
// real hosts use: processing set up while active, audio before activation,
// a second activation, blocks longer than announced or empty, a bus
// arrangement set while active. Each must give the samples of the plain
// order at the rate the host asked for last, except audio sent before any
// activation, which gives silence (never the dry input).

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "HostFixture.h"
#include "ToolRender.h"
#include "Vst3StateStream.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include "Vst3Module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <vector>

namespace
{
using namespace Steinberg;

using Module = bchost::Vst3Module;

/** One component and its audio processor interface. */
struct Effect
{
    explicit Effect (Module& m)
    {
        void* created = nullptr;
        if (m.factory->createInstance (m.componentClass, Vst::IComponent::iid, &created) != kResultOk)
            return;
        component = static_cast<Vst::IComponent*> (created);
        component->initialize (nullptr);
        component->queryInterface (Vst::IAudioProcessor::iid, &created);
        processor = static_cast<Vst::IAudioProcessor*> (created);
        // As hosts do: the buses arranged and switched on before anything.
        arrangeBuses();
        component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        Vst::BusInfo bus {};
        component->getBusInfo (Vst::kAudio, Vst::kInput, 0, bus);
        inputChannels = bus.channelCount;
        component->getBusInfo (Vst::kAudio, Vst::kOutput, 0, bus);
        outputChannels = bus.channelCount;
    }

    ~Effect()
    {
        if (component == nullptr)
            return;
        processor->setProcessing (false);
        component->setActive (false);
        processor->release();
        component->terminate();
        component->release();
    }

    tresult setUp (double rate, int block)
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, block, rate };
        return processor->setupProcessing (setup);
    }

    void activate()
    {
        component->setActive (true);
        processor->setProcessing (true);
    }

    tresult arrangeBuses()
    {
        Vst::SpeakerArrangement in = Vst::SpeakerArr::kMono, out = Vst::SpeakerArr::kStereo;
        return processor->setBusArrangements (&in, 1, &out, 1);
    }

    /** Plays the input in blocks of `block` samples; returns the first
        output. */
    std::vector<float> play (const std::vector<float>& input, int block, bool zeroBlocks = false)
    {
        std::vector<float> in (input);
        std::vector<std::vector<float>> outs ((size_t) std::max (1, outputChannels), std::vector<float> (input.size()));
        for (size_t start = 0; start < input.size(); start += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, input.size() - start);
            std::vector<float*> inPointers ((size_t) std::max (1, inputChannels), in.data() + start);
            std::vector<float*> outPointers;
            for (auto& o : outs)
                outPointers.push_back (o.data() + start);
            Vst::AudioBusBuffers inBus {}, outBus {};
            inBus.numChannels = inputChannels;
            inBus.channelBuffers32 = inPointers.data();
            outBus.numChannels = outputChannels;
            outBus.channelBuffers32 = outPointers.data();
            Vst::ProcessData data {};
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &inBus;
            data.outputs = &outBus;
            data.numSamples = n;
            processor->process (data);
            if (zeroBlocks)
            {
                data.numSamples = 0;
                processor->process (data);
            }
        }
        return outs[0];
    }

    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    int inputChannels = 0, outputChannels = 0;
};

std::vector<float> pluckedNoise (size_t n)
{
    std::vector<float> x (n);
    uint32_t seed = 7;
    for (size_t i = 0; i < n; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        x[i] = 0.3f * ((float) (seed >> 8) / (float) (1u << 24) * 2.0f - 1.0f) * std::exp (-(float) (i % 6000) / 1500.0f);
    }
    return x;
}
} // namespace

TEST (Vst3Quirks, EveryOrderPlaysTheReference)
{
    Module module;
    ASSERT_NE (module.factory, nullptr) << dlerror();
    const auto input = pluckedNoise (24000);

    auto plain = [&] (double rate) {
        Effect fx (module);
        fx.setUp (rate, 512);
        fx.activate();
        return fx.play (input, 512);
    };
    const auto at48 = plain (48000.0);
    ASSERT_GT (*std::max_element (at48.begin(), at48.end()), 0.01f);
    EXPECT_NE (plain (44100.0), at48); // the rate is heard

    struct Case
    {
        const char* what;
        std::function<std::vector<float> (Effect&)> run;
        bool silent = false;
    };
    const Case cases[] = {
        { "processing set up again while active", [&] (Effect& fx) {
             fx.setUp (44100.0, 512);
             fx.activate();
             fx.setUp (48000.0, 512);
             return fx.play (input, 512);
         } },
        { "activated before processing is set up", [&] (Effect& fx) {
             fx.activate();
             fx.setUp (48000.0, 512);
             return fx.play (input, 512);
         } },
        { "audio before activation", [&] (Effect& fx) {
             fx.setUp (48000.0, 512);
             return fx.play (input, 512);
         }, true },
        { "activated twice", [&] (Effect& fx) {
             fx.setUp (48000.0, 512);
             fx.activate();
             fx.play (input, 512);
             fx.activate();
             return fx.play (input, 512);
         } },
        { "blocks longer than announced", [&] (Effect& fx) {
             fx.setUp (48000.0, 256);
             fx.activate();
             return fx.play (input, 3000);
         } },
        { "blocks of 0 samples", [&] (Effect& fx) {
             fx.setUp (48000.0, 512);
             fx.activate();
             return fx.play (input, 512, true);
         } },
        { "buses arranged while active", [&] (Effect& fx) {
             fx.setUp (48000.0, 512);
             fx.activate();
             fx.arrangeBuses();
             return fx.play (input, 512);
         } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Effect fx (module);
        ASSERT_NE (fx.component, nullptr);
        EXPECT_EQ (c.run (fx), c.silent ? std::vector<float> (input.size(), 0.0f) : at48);
    }
}

// A state that carries valve oversampling, given before activation (as a
// host reopening a session does): the component reports the conversions'
// delay as its latency once active, and its own state carries the setting
// on. Without the setting the latency is 0.
TEST (Vst3Quirks, ValveOversamplingFromAStateIsReportedAsLatency)
{
    Module module;
    ASSERT_NE (module.factory, nullptr) << dlerror();

    bchost::StateStream plain;
    {
        Effect fx (module);
        ASSERT_NE (fx.component, nullptr);
        ASSERT_EQ (fx.component->getState (&plain), kResultOk);
        fx.setUp (48000.0, 512);
        fx.activate();
        EXPECT_EQ (fx.processor->getLatencySamples(), 0u);
    }

    // The same state with the attribute on the settings element.
    auto bytes = plain.bytes;
    ASSERT_TRUE (bchost::addValveOversampling (bytes, 8));

    bchost::StateStream eight;
    eight.bytes = bytes;
    Effect fx (module);
    ASSERT_EQ (fx.component->setState (&eight), kResultOk);
    fx.setUp (48000.0, 512);
    fx.activate();
    EXPECT_GT (fx.processor->getLatencySamples(), 0u);
    bchost::StateStream saved;
    ASSERT_EQ (fx.component->getState (&saved), kResultOk);
    const std::string text (saved.bytes.begin(), saved.bytes.end());
    EXPECT_NE (text.find ("valveOversampling=\"8\""), std::string::npos);

    // What it plays is `brindlecrest render --oversample 8`, delayed by the
    // latency it reports.
    const auto input = pluckedNoise (30000);
    const auto played = fx.play (input, 512);
    const auto rendered = bchost::renderWithTool (input, 48000.0, { "--oversample", "8" });
    ASSERT_EQ (rendered.size(), input.size());
    EXPECT_EQ (bchost::firstDifferenceAfterLatency (played, rendered, (int) fx.processor->getLatencySamples()), -1);
}

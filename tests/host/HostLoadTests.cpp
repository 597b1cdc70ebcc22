// Loads the built VST3 and LV2 plug-ins through the framework's hosting
// classes and checks what a host sees: identity, parameters, channels, state.

#include "HostFixture.h"
#include "ToolRender.h"

using bchost::FormatCase;
using bchost::formats;
using bchost::load;
using bchost::addValveOversampling;
using bchost::firstDifferenceAfterLatency;
using bchost::renderWithTool;

class BuiltPlugin : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (BuiltPlugin, IdentityParametersAndChannels)
{
    juce::PluginDescription description;
    auto instance = load (GetParam(), description);
    ASSERT_NE (instance, nullptr) << GetParam().path;

    EXPECT_EQ (description.name, "Brindlecrest");
    EXPECT_EQ (description.manufacturerName, "Quorvanex");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (instance->getName(), "Brindlecrest");
    if (juce::String (GetParam().name) == "VST3")
        EXPECT_EQ (description.version, "1.0.1");

    // Both formats add their own bypass flag to our parameters. VST3 keeps
    // our order and shows the two meters as read-only (not automatable); LV2
    // names parameters by URI and has no order, and lists the meters as
    // output parameters, which a host neither sets nor automates, so its
    // hosting class offers the other 60.
    const bool vst3 = juce::String (GetParam().name) == "VST3";
    const auto& params = instance->getParameters();
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    ASSERT_EQ (params.size(), vst3 ? 63 : 61);
    juce::StringArray names;
    for (auto* p : params)
        if (p != bypass)
            names.add (p->getName (100));
    if (vst3)
    {
        EXPECT_EQ (params.indexOf (bypass), 62);
        EXPECT_EQ (names[0], "Phase Mix");
        EXPECT_EQ (names[59], "Cabinet");
        EXPECT_EQ (names[60], "In");
        EXPECT_EQ (names[61], "Out");
        for (int i = 0; i < 62; ++i)
            EXPECT_EQ (params[i]->isAutomatable(), i < 60) << names[i];
    }
    names.sort (false);
    const juce::StringArray expectedNames {
        "1", "1", "2", "2", "3", "3", "4", "4", "5", "5", "Amplitude", "Amplitude", "Attack",
        "Body Ch.1", "Body Ch.2", "Boost", "Boost", "Cabinet", "Chanel", "Compressor", "Delay", "Delay",
        "Detail Ch.1", "Detail Ch.2", "Digital reverb", "Early/Late Mix", "Feedback", "Gain", "HQ reverb",
        "In", "Input", "IS_BEFORE", "IS_BEFORE", "IS_BEFORE", "IS_BEFORE", "IS_BEFORE", "Main Volume",
        "Mid Boost", "Mid Boost", "Mix", "Mix", "On/Off", "On/Off", "On/Off", "On/Off", "On/Off", "Out",
        "pedalboard", "Phase Mix", "Presence", "Ratio", "Reflection Factor", "Release", "Reverb",
        "Reverb Type", "RoomSize", "Speed", "Speed", "Tremolo", "Vibrato/Chorus", "Volume Clean", "Volume DRive"
    };
    auto sortedExpected = expectedNames;
    if (! vst3)
    {
        sortedExpected.removeString ("In");
        sortedExpected.removeString ("Out");
    }
    sortedExpected.sort (false);
    EXPECT_EQ (names, sortedExpected);

    // No program of the plug-in's own (a single unnamed program would show
    // as an empty preset); an LV2 host lists the bundle's factory presets,
    // each with its name.
    if (vst3)
    {
        EXPECT_EQ (instance->getNumPrograms(), 0);
    }
    for (int i = 0; i < instance->getNumPrograms(); ++i)
    {
        EXPECT_TRUE (instance->getProgramName (i).isNotEmpty()) << i;
    }

    EXPECT_EQ (description.numInputChannels, 1);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
}

TEST_P (BuiltPlugin, ProcessesAndKeepsItsState)
{
    juce::PluginDescription description;
    auto instance = load (GetParam(), description);
    ASSERT_NE (instance, nullptr);

    auto cabinetOf = [] (juce::AudioPluginInstance& plugin) -> juce::AudioProcessorParameter* {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == "Cabinet")
                return p;
        return nullptr;
    };

    // Connect every audio port, as a host does before it starts processing.
    instance->enableAllBuses();
    EXPECT_EQ (instance->getTotalNumInputChannels(), 1);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    instance->prepareToPlay (48000.0, 512);

    // A value the host sets reaches the plug-in with the next block and is
    // then part of its saved state.
    auto* cab = cabinetOf (*instance);
    ASSERT_NE (cab, nullptr);
    cab->setValueNotifyingHost (2.0f / 12.0f); // cabinet 3 of 1..13
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    for (int i = 0; i < 8; ++i)
        instance->processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    instance->releaseResources();

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // A second instance starts from the defaults, and after restoring the
    // saved state reports exactly that state back.
    juce::PluginDescription again;
    auto other = load (GetParam(), again);
    ASSERT_NE (other, nullptr);
    juce::MemoryBlock fresh, restored;
    other->getStateInformation (fresh);
    EXPECT_NE (fresh, state);
    other->setStateInformation (state.getData(), (int) state.getSize());
    other->getStateInformation (restored);
    EXPECT_EQ (restored, state);
}

// A host that connects only what the description says it must: the audio
// ports are never optional, so the hosting class keeps them connected even
// when asked to drop the buses, and processing works at once.
TEST_P (BuiltPlugin, ProcessesWithoutTheHostEnablingAnyBus)
{
    juce::PluginDescription description;
    auto instance = load (GetParam(), description);
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getTotalNumInputChannels(), 1);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    auto layout = instance->getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::disabled();
    instance->setBusesLayout (layout);
    instance->disableNonMainBuses();

    instance->prepareToPlay (48000.0, 256);
    const int ins = instance->getTotalNumInputChannels();
    const int outs = instance->getTotalNumOutputChannels();
    juce::AudioBuffer<float> buffer (std::max (1, std::max (ins, outs)), 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, 0.3f * (float) std::sin (0.05 * (block * 256 + i)));
        for (int ch = 1; ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, 0, 256);
        instance->processBlock (buffer, midi);
        for (int ch = 0; ch < outs; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
    if (ins == 1 && outs == 2)
        EXPECT_GT (buffer.getMagnitude (0, 0, 256), 0.001f);
    instance->releaseResources();
}

// What an LV2 host reads in the description: audio ports it must connect,
// a maintainer's address as a mailto: URI, no empty-named program preset.
// (tests/lv2 checks the ports against the parameters.)
TEST (Lv2Description, PromisesOnlyWhatTheClientHonours)
{
    const juce::File bundle (BC_LV2_PATH);
    const auto dsp = bundle.getChildFile ("dsp.ttl").loadFileAsString();
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    ASSERT_TRUE (dsp.contains ("lv2:AudioPort"));

    // No audio port carries connectionOptional.
    auto ports = juce::StringArray::fromTokens (dsp.fromFirstOccurrenceOf ("lv2:port [", false, false), "]", "");
    for (const auto& port : ports)
        if (port.contains ("lv2:AudioPort"))
            EXPECT_FALSE (port.contains ("connectionOptional")) << port;

    EXPECT_TRUE (dsp.contains ("foaf:mbox <mailto:support@quorvanex.example>"));
    EXPECT_FALSE (manifest.contains ("brindlecrest:preset1"));
    EXPECT_FALSE (manifest.contains ("rdfs:label \"\""));
}

INSTANTIATE_TEST_SUITE_P (Formats, BuiltPlugin, ::testing::ValuesIn (formats),
                          [] (const auto& info) { return std::string (info.param.name); });

// Through the framework's VST3 hosting, as a host reopening a session: a
// state that carries 8x, given before the plug-in is prepared, makes it
// report the conversions' delay as its latency and play what `brindlecrest
// render --oversample 8` writes once that delay is taken out.
TEST (FrameworkHosting, Vst3AtEightTimesPlaysTheRenderOnceItsLatencyIsTakenOut)
{
    juce::PluginDescription description;
    auto instance = load (formats[0], description);
    ASSERT_NE (instance, nullptr);
    instance->enableAllBuses();

    // The host's state wraps the component's own stream; the attribute goes
    // on the settings element inside it.
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    auto* component = xml->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    juce::MemoryBlock stream;
    ASSERT_TRUE (stream.fromBase64Encoding (component->getAllSubText()));
    std::vector<char> bytes ((const char*) stream.getData(), (const char*) stream.getData() + stream.getSize());
    ASSERT_TRUE (addValveOversampling (bytes, 8));
    component->deleteAllTextElements();
    component->addTextElement (juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding());
    juce::MemoryBlock eight;
    juce::AudioProcessor::copyXmlToBinary (*xml, eight);
    instance->setStateInformation (eight.getData(), (int) eight.getSize());

    instance->prepareToPlay (48000.0, 512);
    // The plug-in tells the host of its latency from the message thread.
    for (int i = 0; i < 100 && instance->getLatencySamples() == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    const int latency = instance->getLatencySamples();
    EXPECT_GT (latency, 0);

    std::vector<float> input (30000), played;
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = 0.4f * std::sin (0.07f * (float) n) * std::exp (-(float) (n % 7000) / 2000.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (size_t at = 0; at < input.size(); at += 512)
    {
        const int n = (int) std::min<size_t> (512, input.size() - at);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        buffer.copyFrom (0, 0, input.data() + at, n);
        instance->processBlock (buffer, midi);
        played.insert (played.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }
    instance->releaseResources();

    const auto rendered = renderWithTool (input, 48000.0, { "--oversample", "8" });
    ASSERT_EQ (rendered.size(), input.size());
    EXPECT_EQ (firstDifferenceAfterLatency (played, rendered, latency), -1);
}

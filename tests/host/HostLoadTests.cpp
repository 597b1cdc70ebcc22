// Loads the built VST3 and LV2 plug-ins through the framework's hosting
// classes and checks what a host sees: identity, parameters, channels, state.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
struct FormatCase
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> make;
    const char* path;
};

std::unique_ptr<juce::AudioPluginInstance> load (const FormatCase& c, juce::PluginDescription& description)
{
    auto format = c.make();

    // Scan the folder the plug-in was built into, as a host scans its plug-in
    // folders; a VST3 is then named by its file, an LV2 by its URI.
    juce::String identifier = c.path;
    const auto folder = juce::File (c.path).getParentDirectory().getFullPathName();
    const auto scanned = format->searchPathsForPlugins (juce::FileSearchPath (folder), true, false);
    if (dynamic_cast<juce::LV2PluginFormat*> (format.get()) != nullptr)
    {
        EXPECT_TRUE (scanned.contains ("https://quorvanex.example/plugins/brindlecrest")) << scanned.joinIntoString (" ");
        identifier = "https://quorvanex.example/plugins/brindlecrest";
    }

    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, identifier);
    if (found.size() != 1)
        return {};
    description = *found[0];

    juce::String error;
    auto instance = format->createInstanceFromDescription (description, 48000.0, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

const FormatCase formats[] = {
    { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, BC_VST3_PATH },
    { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, BC_LV2_PATH },
};
} // namespace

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

    // No program list: a single unnamed program would show as an empty preset.
    EXPECT_EQ (instance->getNumPrograms(), 0);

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

    // A value the host sets before playing reaches the plug-in with the next
    // block and is then part of its saved state.
    auto* cab = cabinetOf (*instance);
    ASSERT_NE (cab, nullptr);
    cab->setValueNotifyingHost (2.0f / 12.0f); // cabinet 3 of 1..13

    // Connect every audio port, as a host does before it starts processing.
    instance->enableAllBuses();
    EXPECT_EQ (instance->getTotalNumInputChannels(), 1);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    instance->prepareToPlay (48000.0, 512);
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
// meters as output parameters, a maintainer's address as a mailto: URI, no
// empty-named preset.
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

    const auto writable = dsp.fromFirstOccurrenceOf ("patch:writable", false, false).upToFirstOccurrenceOf ("patch:readable", false, false);
    const auto readable = dsp.fromFirstOccurrenceOf ("patch:readable", false, false).upToFirstOccurrenceOf (";", false, false);
    for (const char* meter : { "plug:levelIn ", "plug:levelOut " })
    {
        EXPECT_FALSE ((writable + " ").contains (meter)) << meter;
        EXPECT_TRUE ((readable + " ").contains (meter)) << meter;
    }
    EXPECT_TRUE (writable.contains ("plug:cab ,") || writable.contains ("plug:cab ;"));
    EXPECT_TRUE (dsp.contains ("foaf:mbox <mailto:support@quorvanex.example>"));
    EXPECT_FALSE (manifest.contains ("pset:Preset"));
}

// An LV2 host learns the plug-in's values from what the plug-in reports: on
// loading, and after a state is restored (which itself announces nothing).
TEST (Lv2Values, HostSeesRestoredValuesAfterTheNextBlock)
{
    const FormatCase lv2 = formats[1];
    juce::PluginDescription description;
    auto source = load (lv2, description);
    auto target = load (lv2, description);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    auto byName = [] (juce::AudioPluginInstance& plugin, const juce::String& name) -> juce::AudioProcessorParameter* {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    };
    for (const char* name : { "Cabinet", "Reverb", "Main Volume" })
        ASSERT_NE (byName (*source, name), nullptr) << name;

    // Values set in the source instance, saved as a host saves a session.
    byName (*source, "Cabinet")->setValueNotifyingHost (2.0f / 12.0f);
    byName (*source, "Reverb")->setValueNotifyingHost (0.75f);
    byName (*source, "Main Volume")->setValueNotifyingHost (0.25f);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    source->prepareToPlay (48000.0, 128);
    buffer.clear();
    source->processBlock (buffer, midi);
    juce::MemoryBlock state;
    source->getStateInformation (state);

    // A fresh instance shows the defaults once it has run a block.
    target->prepareToPlay (48000.0, 128);
    buffer.clear();
    target->processBlock (buffer, midi);
    EXPECT_NEAR (byName (*target, "Cabinet")->getValue(), 7.0f / 12.0f, 1e-6f);
    EXPECT_NEAR (byName (*target, "Main Volume")->getValue(), 0.5f, 1e-6f);

    // Restored, then one block: the host's controls show the session's values.
    target->setStateInformation (state.getData(), (int) state.getSize());
    buffer.clear();
    target->processBlock (buffer, midi);
    EXPECT_NEAR (byName (*target, "Cabinet")->getValue(), 2.0f / 12.0f, 1e-6f);
    EXPECT_NEAR (byName (*target, "Reverb")->getValue(), 0.75f, 1e-6f);
    EXPECT_NEAR (byName (*target, "Main Volume")->getValue(), 0.25f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (Formats, BuiltPlugin, ::testing::ValuesIn (formats),
                          [] (const auto& info) { return std::string (info.param.name); });

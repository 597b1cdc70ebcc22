// The factory presets loaded the way hosts load them: VST3 preset files
// through the framework's VST3 hosting, the presets of the LV2 bundle through
// its LV2 hosting. Every parameter must arrive with the value the preset
// source gives it (or its default).

#include "HostFixture.h"

namespace
{
/** Plays one block, so that an LV2 host hears the values the plug-in reports. */
void playOneBlock (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}

/** The host's view of our parameter `id`: by order for VST3, by URI for LV2. */
juce::AudioProcessorParameter* hostedParameter (juce::AudioPluginInstance& instance, int index, const juce::String& id,
                                                bool byOrder)
{
    if (byOrder)
        return instance.getParameters()[index];
    for (auto* p : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::AudioPluginInstance::HostedParameter*> (p))
            if (hosted->getParameterID().fromLastOccurrenceOf (":", false, false) == id)
                return p;
    return nullptr;
}

void expectValues (juce::AudioPluginInstance& instance, const bchost::ExpectedPreset& preset, bool byOrder)
{
    const auto params = bchost::declaredParameters();
    ASSERT_EQ (params.size(), preset.normalised.size());

    // A VST3 controller tells the host to re-read its values after the
    // restore call has returned, through the message loop.
    auto allArrived = [&] {
        for (size_t i = 0; i < params.size(); ++i)
            if (auto* p = hostedParameter (instance, (int) i, params[i].id, byOrder);
                p != nullptr && (byOrder || (params[i].id != "levelIn" && params[i].id != "levelOut"))
                && std::abs (p->getValue() - preset.normalised[i]) > 1e-6f)
                return false;
        return true;
    };
    for (int wait = 0; wait < 100 && ! allArrived(); ++wait)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    for (size_t i = 0; i < params.size(); ++i)
    {
        if (! byOrder && (params[i].id == "levelIn" || params[i].id == "levelOut"))
            continue; // LV2 output parameters: the host does not set them
        auto* p = hostedParameter (instance, (int) i, params[i].id, byOrder);
        ASSERT_NE (p, nullptr) << params[i].id;
        EXPECT_NEAR (p->getValue(), preset.normalised[i], 1e-6f) << preset.name << ": " << params[i].id;
    }
}
} // namespace

TEST (FactoryPresets, SourceIsComplete)
{
    const auto presets = bchost::expectedPresets();
    EXPECT_GE (presets.size(), 8u);
    EXPECT_EQ (bchost::declaredParameters().size(), 62u);
}

TEST (FactoryPresets, Vst3PresetFilesLoadEveryValue)
{
    juce::PluginDescription description;
    auto instance = bchost::load (bchost::formats[0], description);
    ASSERT_NE (instance, nullptr);

    struct Loader : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (data); }
        juce::MemoryBlock data;
        bool loaded = false;
    };

    for (const auto& preset : bchost::expectedPresets())
    {
        const auto file = juce::File (BC_PRESETS_DIR).getChildFile ("vst3/" + preset.title + ".vstpreset");
        Loader loader;
        ASSERT_TRUE (file.loadFileAsData (loader.data)) << file.getFullPathName();
        instance->getExtensions (loader);
        ASSERT_TRUE (loader.loaded) << preset.name;
        expectValues (*instance, preset, true);
    }
}

TEST (FactoryPresets, Lv2BundlePresetsLoadEveryValue)
{
    juce::PluginDescription description;
    auto instance = bchost::load (bchost::formats[1], description);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 256);

    const auto presets = bchost::expectedPresets();
    ASSERT_EQ (instance->getNumPrograms(), (int) presets.size());
    juce::StringArray seen;
    for (int program = 0; program < instance->getNumPrograms(); ++program)
    {
        const auto title = instance->getProgramName (program);
        const auto it = std::find_if (presets.begin(), presets.end(), [&] (const auto& p) { return p.title == title; });
        ASSERT_NE (it, presets.end()) << title;
        seen.addIfNotAlreadyThere (title);
        instance->setCurrentProgram (program);
        playOneBlock (*instance);
        expectValues (*instance, *it, false);
    }
    EXPECT_EQ (seen.size(), (int) presets.size());
    instance->releaseResources();
}

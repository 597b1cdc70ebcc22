// Presets, saved states and --set settings, applied to the processor.

#include "RenderSettings.h"

#include "FactoryPresets.h"
#include "InputFile.h"
#include "ParameterSettings.h"
#include "RenderOptions.h"

#include "plugin/PluginProcessor.h"
#include "plugin/SavedState.h"

#include <cstring>

namespace cli::render
{
void applySetting (BrindlecrestAudioProcessor& processor, const juce::String& setting)
{
    if (const auto error = presets::applyParameterSetting (processor, setting); error.isNotEmpty())
        throw RenderError { error };
}

void applyPreset (BrindlecrestAudioProcessor& processor, const juce::String& name)
{
    if (const auto error = presets::presetSourceError(); error.isNotEmpty())
        throw RenderError { error };
    const auto* preset = presets::findFactoryPreset (name);
    if (preset == nullptr)
        throw RenderError { presets::unknownPresetMessage (name) };
    if (const auto error = presets::applyFactoryPreset (processor, *preset); error.isNotEmpty())
        throw RenderError { error };
}

void applyStateFile (BrindlecrestAudioProcessor& processor, const juce::String& argument)
{
    // A saved state is a few kilobytes; anything far larger is not one, and
    // is never read into memory.
    constexpr juce::int64 maxStateBytes = 16 << 20;
    const auto name = fileFromArgument (argument).getFileName();
    auto opened = cli::openRegularFile (fileFromArgument (argument), argument);
    if (opened.stream == nullptr)
        throw RenderError { "cannot read the state file: " + opened.error };
    const auto size = opened.stream->getTotalLength();
    if (size > maxStateBytes)
        throw RenderError { "state file '" + name + "' is far too large for a saved state" };
    juce::MemoryBlock data;
    if (size < 0 || opened.stream->readIntoMemoryBlock (data, size) != (size_t) size)
        throw RenderError { "cannot read state file '" + argument + "'" };

    std::unique_ptr<juce::XmlElement> xml;
    juce::String why;
    if (data.getSize() < 4 || std::memcmp (data.getData(), "VC2!", 4) != 0)
    {
        // Bare XML, read by the same reader the processor uses.
        xml = SavedState::parseElement (static_cast<const char*> (data.getData()), data.getSize(), &why);
        if (xml == nullptr)
            throw RenderError { "state file '" + name + "' is neither a state block nor a state's XML (" + why + ")" };
    }
    else
    {
        xml = BrindlecrestAudioProcessor::parseStateBlock (data.getData(), (int) data.getSize(), &why);
        if (xml == nullptr)
            throw RenderError { "state file '" + name + "' is a damaged state block (" + why + ")" };
    }
    if (! processor.restoreState (*xml))
        throw RenderError { "state file '" + name + "' holds no Brindlecrest settings" };
}
} // namespace cli::render

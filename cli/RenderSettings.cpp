// Presets, saved states and --set settings, applied to the processor.

#include "RenderSettings.h"

#include "FactoryPresets.h"
#include "InputFile.h"
#include "ParameterSettings.h"
#include "RenderOptions.h"
#include "UserSounds.h"

#include "plugin/PluginProcessor.h"

namespace cli::render
{
// Used for the common --set settings and for a job's sweep settings, in order, so a later setting
// of the same parameter overrides an earlier one.
void applySetting (BrindlecrestAudioProcessor& processor, const juce::String& setting)
{
    if (const auto error = presets::applyParameterSetting (processor, setting); error.isNotEmpty())
        throw RenderError { error };
}

void applyPreset (BrindlecrestAudioProcessor& processor, const juce::String& name)
{
    // Checked before the name is looked up, so its error is the one reported whenever it is set.
    if (const auto error = presets::presetSourceError(); error.isNotEmpty())
        throw RenderError { error };
    if (const auto error = presets::applyNamedSound (processor, name); error.isNotEmpty())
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
    // The length is compared before any read, so an oversized file is refused without being
    // loaded.
    if (size > maxStateBytes)
        throw RenderError { "state file '" + name + "' is far too large for a saved state" };
    juce::MemoryBlock data;
    // A negative length and a short read are both refused, so only a complete file reaches
    // applyStateData.
    if (size < 0 || opened.stream->readIntoMemoryBlock (data, size) != (size_t) size)
        throw RenderError { "cannot read state file '" + argument + "'" };

    if (const auto error = presets::applyStateData (processor, data, name); error.isNotEmpty())
        throw RenderError { error };
}
} // namespace cli::render

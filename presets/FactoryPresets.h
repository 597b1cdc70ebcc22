#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class BrindlecrestAudioProcessor;

// The factory sounds: read from presets/factory.json (compiled in), applied to
// a processor (the command-line tool, the Standalone app's menu) and written
// out in every format a host or the tool itself loads.

namespace presets
{
/** One factory sound: a one-word name, a title for preset browsers, a short
    description, and the parameter settings that differ from the defaults, in
    the parameters' own units ("ID=VALUE", as --set takes them). */
struct FactoryPreset
{
    juce::String name, title, description;
    juce::StringArray settings;
};

/** Every factory preset, in the order of the source file. The source is
    checked when the tool is built and again here; a broken source leaves the
    list empty and presetSourceError() says why. */
const std::vector<FactoryPreset>& factoryPresets();

/** Why the compiled-in source could not be read, or an empty string. */
juce::String presetSourceError();

/** The preset with this name, or with this title as hosts show it ("Classic
    Crunch"), in any case; null when none. */
const FactoryPreset* findFactoryPreset (const juce::String& name);

/** "no factory preset named 'x'", with the nearest names when some are near. */
juce::String unknownPresetMessage (const juce::String& name);

/** Sets every parameter to its default, then applies the preset's settings.
    Returns a one-line error, or an empty string. */
juce::String applyFactoryPreset (BrindlecrestAudioProcessor& processor, const FactoryPreset& preset);

/** The factory preset called NAME or, when there is none, the user's sound
    of that name (see UserSounds.h). Returns a one-line error, or an empty
    string. */
juce::String applyNamedSound (BrindlecrestAudioProcessor& processor, const juce::String& name);

/** A factory preset or user sound named `preset` (none when empty), then every "ID=VALUE"
    of `settings` in order: how the tool's commands set a processor up.
    Returns the first one-line error, or an empty string. */
juce::String applyPresetAndSettings (BrindlecrestAudioProcessor& processor, const juce::String& preset,
                                     const juce::StringArray& settings);

/** The preset as the processor saves it (the host's state block). */
juce::MemoryBlock factoryPresetState (const FactoryPreset& preset);

/** A VST3 preset file (.vstpreset) holding the state block. */
juce::MemoryBlock makeVst3Preset (const juce::MemoryBlock& state);

/** A version-2 program file (.fxp) holding the state block as a chunk. */
juce::MemoryBlock makeFxp (const juce::MemoryBlock& state, const juce::String& programName);

/** The URI an LV2 host knows the preset by. */
juce::String lv2PresetUri (const FactoryPreset& preset);

/** The LV2 description of one preset (a .ttl file): the value of every
    input port, and the state block. */
juce::String makeLv2PresetTtl (const FactoryPreset& preset);

/** A file to be written: its path inside a folder, and its bytes. */
struct OutputFile
{
    juce::String path;
    juce::MemoryBlock data;
};

/** What adding the presets to an LV2 bundle writes, given the text of the
    bundle's manifest.ttl: every preset's presets/NAME.ttl, then the manifest
    with the presets listed at its end (replacing any earlier list). */
std::vector<OutputFile> lv2PresetFiles (const juce::String& manifest);

/** vst3/TITLE.vstpreset, vst2/TITLE.fxp and state/NAME.state for every preset. */
std::vector<OutputFile> factoryPresetFiles();
} // namespace presets

#pragma once

#include <juce_core/juce_core.h>

class BrindlecrestAudioProcessor;

/** The settings a render starts from, applied to a processor: a factory
    preset, a saved state file, and --set ID=VALUE. Each throws RenderError
    with a one-line reason. */
namespace cli::render
{
/** Sets one parameter from "ID=VALUE", in the parameter's own units. */
void applySetting (BrindlecrestAudioProcessor& processor, const juce::String& setting);

/** Starts from a factory preset. */
void applyPreset (BrindlecrestAudioProcessor& processor, const juce::String& name);

/** Loads a saved state: the binary block a host stores, or its XML text.
    The file is read once and parsed once. */
void applyStateFile (BrindlecrestAudioProcessor& processor, const juce::String& argument);
} // namespace cli::render

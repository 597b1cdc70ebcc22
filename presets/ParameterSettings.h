#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class BrindlecrestAudioProcessor;

namespace presets
{
/** Reads a plain decimal number (sign, digits, point, exponent; spaces
    around it); false for anything else: trailing text, nothing at all,
    hexadecimal, infinities, a value beyond a double's range. */
bool parseNumber (const juce::String& text, double& value);

/** Reads a whole decimal number from minimum to maximum; false for anything
    else, a value that would not fit included (nothing wraps around). */
bool parseWholeNumber (const juce::String& text, long long minimum, long long maximum, long long& value);

/** Sets one parameter from "ID=VALUE", VALUE in the parameter's own units
    (on/off, true/false or 1/0 for switches), telling the processor as a host
    would. Returns a one-line error message, or an empty string. */
juce::String applyParameterSetting (BrindlecrestAudioProcessor& processor, const juce::String& setting);

/** A processor set up as an offline host sets it up: mono in, one or two
    output channels, non-real-time (reverb changes are built at once, so
    renders repeat exactly). */
std::unique_ptr<BrindlecrestAudioProcessor> makeOfflineProcessor (int outputChannels);
} // namespace presets

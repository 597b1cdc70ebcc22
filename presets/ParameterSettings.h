#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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

/** Reads a valve oversampling factor as every command takes it: a number
    (as parseNumber reads it) that is one of the processor's factors, 1, 2,
    4, 8 or 16; false for anything else. */
bool parseOversamplingFactor (const juce::String& text, int& factor);

/** A value as the tool prints it: at most three decimals, no trailing
    zeros (0.001, 0.5, 100). */
juce::String shortNumber (double v);

/** What a setting of this parameter may be, in words: its range, its unit's
    range, its value names. */
juce::String describeAccepted (const juce::RangedAudioParameter& param);

/** Reads a value for this parameter as a user writes it: a number in the
    parameter's own range (the listed limits included), the same with the
    parameter's unit ("900ms"), a percentage of the range, or a value's name
    ("clean", "UK 25W 4x12", on/off, yes/no). Returns a one-line error saying
    what is accepted, or an empty string with `value` set. */
juce::String readSettingValue (const juce::RangedAudioParameter& param, const juce::String& text, double& value);

/** Sets one parameter from "ID=VALUE" (VALUE as readSettingValue reads it),
    telling the processor as a host would. Meters are refused; an unknown ID
    gets the nearest IDs. Returns a one-line error message, or an empty
    string. */
juce::String applyParameterSetting (BrindlecrestAudioProcessor& processor, const juce::String& setting);

/** A processor set up as an offline host sets it up: mono in, one or two
    output channels, non-real-time (reverb changes are built at once, so
    renders repeat exactly). */
std::unique_ptr<BrindlecrestAudioProcessor> makeOfflineProcessor (int outputChannels);
} // namespace presets

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What the parameters mean in a guitarist's terms, for the tool and the
    preset source: the names of switch and choice values (the drive and clean
    channels, the loudspeakers as the window lists them, the reverb types),
    the unit a value stands for where the chain defines one (the delay's time
    in milliseconds, the modulation rates in hertz), the equaliser bands'
    centre frequencies, and which parameters are meters the plug-in writes.
    The parameters themselves (IDs, ranges, saved values) do not change. */
namespace presets
{
/** One named value of a switch or a choice. */
struct NamedValue
{
    double value;
    juce::String name;        ///< As shown, e.g. "clean" or "UK 25W 4x12".
    juce::StringArray aliases; ///< Other spellings accepted, lower case.
};

struct ParameterMeaning
{
    juce::String what;          ///< A few words, e.g. "EQ band at 240 Hz"; may be empty.
    juce::String unit;          ///< e.g. "ms"; empty when the value has none.
    double unitPerValue = 0.0;  ///< The value in `unit` is value * unitPerValue.
    std::vector<NamedValue> names;
    bool readOnly = false;      ///< A meter: the plug-in writes it.
};

/** The meaning of the parameter with this ID (an empty meaning for an
    unknown ID). */
const ParameterMeaning& meaningOf (const juce::String& id);

/** The loudspeakers by `cab` value: 1 "none", then 2 to 13 by the names the
    window lists, with the cabinet's size. */
juce::String loudspeakerName (int cab);

/** The candidates nearest to `given` (same letters in another case, a small
    typing distance, or containing it), best first, at most three. */
juce::StringArray nearestMatches (const juce::String& given, const juce::StringArray& candidates);

/** " (did you mean 'a' or 'b'?)", or an empty string when nothing is near. */
juce::String didYouMean (const juce::String& given, const juce::StringArray& candidates);

/** The same for a list of suggestions already found. */
juce::String didYouMean (const juce::StringArray& suggestions);
} // namespace presets

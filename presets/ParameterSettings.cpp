/*
 * Turns the tool's text into parameter values. Strict readers handle decimal and whole numbers.
 * readSettingValue then tries, in order, the meter flag, the value names, the switch words, a unit
 * suffix and a percentage, using the meanings from ParameterMeanings. applyParameterSetting splits
 * "ID=VALUE", finds the parameter among the processor's ranged parameters and sets it through the
 * host path. Every error comes back as a one-line string, and an empty string means success.
 */
#include "ParameterSettings.h"

#include "ParameterMeanings.h"

#include "plugin/PluginProcessor.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

bool presets::parseOversamplingFactor (const juce::String& text, int& factor)
{
    double number = 0.0;
    // Wholeness and the 1 to 16 bounds are checked on the double first, so the int cast never sees
    // a fraction or an out-of-range value. "4.0" then passes as 4 if the processor accepts 4.
    if (! parseNumber (text, number) || number != std::floor (number) || number < 1.0 || number > 16.0
        || ! BrindlecrestAudioProcessor::isValveOversamplingFactor ((int) number))
        return false;
    factor = (int) number;
    return true;
}

namespace
{
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
} // namespace

bool presets::parseNumber (const juce::String& text, double& value)
{
    // Plain decimal only: a sign, digits with an optional point, an optional
    // exponent. No hexadecimal, no "inf" or "nan", nothing after the number.
    const auto s = text.trim().toStdString();
    // `digits` counts the digits before and after the point together, so "5.", ".5" and "5" pass
    // while ".", "+" and an empty text fail.
    size_t i = 0, digits = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    for (; i < s.size() && isDigit (s[i]); ++i)
        ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && isDigit (s[i]); ++i)
            ++digits;
    if (digits == 0)
        return false;
    // An exponent needs at least one digit: "1E-3" passes, while "1e" and "1e+" fail.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        for (; i < s.size() && isDigit (s[i]); ++i)
            ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    if (i != s.size())
        return false;

    // from_chars takes no '+'; a value beyond a double's range is refused.
    const char* begin = s.c_str() + (s[0] == '+' ? 1 : 0);
    const char* end = s.c_str() + s.size();
    double parsed = 0.0;
    const auto result = std::from_chars (begin, end, parsed);
    if (result.ec != std::errc() || result.ptr != end || ! std::isfinite (parsed))
        return false;
    value = parsed;
    return true;
}

bool presets::parseWholeNumber (const juce::String& text, long long minimum, long long maximum, long long& value)
{
    const auto s = text.trim().toStdString();
    // Only a leading '+' is skipped. An empty text, or one starting with anything but a digit or
    // '-', fails before from_chars. A number too large for long long gets result_out_of_range
    // instead of wrapping.
    const char* begin = s.c_str() + (! s.empty() && s[0] == '+' ? 1 : 0);
    const char* end = s.c_str() + s.size();
    if (begin == end || (! isDigit (*begin) && *begin != '-'))
        return false;
    long long parsed = 0;
    const auto result = std::from_chars (begin, end, parsed, 10);
    if (result.ec != std::errc() || result.ptr != end || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

namespace
{
juce::String namesOf (const presets::ParameterMeaning& meaning)
{
    juce::StringArray names;
    for (const auto& n : meaning.names)
        names.add (n.name);
    return names.joinIntoString (", ");
}
} // namespace

// Three decimals are printed, then the trailing zeros and a bare point are removed: 0.500 becomes
// 0.5, 2.000 becomes 2, and 0.0004 becomes 0.
juce::String presets::shortNumber (double v)
{
    // Short, exact-looking numbers: 0.001, 0.5, 100.
    return juce::String (v, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

// Switches list only their names. Other parameters give their range, then the unit's range when
// the meaning has one, then their names. A range of 0 to 1 at 2000 ms per value reads "a number
// from 0 to 1, or 0 to 2000 ms".
juce::String presets::describeAccepted (const juce::RangedAudioParameter& param)
{
    const auto& meaning = meaningOf (param.paramID);
    const auto& range = param.getNormalisableRange();
    if (dynamic_cast<const juce::AudioParameterBool*> (&param) != nullptr)
        return namesOf (meaning).isNotEmpty() ? namesOf (meaning) : juce::String ("off, on");
    juce::String text = (dynamic_cast<const juce::AudioParameterInt*> (&param) != nullptr ? "a whole number from " : "a number from ")
                        + shortNumber (range.start) + " to " + shortNumber (range.end);
    if (meaning.unit.isNotEmpty())
        text << ", or " << shortNumber (range.start * meaning.unitPerValue) << " to " << shortNumber (range.end * meaning.unitPerValue)
             << " " << meaning.unit;
    if (! meaning.names.empty())
        text << ", or one of: " << namesOf (meaning);
    return text;
}

juce::String presets::readSettingValue (const juce::RangedAudioParameter& param, const juce::String& given, double& value)
{
    const auto& id = param.paramID;
    const auto& meaning = meaningOf (id);
    const auto text = given.trim().unquoted().trim();
    const auto lower = text.toLowerCase();
    const auto& range = param.getNormalisableRange();
    const bool isSwitch = dynamic_cast<const juce::AudioParameterBool*> (&param) != nullptr;
    const bool whole = dynamic_cast<const juce::AudioParameterInt*> (&param) != nullptr;
    // The example in errors is the last value name, quoted when it has a space, as in cab="UK FANE
    // 4x12". Without names, it is the default value in the parameter's own units.
    const auto exampleValue = meaning.names.empty() ? shortNumber (param.convertFrom0to1 (param.getDefaultValue())) : meaning.names.back().name;
    const auto example = id + "=" + (exampleValue.containsChar (' ') ? exampleValue.quoted() : exampleValue);
    const auto refuse = [&] (const juce::String& why) {
        return "value '" + given + "' for '" + id + "' " + why + ": give " + describeAccepted (param) + " (e.g. " + example + ")";
    };

    if (meaning.readOnly)
        return "'" + id + "' is a meter the plug-in writes (" + meaning.what + "); it cannot be set";

    // Names and aliases come before numbers, so for chanelDrive "1" means clean through its alias.
    // Names match in any case, but aliases are matched against lower case, so they must be stored
    // in lower case.
    for (const auto& n : meaning.names)
        if (lower == n.name.toLowerCase() || n.aliases.contains (lower))
        {
            value = n.value;
            return {};
        }
    // A switch without names of its own takes only these words; it is never read as a number or a
    // percentage.
    if (isSwitch)
    {
        if (lower == "on" || lower == "true" || lower == "yes" || lower == "1")
            value = 1.0;
        else if (lower == "off" || lower == "false" || lower == "no" || lower == "0")
            value = 0.0;
        else
            return refuse ("is not a setting of this switch");
        return {};
    }

    // A number: plain, with the parameter's unit, or a percentage of the range.
    auto numberText = text;
    double scale = 1.0, offset = 0.0;
    // The unit suffix is tried before '%': for the delay time, "900ms" leaves "900" and a scale of
    // 1/2000, giving 0.45.
    if (meaning.unit.isNotEmpty() && lower.endsWith (meaning.unit.toLowerCase()))
    {
        numberText = text.dropLastCharacters (meaning.unit.length());
        scale = 1.0 / meaning.unitPerValue;
    }
    else if (lower.endsWith ("%") && ! whole)
    {
        numberText = text.dropLastCharacters (1);
        // A percentage is of the span from start to end: with a range of -10 to 10, "25%" gives
        // -10 + 25 * 0.2 = -5. Whole-number parameters take no percentage.
        scale = (range.end - range.start) / 100.0;
        offset = range.start;
    }
    double read = 0.0;
    if (! parseNumber (numberText, read))
    {
        // A text that is no number may be a misspelt name, so the nearest value name is offered
        // when one is close.
        const auto near = nearestMatches (text, [&meaning] {
            juce::StringArray names;
            for (const auto& n : meaning.names)
                names.add (n.name);
            return names;
        }());
        return refuse (near.isEmpty() ? juce::String ("is not a number or a name it knows")
                                      : "is not a name it knows (did you mean '" + near[0] + "'?)");
    }
    value = offset + read * scale;
    // The whole-number test runs on the converted value, so for an integer parameter "3.0" passes
    // and "3.5" fails.
    if (whole && value != std::floor (value))
        return refuse ("is not a whole number");
    // Compared as the parameter stores them: the listed limits are floats,
    // so a limit typed as printed must be accepted.
    if ((float) value < range.start || (float) value > range.end)
        return refuse ("is out of range");
    // Clamping after the float comparison pulls a typed limit that lies just outside the double
    // range back within it.
    value = juce::jlimit ((double) range.start, (double) range.end, value);
    return {};
}

juce::String presets::applyParameterSetting (BrindlecrestAudioProcessor& processor, const juce::String& setting)
{
    // indexOfChar gives -1 when there is no '=' and 0 when the ID is empty; both are refused.
    const int eq = setting.indexOfChar ('=');
    if (eq <= 0)
        return "--set " + setting + " is not of the form ID=VALUE";
    const auto id = setting.substring (0, eq).trim();
    const auto text = setting.substring (eq + 1).trim();

    juce::RangedAudioParameter* param = nullptr;
    juce::StringArray ids;
    // Every ranged ID is collected, not only the match, so an unknown ID can be answered with the
    // nearest ones.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            ids.add (ranged->paramID);
            if (ranged->paramID == id)
                param = ranged;
        }
    if (param == nullptr)
        return "unknown parameter '" + id + "'" + didYouMean (id, ids) + " (see 'brindlecrest params')";

    double value = 0.0;
    if (const auto error = readSettingValue (*param, text, value); error.isNotEmpty())
        return error;
    // The value, in the parameter's own units, is normalised through the parameter's range and set
    // as a host would set it, so the parameter's listeners are notified.
    param->setValueNotifyingHost (param->convertTo0to1 ((float) value));
    return {};
}

std::unique_ptr<BrindlecrestAudioProcessor> presets::makeOfflineProcessor (int outputChannels)
{
    auto processor = std::make_unique<BrindlecrestAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    // Any count other than 2 gives mono output; the input is always one mono bus.
    layout.outputBuses.add (outputChannels == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono());
    processor->setBusesLayout (layout);
    processor->setNonRealtime (true);
    return processor;
}

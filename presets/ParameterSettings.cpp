#include "ParameterSettings.h"

#include "plugin/PluginProcessor.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace
{
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
} // namespace

bool presets::parseNumber (const juce::String& text, double& value)
{
    // Plain decimal only: a sign, digits with an optional point, an optional
    // exponent. No hexadecimal, no "inf" or "nan", nothing after the number.
    const auto s = text.trim().toStdString();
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

juce::String presets::applyParameterSetting (BrindlecrestAudioProcessor& processor, const juce::String& setting)
{
    const int eq = setting.indexOfChar ('=');
    if (eq <= 0)
        return "--set " + setting + " is not of the form ID=VALUE";
    const auto id = setting.substring (0, eq).trim();
    const auto text = setting.substring (eq + 1).trim();

    juce::RangedAudioParameter* param = nullptr;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->paramID == id)
            param = ranged;
    if (param == nullptr)
        return "unknown parameter '" + id + "' (see 'brindlecrest params')";

    double value = 0.0;
    if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
    {
        const auto t = text.toLowerCase();
        if (t == "on" || t == "true" || t == "1")
            value = 1.0;
        else if (t == "off" || t == "false" || t == "0")
            value = 0.0;
        else
            return "value '" + text + "' for '" + id + "' must be on or off";
    }
    else
    {
        const auto& range = param->getNormalisableRange();
        const bool whole = dynamic_cast<juce::AudioParameterInt*> (param) != nullptr;
        if (! parseNumber (text, value) || (whole && value != std::floor (value)))
            return "value '" + text + "' for '" + id + "' is not " + (whole ? "a whole number" : "a number");
        if (value < range.start || value > range.end)
            return "value " + text + " for '" + id + "' is out of range " + juce::String (range.start) + " to "
                   + juce::String (range.end);
    }

    param->setValueNotifyingHost (param->convertTo0to1 ((float) value));
    return {};
}

std::unique_ptr<BrindlecrestAudioProcessor> presets::makeOfflineProcessor (int outputChannels)
{
    auto processor = std::make_unique<BrindlecrestAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (outputChannels == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono());
    processor->setBusesLayout (layout);
    processor->setNonRealtime (true);
    return processor;
}

#pragma once

// Loading the built plug-ins through the framework's hosting classes, as a
// host scans and opens them; shared by the host test files.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <functional>
#include <memory>

namespace bchost
{
struct FormatCase
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> make;
    const char* path;
};

inline std::unique_ptr<juce::AudioPluginInstance> load (const FormatCase& c, juce::PluginDescription& description)
{
    auto format = c.make();

    // Scan the folder the plug-in was built into, as a host scans its plug-in
    // folders; a VST3 is then named by its file, an LV2 by its URI.
    juce::String identifier = c.path;
    const auto folder = juce::File (c.path).getParentDirectory().getFullPathName();
    const auto scanned = format->searchPathsForPlugins (juce::FileSearchPath (folder), true, false);
    if (dynamic_cast<juce::LV2PluginFormat*> (format.get()) != nullptr)
    {
        EXPECT_TRUE (scanned.contains ("https://quorvanex.example/plugins/brindlecrest")) << scanned.joinIntoString (" ");
        identifier = "https://quorvanex.example/plugins/brindlecrest";
    }

    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, identifier);
    if (found.size() != 1)
        return {};
    description = *found[0];

    juce::String error;
    auto instance = format->createInstanceFromDescription (description, 48000.0, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

inline const FormatCase formats[] = {
    { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, BC_VST3_PATH },
    { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, BC_LV2_PATH },
};
} // namespace bchost

namespace bchost
{
/** One parameter as the LV2 description declares it, in the plug-in's order. */
struct DeclaredParameter
{
    juce::String id;
    double minimum = 0, maximum = 1, defaultValue = 0;
};

/** The 62 parameters from the built LV2 bundle's dsp.ttl (one control port
    each, the meters as outputs), in order. */
inline std::vector<DeclaredParameter> declaredParameters()
{
    std::vector<DeclaredParameter> result;
    const auto ttl = juce::File (BC_LV2_PATH).getChildFile ("dsp.ttl").loadFileAsString();
    const auto ports = juce::StringArray::fromTokens (ttl.fromFirstOccurrenceOf ("lv2:port [", false, false), "]", "");
    for (const auto& port : ports)
    {
        if (! port.contains ("lv2:ControlPort") || port.contains ("lv2:designation"))
            continue; // audio, events, and the latency, free-wheeling and enable ports
        DeclaredParameter p;
        for (const auto& line : juce::StringArray::fromLines (port))
        {
            const auto words = juce::StringArray::fromTokens (line.trim(), " \t", "\"");
            if (words.size() < 2)
                continue;
            if (words[0] == "lv2:symbol")
                p.id = words[1].unquoted();
            else if (words[0] == "lv2:default")
                p.defaultValue = words[1].getDoubleValue();
            else if (words[0] == "lv2:minimum")
                p.minimum = words[1].getDoubleValue();
            else if (words[0] == "lv2:maximum")
                p.maximum = words[1].getDoubleValue();
        }
        result.push_back (p);
    }
    return result;
}

/** A factory preset as its source file states it, and the normalised value
    every parameter must have once it is loaded. */
struct ExpectedPreset
{
    juce::String name, title;
    std::vector<float> normalised; ///< In parameter order.
};

/** Every preset of presets/factory.json: defaults, with the settings the
    preset lists ("on" and "off" for switches, numbers in the parameter's own
    units). */
inline std::vector<ExpectedPreset> expectedPresets()
{
    const auto params = declaredParameters();
    std::vector<ExpectedPreset> result;
    const auto root = juce::JSON::parse (juce::File (BC_PRESETS_JSON).loadFileAsString());
    if (auto* list = root["presets"].getArray())
        for (const auto& entry : *list)
        {
            ExpectedPreset e { entry["name"].toString(), entry["title"].toString(), {} };
            for (const auto& p : params)
            {
                double value = p.defaultValue;
                const auto setting = entry["settings"][juce::Identifier (p.id)];
                if (setting.isString())
                    value = setting.toString() == "on" ? 1.0 : 0.0;
                else if (! setting.isVoid())
                    value = (double) setting;
                e.normalised.push_back ((float) ((value - p.minimum) / (p.maximum - p.minimum)));
            }
            result.push_back (e);
        }
    return result;
}
} // namespace bchost

namespace bchost
{
/** The state bytes with valveOversampling="factor" added to the settings
    element of the state block inside them (whatever surrounds it); the
    block's length field grows with it. False when there is no block. */
inline bool addValveOversampling (std::vector<char>& bytes, int factor)
{
    const std::string magic = "VC2!", tag = "<BRINDLECRESTSETTINGS",
                      attribute = " valveOversampling=\"" + std::to_string (factor) + "\"";
    const auto envelope = std::search (bytes.begin(), bytes.end(), magic.begin(), magic.end());
    if (envelope == bytes.end() || bytes.end() - envelope < 8)
        return false;
    const auto element = std::search (envelope, bytes.end(), tag.begin(), tag.end());
    if (element == bytes.end())
        return false;
    const auto offset = element - bytes.begin() + (long) tag.size();
    uint32_t length = 0;
    std::memcpy (&length, &*(envelope + 4), 4);
    length += (uint32_t) attribute.size();
    std::memcpy (&*(envelope + 4), &length, 4);
    bytes.insert (bytes.begin() + offset, attribute.begin(), attribute.end());
    return true;
}
} // namespace bchost

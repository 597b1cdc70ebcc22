#include "FactoryPresets.h"
#include "ParameterMeanings.h"

#include "ParameterSettings.h"
#include "UserSounds.h"
#include "plugin/PluginProcessor.h"

#include <charconv>
#include <iomanip>
#include <memory>
#include <sstream>

// The text of presets/factory.json, compiled in by the build.
extern const char* const bcFactoryPresetsJson;

namespace
{
juce::String sourceError;

/** A setting's value as --set reads it: numbers with every digit JSON gave,
    switches as their words. */
juce::String settingText (const juce::var& value)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return (bool) value ? "on" : "off";
    std::ostringstream out;
    out << std::setprecision (17) << (double) value;
    return out.str();
}

bool isOneWord (const juce::String& name)
{
    return name.isNotEmpty() && name.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-") && ! name.startsWithChar ('-');
}

std::vector<presets::FactoryPreset> parseSource()
{
    std::vector<presets::FactoryPreset> presets;
    juce::var root;
    const auto result = juce::JSON::parse (juce::String::fromUTF8 (bcFactoryPresetsJson), root);
    if (result.failed())
    {
        sourceError = "presets/factory.json: " + result.getErrorMessage();
        return {};
    }
    const auto* list = root["presets"].getArray();
    if (list == nullptr)
    {
        sourceError = "presets/factory.json: no \"presets\" list";
        return {};
    }

    auto probe = std::make_unique<BrindlecrestAudioProcessor>();
    for (const auto& entry : *list)
    {
        presets::FactoryPreset p;
        p.name = entry["name"].toString();
        p.title = entry["title"].toString();
        p.description = entry["description"].toString();
        if (! isOneWord (p.name) || p.title.isEmpty() || p.description.isEmpty())
        {
            sourceError = "presets/factory.json: preset '" + p.name
                        + "' needs a one-word lower-case name, a title and a description";
            return {};
        }
        for (const auto& other : presets)
            if (other.name == p.name)
            {
                sourceError = "presets/factory.json: preset name '" + p.name + "' appears twice";
                return {};
            }
        if (auto* settings = entry["settings"].getDynamicObject())
            for (const auto& property : settings->getProperties())
                p.settings.add (property.name.toString() + "=" + settingText (property.value));

        // Every setting must be one the tool accepts.
        if (const auto error = presets::applyFactoryPreset (*probe, p); error.isNotEmpty())
        {
            sourceError = "presets/factory.json: preset '" + p.name + "': " + error;
            return {};
        }
        presets.push_back (std::move (p));
    }
    return presets;
}

void writeBigEndian32 (juce::MemoryOutputStream& out, uint32_t v)
{
    out.writeIntBigEndian (static_cast<int> (v));
}

/** The VST3 class ID of the processor component, as the plug-in's factory
    declares it (four 32-bit words: two fixed ones, the maker's code and the
    plug-in's code), written the way preset files spell it: 32 hex digits,
    the bytes in order. */
juce::String vst3ComponentClassId()
{
    const uint32_t words[] = { 0xABCDEF01u, 0x9182FAEBu, (uint32_t) JucePlugin_ManufacturerCode,
                               (uint32_t) JucePlugin_PluginCode };
    juce::String id;
    for (auto w : words)
        id << juce::String::toHexString ((juce::int64) w).paddedLeft ('0', 8).toUpperCase();
    return id;
}

/** The shortest decimal text that reads back as v, always with a decimal
    point or an exponent, so that an LV2 host reads a floating-point value
    (a bare "12" is an integer, which not every host converts). */
juce::String floatText (float v)
{
    char text[32] {};
    const auto result = std::to_chars (std::begin (text), std::end (text) - 1, v);
    *result.ptr = 0;
    const juce::String s (text);
    return s.containsAnyOf (".e") ? s : s + ".0";
}

juce::String turtleString (const juce::String& s)
{
    return "\"" + s.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

presets::OutputFile textFile (const juce::String& path, const juce::String& text)
{
    return { path, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()) };
}
} // namespace

const std::vector<presets::FactoryPreset>& presets::factoryPresets()
{
    static const std::vector<FactoryPreset> presets = parseSource();
    return presets;
}

juce::String presets::presetSourceError()
{
    factoryPresets();
    return sourceError;
}

const presets::FactoryPreset* presets::findFactoryPreset (const juce::String& name)
{
    for (const auto& p : factoryPresets())
        if (p.name == name)
            return &p;
    for (const auto& p : factoryPresets())
        if (p.name.equalsIgnoreCase (name.trim()) || p.title.equalsIgnoreCase (name.trim()))
            return &p;
    return nullptr;
}

juce::String presets::unknownPresetMessage (const juce::String& name)
{
    juce::StringArray names;
    for (const auto& p : factoryPresets())
        names.add (p.name);
    auto near = nearestMatches (name, names);
    // A word of a title ("Crunch") finds the preset it belongs to.
    for (const auto& p : factoryPresets())
        if (near.size() < 3 && ! near.contains (p.name) && name.trim().length() >= 3
            && (p.title.containsIgnoreCase (name.trim()) || p.name.containsIgnoreCase (name.trim())))
            near.add (p.name);
    return "no factory preset named '" + name + "'" + didYouMean (near) + "; 'brindlecrest presets' lists them";
}

juce::String presets::applyFactoryPreset (BrindlecrestAudioProcessor& processor, const FactoryPreset& preset)
{
    for (auto* param : processor.getParameters())
        param->setValueNotifyingHost (param->getDefaultValue());
    for (const auto& setting : preset.settings)
        if (const auto error = applyParameterSetting (processor, setting); error.isNotEmpty())
            return error;
    return {};
}

juce::String presets::applyPresetAndSettings (BrindlecrestAudioProcessor& processor, const juce::String& preset,
                                              const juce::StringArray& settings)
{
    if (preset.isNotEmpty())
    {
        if (const auto error = applyNamedSound (processor, preset); error.isNotEmpty())
            return error;
    }
    for (const auto& s : settings)
        if (const auto error = applyParameterSetting (processor, s); error.isNotEmpty())
            return error;
    return {};
}

juce::String presets::applyNamedSound (BrindlecrestAudioProcessor& processor, const juce::String& name)
{
    if (const auto* factory = findFactoryPreset (name))
        return applyFactoryPreset (processor, *factory);
    // The user's own sounds come after the factory names.
    if (const auto file = findUserSound (name); file.existsAsFile())
        return applyUserSound (processor, file);
    return unknownPresetMessage (name);
}

juce::MemoryBlock presets::factoryPresetState (const FactoryPreset& preset)
{
    auto processor = std::make_unique<BrindlecrestAudioProcessor>();
    applyFactoryPreset (*processor, preset);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    return state;
}

juce::MemoryBlock presets::makeVst3Preset (const juce::MemoryBlock& state)
{
    // Header: "VST3", format version 1, the class ID in 32 ASCII characters,
    // the offset of the chunk list; then the component's state as the one
    // chunk; then the list: "List", a count, and per chunk its ID, offset
    // and size. All integers little-endian.
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (vst3ComponentClassId().toRawUTF8(), 32);
    out.writeInt64 (headerSize + (juce::int64) state.getSize());
    out.write (state.getData(), state.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 ((juce::int64) state.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock presets::makeFxp (const juce::MemoryBlock& state, const juce::String& programName)
{
    // A program file with an opaque chunk: "CcnK", the size of what follows,
    // "FPCh", format version 1, the plug-in's ID and version, one program, its
    // name in 28 bytes, the chunk's size and the chunk. Big-endian.
    juce::MemoryOutputStream out;
    out.write ("CcnK", 4);
    writeBigEndian32 (out, (uint32_t) (4 + 4 + 4 + 4 + 4 + 28 + 4 + state.getSize()));
    out.write ("FPCh", 4);
    writeBigEndian32 (out, 1);
    writeBigEndian32 (out, (uint32_t) JucePlugin_VSTUniqueID);
    writeBigEndian32 (out, (uint32_t) JucePlugin_VersionCode);
    writeBigEndian32 (out, 1);
    char name[28] = {};
    programName.copyToUTF8 (name, sizeof (name) - 1);
    out.write (name, sizeof (name));
    writeBigEndian32 (out, (uint32_t) state.getSize());
    out.write (state.getData(), state.getSize());
    return out.getMemoryBlock();
}

juce::String presets::lv2PresetUri (const FactoryPreset& preset)
{
    return juce::String (JucePlugin_LV2URI) + "/presets/" + preset.name;
}

juce::String presets::makeLv2PresetTtl (const FactoryPreset& preset)
{
    auto processor = std::make_unique<BrindlecrestAudioProcessor>();
    applyFactoryPreset (*processor, preset);
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    // Every input port's value, as a host restores it into its own controls,
    // and the state block as the plug-in's LV2 client stores it (in the
    // framework's text encoding, under the client's state key), which the
    // plug-in restores from.
    const juce::String plugin (JucePlugin_LV2URI);
    juce::String ttl;
    ttl << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
        << "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
        << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
        << "<" << lv2PresetUri (preset) << ">\n"
        << "\ta pset:Preset ;\n"
        << "\tlv2:appliesTo <" << plugin << "> ;\n"
        << "\trdfs:label " << turtleString (preset.title) << " ;\n"
        << "\trdfs:comment " << turtleString (preset.description) << " ;\n"
        << "\tlv2:port";
    juce::StringArray ports;
    for (auto* param : processor->getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (p == nullptr || p->getCategory() == juce::AudioProcessorParameter::inputMeter
            || p->getCategory() == juce::AudioProcessorParameter::outputMeter)
            continue;
        ports.add ("\t\tlv2:symbol " + turtleString (p->getParameterID()) + " ;\n\t\tpset:value "
                   + floatText (p->convertFrom0to1 (p->getValue())) + " ;\n");
    }
    ttl << " [\n" << ports.joinIntoString ("\t] , [\n") << "\t] ;\n"
        << "\tstate:state [\n"
        << "\t\t<" << plugin << ":StateString> " << turtleString (state.toBase64Encoding()) << "\n"
        << "\t] .\n";
    return ttl;
}

std::vector<presets::OutputFile> presets::lv2PresetFiles (const juce::String& existingManifest)
{
    // Whatever an earlier run listed goes; the plug-in's own part stays.
    const juce::String marker = "# Factory presets";
    auto manifest = existingManifest;
    if (manifest.contains (marker))
        manifest = manifest.upToFirstOccurrenceOf (marker, false, false);
    manifest = manifest.trimEnd() + "\n\n" + marker + " (written by 'brindlecrest presets --lv2-bundle')\n\n";

    std::vector<OutputFile> files;
    for (const auto& p : factoryPresets())
    {
        const auto relative = "presets/" + p.name + ".ttl";
        files.push_back (textFile (relative, makeLv2PresetTtl (p)));
        manifest << "<" << lv2PresetUri (p) << ">\n"
                 << "\ta <http://lv2plug.in/ns/ext/presets#Preset> ;\n"
                 << "\t<http://lv2plug.in/ns/lv2core#appliesTo> <" << JucePlugin_LV2URI << "> ;\n"
                 << "\t<http://www.w3.org/2000/01/rdf-schema#seeAlso> <" << relative << "> .\n\n";
    }
    files.push_back (textFile ("manifest.ttl", manifest));
    return files;
}

std::vector<presets::OutputFile> presets::factoryPresetFiles()
{
    std::vector<OutputFile> files;
    for (const auto& p : factoryPresets())
    {
        const auto state = factoryPresetState (p);
        files.push_back ({ "vst3/" + p.title + ".vstpreset", makeVst3Preset (state) });
        files.push_back ({ "vst2/" + p.title + ".fxp", makeFxp (state, p.title) });
        files.push_back ({ "state/" + p.name + ".state", state });
    }
    return files;
}

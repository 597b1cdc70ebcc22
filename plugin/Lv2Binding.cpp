// The LV2 plug-in's entry points. The framework's LV2 client runs the
// processor, its state and its window; this layer, around it, gives LV2 hosts
// what they work with best:
//
// - every parameter is a control port (the meters are output ports), so a
//   host shows the real values from the start (the port defaults), writes
//   them into its sessions and presets, and automates them like any other
//   LV2 plug-in's;
// - activate() starts the instance from silence, as LV2 asks of it;
// - a change made in the plug-in's own window is written to the host's port;
// - whatever block-length options a host sends (odd sizes, odd types, none),
//   the instance is made: it prepares for the host's maximum block length
//   when it can read one, otherwise for a default, and run() splits a longer
//   block into pieces of the prepared length.
//
// The framework's client exposes the parameters as patch properties instead.
// Its event input stays (without the property list), so that a host or a
// script that sets a parameter with a patch:Set message still can; its event
// output is served here from a private buffer and not described, so no host
// receives property messages it does not know.
//
// The framework's own entry points are compiled under other names
// (plugin/CMakeLists.txt), and the functions here call them.

#include "PluginProcessor.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

#include <lv2/core/lv2.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

extern "C" const LV2_Descriptor* bcFrameworkLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* bcFrameworkLv2UiDescriptor (uint32_t index);

// Keeps the framework's set-up and message thread for the life of the
// process (plugin/Lv2FrameworkKeeper.cpp).
void bcKeepFrameworkRunning();

namespace
{
constexpr int numParameters = BrindlecrestAudioProcessor::numParameters;

/** The ports as the host sees them: audio, the parameters in their order,
    then the framework's latency, free-wheeling, enable and event input
    ports. */
namespace port
{
constexpr uint32_t audioIn = 0;
constexpr uint32_t audioOut1 = 1;
constexpr uint32_t audioOut2 = 2;
constexpr uint32_t firstParameter = 3;
constexpr uint32_t latency = firstParameter + numParameters;
constexpr uint32_t freeWheeling = latency + 1;
constexpr uint32_t enabled = freeWheeling + 1;
constexpr uint32_t eventsIn = enabled + 1;
} // namespace port

/** The same ports in the framework's client's own numbering (one input and
    two outputs first, then its two event ports and the rest). */
namespace frameworkPort
{
constexpr uint32_t eventsIn = 3;
constexpr uint32_t eventsOut = 4;
constexpr uint32_t latency = 5;
constexpr uint32_t freeWheeling = 6;
constexpr uint32_t enabled = 7;
} // namespace frameworkPort

/** Where the framework's client serves a host port, or -1 for a parameter. */
int frameworkPortFor (uint32_t hostPort)
{
    if (hostPort < port::firstParameter)
        return (int) hostPort;
    switch (hostPort)
    {
        case port::latency: return (int) frameworkPort::latency;
        case port::freeWheeling: return (int) frameworkPort::freeWheeling;
        case port::enabled: return (int) frameworkPort::enabled;
        case port::eventsIn: return (int) frameworkPort::eventsIn;
        default: return -1;
    }
}

const LV2_Descriptor& framework()
{
    return *bcFrameworkLv2Descriptor (0);
}

/** What the instance prepares for when the host announces no usable maximum
    block length: the command-line tool's default block, so that a host
    without the options feature renders what the tool renders. */
constexpr int defaultBlockLength = 512;

/** The longest block the instance prepares for; a host announcing more gets
    its blocks split into pieces of this length. */
constexpr int longestPreparedBlock = 1 << 16;

/** A block length read from an option's value, by the option's type:
    an Int is a 32-bit integer whatever size the host declares beyond 4
    bytes (some hosts pass the size of their own wider variable), a Long a
    64-bit one, a Float or Double a whole number. Nothing when the value
    cannot be read or is not a length. */
std::optional<int> readLength (const LV2_Options_Option& option, LV2_URID intType, LV2_URID longType,
                               LV2_URID floatType, LV2_URID doubleType)
{
    if (option.value == nullptr)
        return std::nullopt;
    double v = 0.0;
    if (option.type == intType && option.size >= sizeof (int32_t))
    {
        int32_t x = 0;
        std::memcpy (&x, option.value, sizeof x);
        v = x;
    }
    else if (option.type == longType && option.size >= sizeof (int64_t))
    {
        int64_t x = 0;
        std::memcpy (&x, option.value, sizeof x);
        v = (double) x;
    }
    else if (option.type == floatType && option.size >= sizeof (float))
    {
        float x = 0;
        std::memcpy (&x, option.value, sizeof x);
        v = x;
    }
    else if (option.type == doubleType && option.size >= sizeof (double))
    {
        std::memcpy (&v, option.value, sizeof v);
    }
    else
    {
        return std::nullopt;
    }
    if (! (v >= 1.0) || v != std::floor (v))
        return std::nullopt;
    return (int) std::min (v, (double) longestPreparedBlock);
}

template <typename Data>
Data featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp ((*f)->URI, uri) == 0)
            return static_cast<Data> ((*f)->data);
    return nullptr;
}

/** The block length to prepare for: the host's maximum block length when an
    option gives a usable one, else the default. */
int blockLengthFromOptions (const LV2_Feature* const* features, const LV2_URID_Map& map)
{
    const auto* options = featureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options);
    if (options == nullptr)
        return defaultBlockLength;
    auto urid = [&map] (const char* uri) { return map.map (map.handle, uri); };
    const auto maxKey = urid (LV2_BUF_SIZE__maxBlockLength);
    const auto intType = urid (LV2_ATOM__Int), longType = urid (LV2_ATOM__Long), floatType = urid (LV2_ATOM__Float),
               doubleType = urid (LV2_ATOM__Double);
    // The list ends with an empty option; a host that forgets it is not
    // followed for ever.
    constexpr int longestList = 1024;
    for (int i = 0; i < longestList && options[i].key != 0; ++i)
        if (options[i].key == maxKey)
            if (const auto length = readLength (options[i], intType, longType, floatType, doubleType))
                return *length;
    std::fprintf (stderr, "Brindlecrest: the host gives no usable maximum block length; preparing for %d samples\n",
                  defaultBlockLength);
    return defaultBlockLength;
}

/** The meters are written by the plug-in: output ports. */
bool isOutput (const juce::AudioProcessorParameter& p)
{
    return p.getCategory() == juce::AudioProcessorParameter::inputMeter
        || p.getCategory() == juce::AudioProcessorParameter::outputMeter;
}

/** One plug-in instance: the framework's, and the host's control ports. */
struct Instance
{
    LV2_Handle frameworkHandle = nullptr;
    BrindlecrestAudioProcessor* processor = nullptr;
    std::array<juce::RangedAudioParameter*, numParameters> parameters {};
    std::array<bool, numParameters> output {};
    std::array<float*, numParameters> controls {};
    /** The value of each input port the last time it was applied. A port
        changes the parameter only when its value changes, so that a value set
        from the plug-in's side (a restored state, the window) stands until
        the host itself sets another. */
    std::array<float, numParameters> applied {};

    // No events until the host connects its event port (which it may leave
    // unconnected), and room for the property messages the framework writes,
    // which nobody reads.
    LV2_Atom_Sequence noEvents {};
    static constexpr size_t eventCapacity = 16384;
    alignas (LV2_Atom) std::array<uint8_t, eventCapacity> eventsOut {};

    /** The block length the framework's instance was prepared for, and the
        host's buffers, so that a longer block can be run in pieces. */
    int preparedBlock = defaultBlockLength;
    float* audioIn = nullptr;
    float* audioOut1 = nullptr;
    float* audioOut2 = nullptr;
    void* eventsIn = &noEvents;

    /** Points the framework's audio ports `offset` samples into the host's
        buffers. */
    void connectAudio (uint32_t offset) noexcept
    {
        auto at = [offset] (float* p) { return p != nullptr ? p + offset : nullptr; };
        framework().connect_port (frameworkHandle, port::audioIn, at (audioIn));
        framework().connect_port (frameworkHandle, port::audioOut1, at (audioOut1));
        framework().connect_port (frameworkHandle, port::audioOut2, at (audioOut2));
    }

    void applyControls() noexcept
    {
        for (int i = 0; i < numParameters; ++i)
        {
            if (output[(size_t) i] || controls[(size_t) i] == nullptr)
                continue;
            const float v = *controls[(size_t) i];
            if (v == applied[(size_t) i] || ! std::isfinite (v))
                continue;
            applied[(size_t) i] = v;
            auto& p = *parameters[(size_t) i];
            const auto& range = p.getNormalisableRange();
            // setValue alone: no listener runs on the audio thread; the
            // processor and its window read the value where they need it.
            static_cast<juce::AudioProcessorParameter&> (p).setValue (
                range.convertTo0to1 (juce::jlimit (range.start, range.end, v)));
        }
    }

    void writeOutputs() noexcept
    {
        for (int i = 0; i < numParameters; ++i)
            if (output[(size_t) i] && controls[(size_t) i] != nullptr)
                *controls[(size_t) i] = parameters[(size_t) i]->convertFrom0to1 (parameters[(size_t) i]->getValue());
    }
};

Instance* asInstance (LV2_Handle h)
{
    return static_cast<Instance*> (h);
}

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
{
    // The URI map is the one feature the plug-in cannot do without.
    const auto* map = featureData<const LV2_URID_Map*> (features, LV2_URID__map);
    if (map == nullptr || map->map == nullptr)
    {
        std::fprintf (stderr, "Brindlecrest: the host provides no URID map (" LV2_URID__map "); not loaded\n");
        return nullptr;
    }
    if (! (rate > 0.0) || ! std::isfinite (rate))
    {
        std::fprintf (stderr, "Brindlecrest: the host asks for a sample rate of %g Hz; not loaded\n", rate);
        return nullptr;
    }

    bcKeepFrameworkRunning();
    auto instance = std::make_unique<Instance>();

    // The framework's client is given the block length in the one form it
    // reads, with the bounded block length it asks for: run() below never
    // hands it more than that.
    instance->preparedBlock = blockLengthFromOptions (features, *map);
    int32_t blockLength = instance->preparedBlock;
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, map->map (map->handle, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
          map->map (map->handle, LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    std::vector<const LV2_Feature*> frameworkFeatures { &optionsFeature, &boundedFeature };
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp ((*f)->URI, LV2_OPTIONS__options) != 0
            && std::strcmp ((*f)->URI, LV2_BUF_SIZE__boundedBlockLength) != 0)
            frameworkFeatures.push_back (*f);
    frameworkFeatures.push_back (nullptr);

    instance->frameworkHandle = framework().instantiate (&framework(), rate, bundle, frameworkFeatures.data());
    auto* processor = BrindlecrestAudioProcessor::lastCreatedOnThisThread();
    if (instance->frameworkHandle == nullptr)
    {
        std::fprintf (stderr, "Brindlecrest: the plug-in could not be created\n");
        return nullptr;
    }
    if (processor == nullptr || processor->getParameters().size() != numParameters
        || processor->getTotalNumInputChannels() != 1 || processor->getTotalNumOutputChannels() != 2)
    {
        framework().cleanup (instance->frameworkHandle);
        return nullptr;
    }

    instance->processor = processor;
    const auto& params = processor->getParameters();
    for (int i = 0; i < numParameters; ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        if (ranged == nullptr)
        {
            framework().cleanup (instance->frameworkHandle);
            return nullptr;
        }
        instance->parameters[(size_t) i] = ranged;
        instance->output[(size_t) i] = isOutput (*ranged);
        instance->applied[(size_t) i] = ranged->convertFrom0to1 (ranged->getValue());
    }

    framework().connect_port (instance->frameworkHandle, frameworkPort::eventsIn, &instance->noEvents);
    framework().connect_port (instance->frameworkHandle, frameworkPort::eventsOut, instance->eventsOut.data());
    return instance.release();
}

void connectPort (LV2_Handle h, uint32_t hostPort, void* data)
{
    auto* instance = asInstance (h);
    if (hostPort == port::eventsIn && data == nullptr)
        data = &instance->noEvents;
    switch (hostPort)
    {
        case port::audioIn: instance->audioIn = static_cast<float*> (data); break;
        case port::audioOut1: instance->audioOut1 = static_cast<float*> (data); break;
        case port::audioOut2: instance->audioOut2 = static_cast<float*> (data); break;
        case port::eventsIn: instance->eventsIn = data; break;
        default: break;
    }
    if (const int p = frameworkPortFor (hostPort); p >= 0)
        framework().connect_port (instance->frameworkHandle, (uint32_t) p, data);
    else if (hostPort - port::firstParameter < (uint32_t) numParameters)
        instance->controls[hostPort - port::firstParameter] = static_cast<float*> (data);
}

void activate (LV2_Handle h)
{
    // An instance that is activated again starts from silence: no echo,
    // reverb tail or meter reading of what it played before.
    auto* instance = asInstance (h);
    framework().activate (instance->frameworkHandle);
    const juce::ScopedLock lock (instance->processor->getCallbackLock());
    instance->processor->reset();
}

void run (LV2_Handle h, uint32_t frames)
{
    auto* instance = asInstance (h);
    instance->applyControls();
    auto runPiece = [instance] (uint32_t n) {
        // Room for whatever the framework writes to its own event port.
        reinterpret_cast<LV2_Atom*> (instance->eventsOut.data())->size
            = (uint32_t) (Instance::eventCapacity - sizeof (LV2_Atom));
        framework().run (instance->frameworkHandle, n);
    };

    const auto longest = (uint32_t) instance->preparedBlock;
    if (frames <= longest)
    {
        runPiece (frames);
    }
    else
    {
        // A block longer than the host announced goes through in pieces of
        // the prepared length; the events are delivered with the first.
        for (uint32_t start = 0; start < frames; start += longest)
        {
            instance->connectAudio (start);
            if (start == longest)
                framework().connect_port (instance->frameworkHandle, frameworkPort::eventsIn, &instance->noEvents);
            runPiece (std::min (longest, frames - start));
        }
        instance->connectAudio (0);
        framework().connect_port (instance->frameworkHandle, frameworkPort::eventsIn, instance->eventsIn);
    }
    instance->writeOutputs();
}

void deactivate (LV2_Handle h)
{
    framework().deactivate (asInstance (h)->frameworkHandle);
}

void cleanup (LV2_Handle h)
{
    std::unique_ptr<Instance> instance (asInstance (h));
    framework().cleanup (instance->frameworkHandle);
}

//==============================================================================
// The saved state: the framework's, for our instance.
const LV2_State_Interface* frameworkState()
{
    return static_cast<const LV2_State_Interface*> (framework().extension_data (LV2_STATE__interface));
}

LV2_State_Status saveState (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags,
                            const LV2_Feature* const* features)
{
    return frameworkState()->save (asInstance (h)->frameworkHandle, store, handle, flags, features);
}

LV2_State_Status restoreState (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                               uint32_t flags, const LV2_Feature* const* features)
{
    return frameworkState()->restore (asInstance (h)->frameworkHandle, retrieve, handle, flags, features);
}

//==============================================================================
// The plug-in's description (dsp.ttl), written when the bundle is built.

/** The shortest decimal text that reads back as v. */
juce::String numberText (float v)
{
    char text[32] {};
    const auto result = std::to_chars (std::begin (text), std::end (text) - 1, v);
    *result.ptr = 0;
    return text;
}

juce::String describe (BrindlecrestAudioProcessor& processor)
{
    const juce::String uri (JucePlugin_LV2URI);
    juce::String ttl;
    ttl << "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
           "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
           "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
           "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
           "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
           "@prefix plug:  <" << uri << ":> .\n"
           "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
           "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
           "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
           "@prefix rsz:   <http://lv2plug.in/ns/ext/resize-port#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
           "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
           "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

    // The audio groups, and one group per parameter group name, so that a
    // host can show "Tremolo: On/Off" or "Drive channel: Boost".
    ttl << "plug:input_group_1\n\ta pg:InputGroup ;\n\tlv2:name \"Input\" ;\n\tlv2:symbol \"input_group_1\" .\n\n"
           "plug:output_group_1\n\ta pg:OutputGroup ;\n\tlv2:name \"Output\" ;\n\tlv2:symbol \"output_group_1\" .\n\n";
    const auto& params = processor.getParameters();
    std::vector<juce::String> groupOf;
    juce::StringArray groupNames;
    for (auto* p : params)
    {
        const auto path = processor.getParameterTree().getGroupsForParameter (p);
        const auto name = path.isEmpty() ? juce::String() : path.getLast()->getName();
        groupOf.push_back (name);
        if (name.isNotEmpty() && ! groupNames.contains (name))
            groupNames.add (name);
    }
    for (const auto& name : groupNames)
        ttl << "plug:" << BrindlecrestAudioProcessor::groupSymbol (name) << "\n\ta pg:Group ;\n\tlv2:name \"" << name
            << "\" ;\n\tlv2:symbol \"" << BrindlecrestAudioProcessor::groupSymbol (name) << "\" .\n\n";

    ttl << "<" << uri << ">\n"
           "\ta lv2:Plugin , lv2:AmplifierPlugin ;\n"
           "\tui:ui <" << uri << ":UI> ;\n"
           "\tdoap:name \"" JucePlugin_Name "\" ;\n"
           "\tdoap:description \"" JucePlugin_Desc "\" ;\n"
           "\tlv2:minorVersion " << ((JucePlugin_VersionCode >> 8) & 0xff) << " ;\n"
           "\tlv2:microVersion " << (JucePlugin_VersionCode & 0xff) << " ;\n"
           "\tdoap:maintainer [\n"
           "\t\ta foaf:Person ;\n"
           "\t\tfoaf:name \"" JucePlugin_Manufacturer "\" ;\n"
           "\t\tfoaf:homepage <" JucePlugin_ManufacturerWebsite "> ;\n"
           "\t\tfoaf:mbox <" JucePlugin_ManufacturerEmail "> ;\n"
           "\t] ;\n"
           "\tdoap:release [\n\t\ta doap:Version ;\n\t\tdoap:revision \"" JucePlugin_VersionString "\" ;\n\t] ;\n"
           "\tlv2:optionalFeature lv2:hardRTCapable , opts:options , bufs:boundedBlockLength ;\n"
           "\tlv2:extensionData state:interface ;\n"
           "\tlv2:requiredFeature urid:map ;\n"
           "\topts:supportedOption bufs:maxBlockLength ;\n"
           "\tpg:mainInput plug:input_group_1 ;\n"
           "\tpg:mainOutput plug:output_group_1 ;\n"
           "\tlv2:port [\n";

    auto audio = [&ttl] (uint32_t index, bool input, const char* symbol, const char* name, const char* channel) {
        ttl << "\t\ta lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
            << "\t\tlv2:index " << (int) index << " ;\n"
            << "\t\tlv2:symbol \"" << symbol << "\" ;\n"
            << "\t\tlv2:name \"" << name << "\" ;\n"
            << "\t\tpg:group plug:" << (input ? "input_group_1" : "output_group_1") << " ;\n"
            << "\t\tlv2:designation pg:" << channel << " ;\n"
            << "\t] , [\n";
    };
    audio (port::audioIn, true, "audio_in_1", "Audio In 1", "center");
    audio (port::audioOut1, false, "audio_out_1", "Audio Out 1", "left");
    audio (port::audioOut2, false, "audio_out_2", "Audio Out 2", "right");

    for (int i = 0; i < params.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        jassert (p != nullptr);
        const auto& range = p->getNormalisableRange();
        ttl << "\t\ta lv2:" << (isOutput (*p) ? "OutputPort" : "InputPort") << " , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << (int) (port::firstParameter + (uint32_t) i) << " ;\n"
            << "\t\tlv2:symbol \"" << p->getParameterID() << "\" ;\n"
            << "\t\tlv2:name \"" << p->getName (1024) << "\" ;\n";
        if (groupOf[(size_t) i].isNotEmpty())
            ttl << "\t\tpg:group plug:" << BrindlecrestAudioProcessor::groupSymbol (groupOf[(size_t) i]) << " ;\n";
        ttl << "\t\tlv2:default " << numberText (p->convertFrom0to1 (p->getDefaultValue())) << " ;\n"
            << "\t\tlv2:minimum " << numberText (range.start) << " ;\n"
            << "\t\tlv2:maximum " << numberText (range.end) << " ;\n";
        if (p->isBoolean())
            ttl << "\t\tlv2:portProperty lv2:toggled ;\n";
        else if (range.interval >= 1.0f)
            ttl << "\t\tlv2:portProperty lv2:integer ;\n";
        ttl << "\t] , [\n";
    }

    ttl << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
           "\t\tlv2:designation lv2:latency ;\n"
           "\t\tlv2:symbol \"latency\" ;\n"
           "\t\tlv2:name \"Latency\" ;\n"
           "\t\tlv2:index " << (int) port::latency << " ;\n"
           "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
           "\t\tunits:unit units:frame ;\n"
           "\t] , [\n"
           "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
           "\t\tlv2:designation lv2:freeWheeling ;\n"
           "\t\tlv2:symbol \"freeWheeling\" ;\n"
           "\t\tlv2:name \"Free Wheeling\" ;\n"
           "\t\tlv2:default 0 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
           "\t\tlv2:index " << (int) port::freeWheeling << " ;\n"
           "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
           "\t] , [\n"
           "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
           "\t\tlv2:designation lv2:enabled ;\n"
           "\t\tlv2:symbol \"enabled\" ;\n"
           "\t\tlv2:name \"Enabled\" ;\n"
           "\t\tlv2:default 1 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
           "\t\tlv2:index " << (int) port::enabled << " ;\n"
           "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
           "\t] , [\n"
           "\t\ta lv2:InputPort , atom:AtomPort ;\n"
           "\t\tatom:bufferType atom:Sequence ;\n"
           "\t\tatom:supports patch:Message ;\n"
           "\t\trsz:minimumSize " << numParameters * 72 + 8192 << " ;\n"
           "\t\tlv2:symbol \"in\" ;\n"
           "\t\tlv2:name \"In\" ;\n"
           "\t\tlv2:index " << (int) port::eventsIn << " ;\n"
           "\t\tlv2:portProperty lv2:connectionOptional , pprop:notOnGUI ;\n"
           "\t] .\n";
    return ttl;
}

/** What the framework's build helper asks the library for: it writes the
    bundle's description next to the library. */
struct RecallFeature
{
    int (*doRecall) (const char* libraryPath);
};

int writeBundleDescription (const char* libraryPath)
{
    // The framework writes manifest.ttl, ui.ttl and its own dsp.ttl; ours
    // replaces the last.
    const auto* frameworkRecall
        = static_cast<const RecallFeature*> (framework().extension_data ("https://lv2-extensions.juce.com/turtle_recall"));
    if (frameworkRecall == nullptr || frameworkRecall->doRecall (libraryPath) != 0)
        return 1;

    const juce::ScopedJuceInitialiser_GUI init;
    const auto processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_LV2);
    auto* ours = dynamic_cast<BrindlecrestAudioProcessor*> (processor.get());
    if (ours == nullptr)
        return 1;
    const auto dsp = juce::File::getCurrentWorkingDirectory().getChildFile (libraryPath).getSiblingFile ("dsp.ttl");
    return dsp.replaceWithText (describe (*ours), false, false, "\n") ? 0 : 1;
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state { saveState, restoreState };
    static const RecallFeature recall { writeBundleDescription };
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;
    if (std::strcmp (uri, "https://lv2-extensions.juce.com/turtle_recall") == 0)
        return &recall;
    return nullptr;
}

//==============================================================================
// The window. The framework's UI reaches the processor directly (instance
// access); here it is given the framework's instance, and changes made in the
// window are written to the host's control ports, so that the host's view,
// its automation and its session follow them.

struct Ui
{
    LV2UI_Handle frameworkHandle = nullptr;
    Instance* instance = nullptr;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    /** What the host last told or was told of each input port. */
    std::array<float, numParameters> hostValue {};
    /** Each parameter's value at the last look. */
    std::array<float, numParameters> seen {};

    float valueOf (int i) const
    {
        auto* p = instance->parameters[(size_t) i];
        return p->convertFrom0to1 (p->getValue());
    }

    /** Writes to the host the parameters that changed on the plug-in's side
        since the last look. A change that came from the host itself is
        already the host's value and is not written back. */
    void reportChanges()
    {
        for (int i = 0; i < numParameters; ++i)
        {
            if (instance->output[(size_t) i])
                continue;
            const float v = valueOf (i);
            if (v == seen[(size_t) i])
                continue;
            seen[(size_t) i] = v;
            if (v != hostValue[(size_t) i])
            {
                hostValue[(size_t) i] = v;
                write (controller, port::firstParameter + (uint32_t) i, sizeof (float), 0, &v);
            }
        }
    }
};

const LV2UI_Descriptor& frameworkUi()
{
    return *bcFrameworkLv2UiDescriptor (0);
}

Ui* asUi (LV2UI_Handle h)
{
    return static_cast<Ui*> (h);
}

LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char* bundle,
                            LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    // The same features, with the framework's instance in place of ours.
    std::vector<LV2_Feature> copies;
    Instance* instance = nullptr;
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
    {
        copies.push_back (**f);
        if (std::strcmp ((*f)->URI, LV2_INSTANCE_ACCESS_URI) == 0 && (*f)->data != nullptr)
        {
            instance = static_cast<Instance*> ((*f)->data);
            copies.back().data = instance->frameworkHandle;
        }
    }
    if (instance == nullptr || write == nullptr)
        return nullptr;
    std::vector<const LV2_Feature*> list;
    for (auto& f : copies)
        list.push_back (&f);
    list.push_back (nullptr);

    auto ui = std::make_unique<Ui>();
    ui->instance = instance;
    ui->write = write;
    ui->controller = controller;
    for (int i = 0; i < numParameters; ++i)
        ui->hostValue[(size_t) i] = ui->seen[(size_t) i] = ui->valueOf (i);
    ui->frameworkHandle = frameworkUi().instantiate (&frameworkUi(), pluginUri, bundle, write, controller, widget, list.data());
    if (ui->frameworkHandle == nullptr)
        return nullptr;
    return ui.release();
}

void cleanupUi (LV2UI_Handle h)
{
    std::unique_ptr<Ui> ui (asUi (h));
    frameworkUi().cleanup (ui->frameworkHandle);
}

void portEvent (LV2UI_Handle h, uint32_t hostPort, uint32_t size, uint32_t format, const void* buffer)
{
    auto* ui = asUi (h);
    const auto i = hostPort - port::firstParameter;
    if (format == 0 && size == sizeof (float) && i < (uint32_t) numParameters)
        ui->hostValue[i] = *static_cast<const float*> (buffer);
    frameworkUi().port_event (ui->frameworkHandle, hostPort, size, format, buffer);
}

template <typename Interface>
const Interface* frameworkUiExtension (const char* uri)
{
    return static_cast<const Interface*> (frameworkUi().extension_data (uri));
}

int idle (LV2UI_Handle h)
{
    auto* ui = asUi (h);
    const int result = frameworkUiExtension<LV2UI_Idle_Interface> (LV2_UI__idleInterface)->idle (ui->frameworkHandle);
    ui->reportChanges();
    return result;
}

int resize (LV2UI_Feature_Handle h, int width, int height)
{
    return frameworkUiExtension<LV2UI_Resize> (LV2_UI__resize)->ui_resize (asUi (h)->frameworkHandle, width, height);
}

uint32_t getOptions (LV2_Handle h, LV2_Options_Option* options)
{
    return frameworkUiExtension<LV2_Options_Interface> (LV2_OPTIONS__interface)->get (asUi (h)->frameworkHandle, options);
}

uint32_t setOptions (LV2_Handle h, const LV2_Options_Option* options)
{
    return frameworkUiExtension<LV2_Options_Interface> (LV2_OPTIONS__interface)->set (asUi (h)->frameworkHandle, options);
}

const void* uiExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface { idle };
    static const LV2UI_Resize resizeInterface { nullptr, resize };
    static const LV2_Options_Interface optionsInterface { getOptions, setOptions };
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resizeInterface;
    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return &optionsInterface;
    return frameworkUi().extension_data (uri); // anything else carries no handle
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor { JucePlugin_LV2URI, instantiate, connectPort, activate, run,
                                             deactivate, cleanup, extensionData };
    return index == 0 ? &descriptor : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const juce::String uri = juce::String (JucePlugin_LV2URI) + ":UI";
    static const LV2UI_Descriptor descriptor { uri.toRawUTF8(), instantiateUi, cleanupUi, portEvent, uiExtensionData };
    return index == 0 ? &descriptor : nullptr;
}

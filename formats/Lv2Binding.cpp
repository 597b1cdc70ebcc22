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
//   when it can read one, otherwise for a default;
// - run() drives the processor itself, through scratch buffers of the
//   prepared length: a block longer than that is run in pieces, and blocks
//   of changing lengths allocate nothing (the framework's client resizes its
//   buffer, allocating, whenever a block is longer than the one before).
//
// The framework's client exposes the parameters as patch properties instead.
// Its event input stays (without the property list), so that a host or a
// script that sets a parameter with a patch:Set message still can; no event
// output is described, so no host receives property messages it does not
// know.
//
// The framework's own entry points are compiled under other names
// (plugin/CMakeLists.txt), and the functions here call them.

#include "plugin/PluginProcessor.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

#include <lv2/core/lv2.h>
#include <lv2/atom/atom.h>
// The atom helpers' iteration macros declare their variables in parentheses.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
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
// process (formats/Lv2FrameworkKeeper.cpp).
void bcKeepFrameworkRunning();

namespace
{
constexpr int numParameters = BrindlecrestAudioProcessor::numParameters;

/** The ports as the host sees them: audio, the parameters in their order,
    then the latency, free-wheeling, enable and event input ports. */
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

/** The URIDs the event input is read with. */
struct EventUrids
{
    LV2_URID sequence = 0, object = 0, blank = 0, patchSet = 0, subject = 0, property = 0, value = 0, urid = 0,
             floatType = 0, doubleType = 0, intType = 0, longType = 0, boolType = 0, plugin = 0;
    std::array<LV2_URID, numParameters> parameters {};
};

/** One plug-in instance: the framework's, and the host's ports. */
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
    EventUrids urids;

    /** The host's buffers and ports (any may be left unconnected). */
    const float* audioIn = nullptr;
    float* audioOut1 = nullptr;
    float* audioOut2 = nullptr;
    const LV2_Atom_Sequence* eventsIn = nullptr;
    const float* freeWheeling = nullptr;
    const float* enabled = nullptr;
    float* latency = nullptr;

    /** The block length the processor was prepared for, and the two channels
        it plays in, that long. */
    int preparedBlock = defaultBlockLength;
    std::vector<float> scratch;
    juce::MidiBuffer noMidi;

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
            setFromHost (i, v);
        }
    }

    /** A value in the parameter's own units, as a port or a patch:Set gives
        it. setValue alone: no listener runs on the audio thread; the
        processor and its window read the value where they need it. */
    void setFromHost (int i, float v) noexcept
    {
        auto& p = *parameters[(size_t) i];
        const auto& range = p.getNormalisableRange();
        static_cast<juce::AudioProcessorParameter&> (p).setValue (range.convertTo0to1 (juce::jlimit (range.start, range.end, v)));
    }

    /** A number carried by an atom, whatever its numeric type. */
    std::optional<float> numberIn (const LV2_Atom* atom) const noexcept
    {
        if (atom == nullptr)
            return std::nullopt;
        if (atom->type == urids.floatType && atom->size >= sizeof (float))
            return reinterpret_cast<const LV2_Atom_Float*> (atom)->body;
        if (atom->type == urids.doubleType && atom->size >= sizeof (double))
            return (float) reinterpret_cast<const LV2_Atom_Double*> (atom)->body;
        if ((atom->type == urids.intType || atom->type == urids.boolType) && atom->size >= sizeof (int32_t))
            return (float) reinterpret_cast<const LV2_Atom_Int*> (atom)->body;
        if (atom->type == urids.longType && atom->size >= sizeof (int64_t))
            return (float) reinterpret_cast<const LV2_Atom_Long*> (atom)->body;
        return std::nullopt;
    }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
    /** The patch:Set messages of this block, each setting one parameter (the
        meters excepted) to a value in its own units. */
    void applyPatchSets() noexcept
    {
        if (eventsIn == nullptr || eventsIn->atom.type != urids.sequence)
            return;
        LV2_ATOM_SEQUENCE_FOREACH (eventsIn, event)
        {
            if (event->body.type != urids.object && event->body.type != urids.blank)
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != urids.patchSet)
                continue;
            const LV2_Atom* subject = nullptr;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, urids.subject, &subject, urids.property, &property, urids.value, &value, 0);
            if (subject != nullptr
                && (subject->type != urids.urid || reinterpret_cast<const LV2_Atom_URID*> (subject)->body != urids.plugin))
                continue;
            if (property == nullptr || property->type != urids.urid)
                continue;
            const auto key = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
            const auto number = numberIn (value);
            if (! number || ! std::isfinite (*number))
                continue;
            for (int i = 0; i < numParameters; ++i)
                if (urids.parameters[(size_t) i] == key && ! output[(size_t) i])
                    setFromHost (i, *number);
        }
    }
#pragma GCC diagnostic pop

    /** Plays `n` samples (at most the prepared length) from `offset` into
        the host's buffers. */
    void playPiece (uint32_t offset, int n) noexcept
    {
        float* channels[] = { scratch.data(), scratch.data() + preparedBlock };
        if (audioIn != nullptr)
            std::copy (audioIn + offset, audioIn + offset + n, channels[0]);
        else
            std::fill (channels[0], channels[0] + n, 0.0f);
        juce::AudioBuffer<float> buffer (channels, 2, n);
        {
            const juce::ScopedLock lock (processor->getCallbackLock());
            if (processor->isSuspended())
                buffer.clear();
            else if (enabled == nullptr || *enabled > 0.5f)
                processor->processBlock (buffer, noMidi);
            else
                processor->processBlockBypassed (buffer, noMidi);
        }
        if (audioOut1 != nullptr)
            std::copy (channels[0], channels[0] + n, audioOut1 + offset);
        if (audioOut2 != nullptr)
            std::copy (channels[1], channels[1] + n, audioOut2 + offset);
    }

    void writeOutputs() noexcept
    {
        for (int i = 0; i < numParameters; ++i)
            if (output[(size_t) i] && controls[(size_t) i] != nullptr)
                *controls[(size_t) i] = parameters[(size_t) i]->convertFrom0to1 (parameters[(size_t) i]->getValue());
        if (latency != nullptr)
            *latency = (float) processor->getPlayingValveLatency();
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

    auto urid = [map] (const char* uri) { return map->map (map->handle, uri); };
    auto& u = instance->urids;
    u.sequence = urid (LV2_ATOM__Sequence);
    u.object = urid (LV2_ATOM__Object);
    u.blank = urid (LV2_ATOM__Blank);
    u.patchSet = urid (LV2_PATCH__Set);
    u.subject = urid (LV2_PATCH__subject);
    u.property = urid (LV2_PATCH__property);
    u.value = urid (LV2_PATCH__value);
    u.urid = urid (LV2_ATOM__URID);
    u.floatType = urid (LV2_ATOM__Float);
    u.doubleType = urid (LV2_ATOM__Double);
    u.intType = urid (LV2_ATOM__Int);
    u.longType = urid (LV2_ATOM__Long);
    u.boolType = urid (LV2_ATOM__Bool);
    u.plugin = urid (JucePlugin_LV2URI);
    for (int i = 0; i < numParameters; ++i)
        u.parameters[(size_t) i] = urid ((juce::String (JucePlugin_LV2URI) + ":" + instance->parameters[(size_t) i]->getParameterID()).toRawUTF8());
    instance->scratch.assign (2 * (size_t) instance->preparedBlock, 0.0f);
    return instance.release();
}

void connectPort (LV2_Handle h, uint32_t hostPort, void* data)
{
    auto* instance = asInstance (h);
    switch (hostPort)
    {
        case port::audioIn: instance->audioIn = static_cast<const float*> (data); return;
        case port::audioOut1: instance->audioOut1 = static_cast<float*> (data); return;
        case port::audioOut2: instance->audioOut2 = static_cast<float*> (data); return;
        case port::eventsIn: instance->eventsIn = static_cast<const LV2_Atom_Sequence*> (data); return;
        case port::freeWheeling: instance->freeWheeling = static_cast<const float*> (data); return;
        case port::enabled: instance->enabled = static_cast<const float*> (data); return;
        case port::latency: instance->latency = static_cast<float*> (data); return;
        default: break;
    }
    if (hostPort - port::firstParameter < (uint32_t) numParameters)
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
    instance->applyPatchSets();
    instance->processor->setNonRealtime (instance->freeWheeling != nullptr && *instance->freeWheeling > 0.5f);

    // A block longer than the prepared length goes through in pieces of it.
    const auto longest = (uint32_t) instance->preparedBlock;
    for (uint32_t start = 0; start < frames; start += longest)
        instance->playPiece (start, (int) std::min (longest, frames - start));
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

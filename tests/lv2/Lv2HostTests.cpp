// The built LV2 bundle in a small host of our own on the system's lilv, the
// library LV2 hosts are built on: what the host reads in the description, the
// values it shows and restores, reactivation, and the audio thread's calls.
// The processor compiled into this executable is the reference for the
// parameter list; the plug-in under test is the built library.

#include "../dsp/Reference.h"
#include "../realtime/Probe.h"
#include "ToolRender.h"
#include "editor/EditorZoom.h"
#include "plugin/PluginProcessor.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/presets/presets.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include "ScopedFolderVariable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Last: its macros (None, Bool, True...) would change the headers above.
#include <X11/Xlib.h>

namespace
{
const char* const pluginUri = "https://quorvanex.example/plugins/brindlecrest";
constexpr int numParameters = BrindlecrestAudioProcessor::numParameters;

/** The world with our bundle loaded, and the URID map a host provides. */
class Host
{
public:
    Host()
    {
        auto* bundle = lilv_new_file_uri (world, nullptr, (std::string (BC_LV2_BUNDLE) + "/").c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        auto* uri = lilv_new_uri (world, pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    ~Host()
    {
        nodes.clear();
        lilv_world_free (world);
    }

    LV2_URID map (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) (i + 1);
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    LilvNode* node (const char* uri) { return nodes.emplace_back (lilv_new_uri (world, uri), lilv_node_free).get(); }

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Host*> (h)->map (uri); } };

private:
    std::vector<std::string> uris;
    std::vector<std::unique_ptr<LilvNode, void (*) (LilvNode*)>> nodes;
};

/** The block-length features and options a host offers at instantiation:
    by default the bounded block length and a 32-bit maximum of 512. */
struct Offer
{
    bool options = true;
    bool bounded = true;
    const char* type = LV2_ATOM__Int;
    uint32_t size = sizeof (int32_t);
    int64_t value = 512;
    /** The option's value pointer is null. */
    bool nullValue = false;
};

/** One instance with every port connected, its control values kept here. */
class Instance
{
public:
    static constexpr int maxBlock = 512;
    /** The longest block a test hands over (longer than announced). */
    static constexpr int bufferLength = 4096;

    Instance (Host& h, double rate = 48000.0, const Offer& offer = {}) : host (h)
    {
        const auto n = lilv_plugin_get_num_ports (host.plugin);
        controls.assign (n, 0.0f);
        std::vector<float> mins (n), maxs (n), defaults (n);
        lilv_plugin_get_port_ranges_float (host.plugin, mins.data(), maxs.data(), defaults.data());
        for (uint32_t i = 0; i < n; ++i)
            controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];

        blockLength = offer.value; // read through its first bytes, as a host's wider variable is
        options[0] = { LV2_OPTIONS_INSTANCE, 0, host.map (LV2_BUF_SIZE__maxBlockLength), offer.size,
                       host.map (offer.type), offer.nullValue ? nullptr : &blockLength };
        if (std::strcmp (offer.type, LV2_ATOM__Float) == 0)
        {
            const auto f = (float) offer.value;
            std::memcpy (&blockLength, &f, sizeof f);
        }
        std::vector<const LV2_Feature*> features { &mapFeature };
        if (offer.bounded)
            features.push_back (&boundedFeature);
        if (offer.options)
            features.push_back (&optionsFeature);
        features.push_back (nullptr);
        instance = lilv_plugin_instantiate (host.plugin, rate, features.data());
        if (instance == nullptr)
            return;

        int outputs = 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (host.plugin, i);
            const bool audio = lilv_port_is_a (host.plugin, port, host.node (LV2_CORE__AudioPort));
            const bool input = lilv_port_is_a (host.plugin, port, host.node (LV2_CORE__InputPort));
            if (lilv_port_is_a (host.plugin, port, host.node (LV2_ATOM__AtomPort)))
                lilv_instance_connect_port (instance, i, events.data());
            else if (! audio)
                lilv_instance_connect_port (instance, i, &controls[i]);
            else if (input)
                lilv_instance_connect_port (instance, i, in.data());
            else
                lilv_instance_connect_port (instance, i, outputs++ == 0 ? out1.data() : out2.data());
        }
    }

    ~Instance()
    {
        if (instance != nullptr)
            lilv_instance_free (instance);
    }

    float& control (const char* symbol)
    {
        auto* sym = lilv_new_string (host.world, symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (host.plugin, sym);
        lilv_node_free (sym);
        EXPECT_NE (port, nullptr) << symbol;
        static float nowhere = 0;
        return port != nullptr ? controls[lilv_port_get_index (host.plugin, port)] : nowhere;
    }

    /** Runs the input through in blocks of `block` samples (at most
        bufferLength); returns the first output channel. */
    std::vector<float> play (const std::vector<float>& input, size_t block = maxBlock)
    {
        std::vector<float> result;
        result.reserve (input.size());
        forEachBlock (input, [&] (size_t n) { result.insert (result.end(), out1.begin(), out1.begin() + (long) n); }, block);
        return result;
    }

    /** The same, keeping nothing: this touches no heap of its own. */
    void feed (const std::vector<float>& input, size_t block = maxBlock)
    {
        forEachBlock (input, [] (size_t) {}, block);
    }

    /** The plug-in's own state, as it stores it for a host. */
    juce::MemoryBlock savedState()
    {
        auto* iface = stateInterface();
        juce::MemoryBlock block;
        auto store = [] (LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t, uint32_t) {
            static_cast<juce::MemoryBlock*> (h)->fromBase64Encoding (
                juce::String::fromUTF8 (static_cast<const char*> (value), (int) size - 1));
            return LV2_STATE_SUCCESS;
        };
        iface->save (lilv_instance_get_handle (instance), store, &block, 0, nullptr);
        return block;
    }

    /** Sends, with the next block, a patch:Set of the parameter `id` (in its
        own units), as hosts and scripts do for the parameters of the
        framework's LV2 plug-ins. */
    void sendPatchSet (const char* id, float value)
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &host.mapFeature);
        lv2_atom_forge_set_buffer (&forge, events.data(), events.size());
        LV2_Atom_Forge_Frame sequence, object;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, host.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, host.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, host.map ((std::string (pluginUri) + ":" + id).c_str()));
        lv2_atom_forge_key (&forge, host.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
        lv2_atom_forge_pop (&forge, &sequence);
    }

    /** Restores a state that switches valve oversampling on, then plays
        `block` until the latency port reports the switch (20 s at most). */
    void restoreAndPlayUntilLatency (const juce::MemoryBlock& state, const std::vector<float>& block)
    {
        restore (state);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (control ("latency") == 0.0f && std::chrono::steady_clock::now() < deadline)
        {
            play (block);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    /** Restores a state block through the plug-in's state interface. */
    void restore (const juce::MemoryBlock& block)
    {
        struct Source
        {
            std::string text;
            LV2_URID stringType;
        } source { block.toBase64Encoding().toStdString(), host.map (LV2_ATOM__String) };
        auto retrieve = [] (LV2_State_Handle h, uint32_t, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
            auto* s = static_cast<Source*> (h);
            *size = s->text.size() + 1;
            *type = s->stringType;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return s->text.c_str();
        };
        stateInterface()->restore (lilv_instance_get_handle (instance), retrieve, &source, 0, nullptr);
    }

    LilvInstance* instance = nullptr;
    /** Whether the host runs an empty block after each block. */
    bool zeroRunsBetweenBlocks = false;

private:
    template <typename Fn>
    void forEachBlock (const std::vector<float>& input, Fn&& afterRun, size_t block = maxBlock)
    {
        for (size_t start = 0; start < input.size(); start += block)
        {
            const auto n = std::min<size_t> (block, input.size() - start);
            std::copy (input.begin() + (long) start, input.begin() + (long) (start + n), in.begin());
            lilv_instance_run (instance, (uint32_t) n);
            if (zeroRunsBetweenBlocks)
                lilv_instance_run (instance, 0);
            afterRun (n);
            // The events were delivered; the next block has none.
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (events.data());
            sequence->atom.type = host.map (LV2_ATOM__Sequence);
            sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        }
    }

    const LV2_State_Interface* stateInterface()
    {
        return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    Host& host;
    std::vector<float> controls;
    alignas (LV2_Atom) std::array<uint8_t, 4096> events {};
    std::vector<float> in = std::vector<float> (bufferLength), out1 = std::vector<float> (bufferLength),
                       out2 = std::vector<float> (bufferLength);
    int64_t blockLength = maxBlock;
    LV2_Options_Option options[2] {};
    LV2_Feature mapFeature { LV2_URID__map, &host.mapFeature };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
};

/** The reference processor: the parameter list the bundle must describe. */
BrindlecrestAudioProcessor& reference()
{
    static auto* processor = new BrindlecrestAudioProcessor(); // lives as long as the tests
    return *processor;
}

/** A parameter's value in its own units, as a saved state holds it. */
float valueInState (const juce::MemoryBlock& block, const juce::String& id)
{
    const auto xml = BrindlecrestAudioProcessor::parseStateBlock (block.getData(), (int) block.getSize());
    if (xml == nullptr)
        return std::nanf ("");
    for (auto* p : reference().getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
            return ranged->convertFrom0to1 ((float) xml->getDoubleAttribute (id, std::nan ("")));
    return std::nanf ("");
}

std::vector<float> noise (size_t n, float level, uint32_t seed)
{
    return ref::noise (n, seed, level);
}

float peakOf (const std::vector<float>& x)
{
    float p = 0;
    for (auto v : x)
        p = std::max (p, std::abs (v));
    return p;
}
} // namespace

// Every parameter is a control port, in parameter order after the audio
// ports, named and ranged as the parameter, in its group; the meters are
// outputs; no event port asks the host for property messages.
TEST (Lv2Bundle, DescribesEveryParameterAsAControlPort)
{
    Host host;
    ASSERT_NE (host.plugin, nullptr) << BC_LV2_BUNDLE;
    const auto& params = reference().getParameters();

    ASSERT_EQ (lilv_plugin_get_num_ports (host.plugin), 3u + numParameters + 4u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (host.plugin, host.node (LV2_CORE__AudioPort), nullptr), 3u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (host.plugin, host.node (LV2_ATOM__AtomPort), nullptr), 1u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (host.plugin, host.node (LV2_ATOM__AtomPort),
                                                   host.node (LV2_CORE__OutputPort), nullptr), 0u);
    auto* properties = lilv_plugin_get_value (host.plugin, host.node (LV2_PATCH__writable));
    EXPECT_EQ (lilv_nodes_size (properties), 0u);
    lilv_nodes_free (properties);

    std::vector<float> mins (lilv_plugin_get_num_ports (host.plugin)), maxs (mins.size()), defaults (mins.size());
    lilv_plugin_get_port_ranges_float (host.plugin, mins.data(), maxs.data(), defaults.data());
    for (int i = 0; i < numParameters; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        const auto index = (uint32_t) (3 + i);
        const auto* port = lilv_plugin_get_port_by_index (host.plugin, index);
        SCOPED_TRACE (p->getParameterID().toStdString());
        ASSERT_TRUE (lilv_port_is_a (host.plugin, port, host.node (LV2_CORE__ControlPort)));
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (host.plugin, port)), p->getParameterID().toRawUTF8());
        auto* name = lilv_port_get_name (host.plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), p->getName (1024).toRawUTF8());
        lilv_node_free (name);

        const bool meter = i >= numParameters - 2;
        EXPECT_EQ (lilv_port_is_a (host.plugin, port, host.node (LV2_CORE__OutputPort)), meter);
        EXPECT_EQ (defaults[index], p->convertFrom0to1 (p->getDefaultValue()));
        EXPECT_EQ (mins[index], p->getNormalisableRange().start);
        EXPECT_EQ (maxs[index], p->getNormalisableRange().end);
        EXPECT_EQ (lilv_port_has_property (host.plugin, port, host.node (LV2_CORE__toggled)), p->isBoolean());

        // The port's group is named as the parameter's group.
        auto* groups = lilv_port_get_value (host.plugin, port, host.node (LV2_PORT_GROUPS__group));
        ASSERT_EQ (lilv_nodes_size (groups), 1u);
        auto* groupName = lilv_world_get (host.world, lilv_nodes_get_first (groups), host.node (LV2_CORE__name), nullptr);
        const auto path = reference().getParameterTree().getGroupsForParameter (params[i]);
        ASSERT_FALSE (path.isEmpty());
        EXPECT_STREQ (lilv_node_as_string (groupName), path.getLast()->getName().toRawUTF8());
        lilv_node_free (groupName);
        lilv_nodes_free (groups);
    }
    EXPECT_EQ (defaults[3 + 59], 8.0f); // Cabinet
    EXPECT_EQ (defaults[3 + 46], 0.5f); // Main Volume
}

// LV2 asks activate() to reset the instance: after deactivate() and
// activate() it plays exactly as a new instance does, whatever echo, reverb
// tail or meter reading the old one held.
TEST (Lv2Instance, ReactivationStartsFromSilence)
{
    Host host;
    auto setUp = [] (Instance& i) {
        i.control ("freeWheeling") = 1.0f; // reverbs built at once, as in an export
        i.control ("reverb") = 1.0f;
        i.control ("hqReverb") = 1.0f;
        i.control ("PEDAL_REVERB299") = 1.0f; // the reverb pedal, on
        i.control ("PEDAL_REVERB203") = 1.0f;
        i.control ("PEDAL_Delay499") = 1.0f;  // the delay, on, long and loud
        i.control ("PEDAL_Delay403") = 0.9f;
        i.control ("PEDAL_Delay401") = 1.0f;
        lilv_instance_activate (i.instance);
    };
    const auto burst = noise (24000, 0.5f, 1);
    std::vector<float> silence (48000, 0.0f), tone (9600);
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = 0.3f * std::sin (0.0575f * (float) n);

    Instance reactivated (host), fresh (host), kept (host);
    for (auto* i : { &reactivated, &fresh, &kept })
    {
        ASSERT_NE (i->instance, nullptr);
        setUp (*i);
    }
    reactivated.play (burst);
    kept.play (burst);
    lilv_instance_deactivate (reactivated.instance);
    lilv_instance_activate (reactivated.instance);

    // Without the reset the tail is loud; with it, silence and then the same
    // sound as a new instance, bit for bit.
    EXPECT_GT (peakOf (kept.play (silence)), 0.01f);
    const auto afterReactivation = reactivated.play (silence);
    EXPECT_EQ (peakOf (afterReactivation), 0.0f);
    EXPECT_EQ (afterReactivation, fresh.play (silence));
    EXPECT_EQ (reactivated.play (tone), fresh.play (tone));
    EXPECT_EQ (reactivated.control ("levelOut"), fresh.control ("levelOut"));
}

// A host exports by switching to free-wheeling after a variable number of
// real-time blocks since its last reset (the wall clock decides how many).
// The render starts from silence at the switch, so it is the same every time.
TEST (Lv2Instance, AnExportDependsOnTheSessionAlone)
{
    Host host;
    auto take = noise (9600, 0.4f, 6);
    std::fill (take.begin(), take.begin() + 2400, 0.0f); // a little silence first
    std::vector<std::vector<float>> renders;
    for (int realtimeBlocks : { 1, 2, 3, 7 })
    {
        Instance plugin (host);
        ASSERT_NE (plugin.instance, nullptr);
        plugin.control ("reverb") = 0.35f;
        plugin.control ("PEDAL_Delay499") = 1.0f;
        lilv_instance_activate (plugin.instance);
        plugin.play (noise (128 * (size_t) realtimeBlocks, 0.2f, 7), 128);
        plugin.control ("freeWheeling") = 1.0f;
        renders.push_back (plugin.play (take, 128));
    }
    for (size_t i = 1; i < renders.size(); ++i)
        EXPECT_EQ (renders[i], renders[0]) << i;
    EXPECT_GT (peakOf (renders[0]), 0.01f);
}

// A port's value reaches the processor with the next block; a restored state
// stands until the host sets the port to something else; the meters come
// back on their output ports.
TEST (Lv2Instance, PortsReachTheProcessorAndMetersComeBack)
{
    Host host;
    Instance plugin (host);
    ASSERT_NE (plugin.instance, nullptr);
    lilv_instance_activate (plugin.instance);

    plugin.control ("cab") = 3.0f;
    plugin.control ("volume") = 0.25f;
    plugin.control ("chanelDrive") = 1.0f;
    plugin.play (noise (9600, 0.3f, 2));
    auto state = plugin.savedState();
    EXPECT_FLOAT_EQ (valueInState (state, "cab"), 3.0f);
    EXPECT_FLOAT_EQ (valueInState (state, "volume"), 0.25f);
    EXPECT_FLOAT_EQ (valueInState (state, "chanelDrive"), 1.0f);
    EXPECT_GT (plugin.control ("levelIn"), 1.0f);
    EXPECT_GT (plugin.control ("levelOut"), 1.0f);

    // A state with cabinet 5, restored while the port still says 3.
    auto& source = reference();
    source.cab->setValueNotifyingHost (source.cab->convertTo0to1 (5.0f));
    juce::MemoryBlock five;
    source.getStateInformation (five);
    source.cab->setValueNotifyingHost (source.cab->convertTo0to1 (8.0f));
    plugin.restore (five);
    plugin.play (noise (1024, 0.3f, 3));
    EXPECT_FLOAT_EQ (valueInState (plugin.savedState(), "cab"), 5.0f);

    plugin.control ("cab") = 4.0f;
    plugin.play (noise (1024, 0.3f, 4));
    EXPECT_FLOAT_EQ (valueInState (plugin.savedState(), "cab"), 4.0f);

    // A patch:Set on the event port sets a parameter too.
    plugin.sendPatchSet ("reverb", 0.5f);
    plugin.play (noise (1024, 0.3f, 5));
    EXPECT_FLOAT_EQ (valueInState (plugin.savedState(), "reverb"), 0.5f);
}

// Each factory preset, restored as a host restores it (its port values into
// the host's controls, its state into the plug-in), leaves the plug-in
// holding exactly the values the host shows.
TEST (Lv2Presets, PortValuesAndStateAgree)
{
    Host host;
    auto* presets = lilv_plugin_get_related (host.plugin, host.node (LV2_PRESETS__Preset));
    EXPECT_EQ (lilv_nodes_size (presets), 12u);
    LILV_FOREACH (nodes, it, presets)
    {
        const auto* preset = lilv_nodes_get (presets, it);
        SCOPED_TRACE (lilv_node_as_string (preset));
        lilv_world_load_resource (host.world, preset);
        auto* state = lilv_state_new_from_world (host.world, &host.mapFeature, preset);
        ASSERT_NE (state, nullptr);

        Instance plugin (host);
        ASSERT_NE (plugin.instance, nullptr);
        lilv_instance_activate (plugin.instance);
        // Every input port has a value, written as a floating-point number
        // (a host that reads an integer as a float would get a tiny number).
        struct Restore
        {
            Instance* plugin;
            LV2_URID floatType;
            int values = 0, floats = 0;
        } restore { &plugin, host.map (LV2_ATOM__Float) };
        auto setPort = [] (const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
            auto* r = static_cast<Restore*> (data);
            ++r->values;
            if (type == r->floatType && size == sizeof (float))
            {
                ++r->floats;
                r->plugin->control (symbol) = *static_cast<const float*> (value);
            }
        };
        lilv_state_restore (state, plugin.instance, setPort, &restore, 0, nullptr);
        EXPECT_EQ (restore.values, numParameters - 2);
        EXPECT_EQ (restore.floats, restore.values);
        plugin.play (std::vector<float> (1024, 0.0f));

        const auto saved = plugin.savedState();
        for (auto* p : reference().getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            if (ranged->getCategory() != juce::AudioProcessorParameter::genericParameter)
                continue;
            const auto id = ranged->getParameterID();
            EXPECT_NEAR (valueInState (saved, id), plugin.control (id.toRawUTF8()), 1e-6f) << id;
        }
        lilv_state_free (state);
    }
    lilv_nodes_free (presets);
}

// The audio thread's work: no heap call, whatever the block lengths; the one
// lock per block is the processor's callback lock (uncontended unless the
// host prepares or restores the instance at the same time).
TEST (Lv2Instance, RunNeitherAllocatesNorLocksMoreThanTheFramework)
{
    BC_SKIP_UNDER_ADDRESS_SANITIZER();
    Host host;
    Instance plugin (host);
    ASSERT_NE (plugin.instance, nullptr);
    lilv_instance_activate (plugin.instance);
    const auto input = noise (Instance::maxBlock * 4, 0.3f, 5);
    plugin.play (input);

    long heap = 0, locks = 0, blocks = 0;
    for (int round = 0; round < 20; ++round)
    {
        plugin.control ("cab") = (float) (2 + round % 12);
        plugin.control ("reverbType2") = (float) (round % 2);
        plugin.control ("PEDAL_Delay499") = (float) ((round / 2) % 2);
        bcprobe::Probe probe;
        plugin.feed (input);
        heap += probe.heap();
        locks += probe.locks();
        blocks += 4;
    }
    EXPECT_EQ (heap, 0);
    EXPECT_EQ (locks, blocks);

    // Blocks of changing lengths, and blocks longer than announced (run in
    // pieces): nothing allocated either.
    const auto longInput = noise (4000 * 3, 0.3f, 6);
    bcprobe::Probe probe;
    plugin.feed (longInput, 300);
    plugin.feed (longInput, 512);
    plugin.feed (longInput, 4000);
    EXPECT_EQ (probe.heap(), 0);
}

// The orders and offers real hosts make. Whatever block-length options a
// host sends, or none, the plug-in loads and plays the reference samples:
// an instance offered a 32-bit maximum of 512, run in blocks of 512 after
// activation. The reverb and the delay are on, built at once (free-wheeling),
// so a block length read wrongly would be heard.
TEST (Lv2Quirks, EveryOfferAndOrderPlaysTheReference)
{
    Host host;
    struct Case
    {
        const char* what;
        Offer offer;
        size_t block = 512;
        bool activate = true;
        bool activateTwice = false;
        bool zeroRuns = false;
    };
    const char* const Int = LV2_ATOM__Int;
    const char* const Long = LV2_ATOM__Long;
    const Case cases[] = {
        { "a 32-bit integer declared 8 bytes long (Audacity)", { true, true, Int, 8, 512 } },
        { "a 64-bit integer", { true, true, Long, 8, 512 } },
        { "a float", { true, true, LV2_ATOM__Float, 4, 512 } },
        { "no options and no bounded block length (lv2file)", { false, false } },
        { "options without the bounded block length", { true, false } },
        { "an integer declared 2 bytes long", { true, true, Int, 2, 512 } },
        { "a long declared 4 bytes long", { true, true, Long, 4, 512 } },
        { "a type that is no number", { true, true, LV2_ATOM__String, 4, 512 } },
        { "a maximum of 0", { true, true, Int, 4, 0 } },
        { "a negative maximum", { true, true, Int, 4, -5 } },
        { "an option without a value", { true, true, Int, 4, 512, true } },
        { "blocks longer than announced", {}, 4000 },
        { "blocks of 0 samples between blocks", {}, 512, true, false, true },
        { "audio before activation", {}, 512, false },
        { "a second activation without deactivation", {}, 512, true, true },
    };

    auto setUp = [] (Instance& i) {
        i.control ("freeWheeling") = 1.0f;
        i.control ("reverb") = 0.6f;
        i.control ("PEDAL_Delay499") = 1.0f;
    };
    const auto input = noise (12000, 0.3f, 11);
    Instance reference (host);
    ASSERT_NE (reference.instance, nullptr);
    setUp (reference);
    lilv_instance_activate (reference.instance);
    const auto expected = reference.play (input, 512);
    ASSERT_GT (peakOf (expected), 0.01f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Instance plugin (host, 48000.0, c.offer);
        ASSERT_NE (plugin.instance, nullptr);
        setUp (plugin);
        if (c.activate)
            lilv_instance_activate (plugin.instance);
        if (c.activateTwice)
            lilv_instance_activate (plugin.instance);
        plugin.zeroRunsBetweenBlocks = c.zeroRuns;
        EXPECT_EQ (plugin.play (input, c.block), expected);
    }

    // A maximum beyond anything the plug-in prepares for, and one past 32
    // bits: the instance still loads and plays.
    for (int64_t huge : { int64_t (1) << 30, int64_t (1) << 40 })
    {
        Instance plugin (host, 48000.0, { true, true, Long, 8, huge });
        ASSERT_NE (plugin.instance, nullptr) << huge;
        lilv_instance_activate (plugin.instance);
        const auto out = plugin.play (input, 4000);
        EXPECT_GT (peakOf (out), 0.01f) << huge;
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return std::isfinite (v); }));
    }
}

// The description asks only for the URI map: a host that offers neither
// options nor a bounded block length may load the plug-in.
TEST (Lv2Bundle, RequiresOnlyTheUriMap)
{
    Host host;
    ASSERT_NE (host.plugin, nullptr);
    auto* required = lilv_plugin_get_required_features (host.plugin);
    ASSERT_EQ (lilv_nodes_size (required), 1u);
    EXPECT_STREQ (lilv_node_as_uri (lilv_nodes_get_first (required)), LV2_URID__map);
    lilv_nodes_free (required);
    auto* optional = lilv_plugin_get_optional_features (host.plugin);
    EXPECT_TRUE (lilv_nodes_contains (optional, host.node (LV2_OPTIONS__options)));
    EXPECT_TRUE (lilv_nodes_contains (optional, host.node (LV2_BUF_SIZE__boundedBlockLength)));
    lilv_nodes_free (optional);
}

// A state that carries valve oversampling switches a running instance to it:
// the latency port reports the conversions' delay once they play (0 before),
// and the instance's own state carries the setting on.
TEST (Lv2Instance, ValveOversamplingFromAStateReportsItsLatency)
{
    Host host;
    Instance plugin (host);
    ASSERT_NE (plugin.instance, nullptr);
    lilv_instance_activate (plugin.instance);
    const auto input = noise (512, 0.2f, 8);
    plugin.play (input);
    EXPECT_EQ (plugin.control ("latency"), 0.0f);

    auto source = std::make_unique<BrindlecrestAudioProcessor>();
    source->setValveOversampling (8);
    juce::MemoryBlock eight;
    source->getStateInformation (eight);
    source->setRateAndBufferSizeDetails (48000, 512);
    source->prepareToPlay (48000, 512);
    const auto expected = (float) source->getLatencySamples();
    ASSERT_GT (expected, 0.0f);

    plugin.restoreAndPlayUntilLatency (eight, input);
    EXPECT_EQ (plugin.control ("latency"), expected);
    const auto saved = BrindlecrestAudioProcessor::parseStateBlock (plugin.savedState().getData(), (int) plugin.savedState().getSize());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("valveOversampling"), "8");
}

// At 8x the instance plays what `brindlecrest render --oversample 8` writes,
// once the delay its latency port reports is taken out: here after a state
// switched a running instance and the host reset it (as before an export).
TEST (Lv2Instance, AtEightTimesPlaysTheRenderOnceItsLatencyIsTakenOut)
{
    Host host;
    Instance plugin (host);
    ASSERT_NE (plugin.instance, nullptr);
    lilv_instance_activate (plugin.instance);
    const auto input = noise (36000, 0.6f, 21);
    plugin.play (input);

    juce::MemoryBlock eight;
    {
        auto source = std::make_unique<BrindlecrestAudioProcessor>();
        source->setValveOversampling (8);
        source->getStateInformation (eight);
    }
    plugin.restoreAndPlayUntilLatency (eight, std::vector<float> (512, 0.0f));
    lilv_instance_deactivate (plugin.instance);
    lilv_instance_activate (plugin.instance);
    const auto played = plugin.play (input, 512);
    const int latency = (int) plugin.control ("latency");
    ASSERT_GT (latency, 0);

    const auto rendered = bchost::renderWithTool (input, 48000.0, { "--oversample", "8" });
    ASSERT_EQ (rendered.size(), input.size());
    EXPECT_GT (peakOf (rendered), 0.01f);
    EXPECT_EQ (bchost::firstDifferenceAfterLatency (played, rendered, latency), -1);
}

namespace
{

/** A top-level X window standing for the host's, on the display DISPLAY
    names; `display` is null when there is none. Like a host's toolkit, it
    handles X errors itself: the framework's plug-in code leaves that to the
    host, and asks for properties (the window manager's state) that a
    display without a window manager does not know, which Xlib's own handler
    would end the process for. */
struct HostWindow
{
    HostWindow()
    {
        if (const char* name = std::getenv ("DISPLAY"); name != nullptr && *name != 0)
            display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        previousHandler = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 400, 300, 0, 0, 0);
        XFlush (display);
    }

    ~HostWindow()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
        XSetErrorHandler (previousHandler);
    }

    Display* display = nullptr;
    Window window = 0;
    XErrorHandler previousHandler = nullptr;
};

/** The bundle's UI library and the descriptor of the UI it describes. */
struct UiLibrary
{
    explicit UiLibrary (Host& host)
    {
        auto* uis = lilv_plugin_get_uis (host.plugin);
        if (uis == nullptr)
            return;
        if (lilv_uis_size (uis) != 1)
        {
            lilv_uis_free (uis);
            return;
        }
        const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
        const std::string uri = lilv_node_as_uri (lilv_ui_get_uri (ui));
        char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
        library = dlopen (path, RTLD_NOW | RTLD_LOCAL);
        lilv_free (path);
        lilv_uis_free (uis);
        auto entry = reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (
            library != nullptr ? dlsym (library, "lv2ui_descriptor") : nullptr);
        for (uint32_t i = 0; entry != nullptr && entry (i) != nullptr; ++i)
            if (uri == entry (i)->URI)
                descriptor = entry (i);
    }

    ~UiLibrary()
    {
        if (library != nullptr)
            dlclose (library);
    }

    template <typename Interface>
    const Interface* extension (const char* uri) const
    {
        return static_cast<const Interface*> (descriptor->extension_data (uri));
    }

    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
};
} // namespace

// The window at the host's scale: the UI the bundle describes, given
// ui:scaleFactor 1.5 among its options, asks the host (ui:resize) for 1950 x
// 1095, and for 2600 x 1460 when the host sets 2 while it is open; a zoom of
// 150 % the user chooses elsewhere (another process writes the settings
// file) reaches it while open and makes it ask for 3900 x 2190. The
// framework's UI makes its window inside the host's, so this needs an X
// display; ctest runs this case again on a virtual one (lv2.ui_scale).
TEST (Lv2Ui, TheHostsScaleFactorIsTheSizeItAsksFor)
{
    HostWindow hostWindow;
    if (hostWindow.display == nullptr)
        GTEST_SKIP() << "the UI needs an X display for its window (the lv2.ui_scale test gives it a virtual one)";
    bctest::ScopedFolderVariable config ("XDG_CONFIG_HOME");

    Host host;
    Instance plugin (host);
    ASSERT_NE (plugin.instance, nullptr);
    UiLibrary ui (host);
    ASSERT_NE (ui.descriptor, nullptr) << dlerror();

    std::vector<std::pair<int, int>> asked;
    LV2UI_Resize resize { &asked, [] (LV2UI_Feature_Handle h, int width, int height) {
                             static_cast<std::vector<std::pair<int, int>>*> (h)->emplace_back (width, height);
                             return 0;
                         } };
    float scale = 1.5f;
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, host.map (LV2_UI__scaleFactor), sizeof (float), host.map (LV2_ATOM__Float), &scale },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature map { LV2_URID__map, &host.mapFeature },
        offered { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) },
        instance { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (plugin.instance) },
        parent { LV2_UI__parent, reinterpret_cast<void*> (hostWindow.window) }, resizing { LV2_UI__resize, &resize },
        idling { LV2_UI__idleInterface, nullptr };
    const LV2_Feature* features[] = { &map, &offered, &instance, &parent, &resizing, &idling, nullptr };

    LV2UI_Widget widget = nullptr;
    const auto bundle = std::string (BC_LV2_BUNDLE) + "/";
    auto* handle = ui.descriptor->instantiate (
        ui.descriptor, pluginUri, bundle.c_str(), [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
        nullptr, &widget, features);
    ASSERT_NE (handle, nullptr);
    EXPECT_NE (widget, nullptr);
    ASSERT_FALSE (asked.empty());
    EXPECT_EQ (asked.back(), std::make_pair (1950, 1095));

    // The host's scale changes while the window is open.
    const auto* optionsInterface = ui.extension<LV2_Options_Interface> (LV2_OPTIONS__interface);
    const auto* idle = ui.extension<LV2UI_Idle_Interface> (LV2_UI__idleInterface);
    if (optionsInterface != nullptr && idle != nullptr)
    {
        scale = 2.0f;
        EXPECT_EQ (optionsInterface->set (handle, options), (uint32_t) LV2_OPTIONS_SUCCESS);
        EXPECT_EQ (asked.back(), std::make_pair (2600, 1460));
        EXPECT_EQ (idle->idle (handle), 0);

        ASSERT_TRUE (editorzoom::write (editorzoom::userSettingsFile(), 150));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (asked.back() != std::make_pair (3900, 2190) && std::chrono::steady_clock::now() < deadline)
        {
            idle->idle (handle);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        EXPECT_EQ (asked.back(), std::make_pair (3900, 2190));
    }
    else
    {
        ADD_FAILURE() << "the UI offers no options or idle interface";
    }
    ui.descriptor->cleanup (handle);
}

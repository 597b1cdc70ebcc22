// The VST3 plug-in's entry point. The framework's VST3 client does all the
// work; this layer sits between it and the host at two places: the edit
// controller's component handler, and the component's activation.
//
// The framework's component takes a processing set-up or a bus arrangement
// that arrives while it is active without preparing the processor again, so
// a host that activates first and sets the rate afterwards would be played
// at the wrong rate. Here such a change is made as a deactivation, the
// change and an activation, with no block running meanwhile; audio sent
// before activation gives silence and a message.
//
// When a host restores a state (a preset, a session), it hands the state to
// the edit controller, and the framework's controller then asks the host to
// re-read every parameter value (restartComponent) before it returns. A host
// that holds a lock of its own around the restore waits on itself there:
// Ardour 7.3's preset menu never returns. Here the controller is given a
// handler that, while the host is inside a state restore, keeps such
// requests and passes them on afterwards, from the framework's message
// thread, as the framework passes on every other request of that kind.
//
// The framework's own entry point is compiled under another name
// (plugin/CMakeLists.txt); the host gets a factory that hands out the
// framework's objects, the controller wrapped as above.

#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

// The SDK's interfaces have no virtual destructor by design: an object goes
// when its last reference is released, through the object's own code.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

extern "C" Steinberg::IPluginFactory* PLUGIN_API bcFrameworkGetPluginFactory();

namespace
{
using namespace Steinberg;

bool sameId (const TUID a, const TUID b)
{
    return FUnknownPrivate::iidEqual (a, b);
}

/** Reference counting shared by the three wrappers. */
template <typename Self>
struct RefCounted
{
    std::atomic<uint32> refs { 1 };

    uint32 addRefImpl() { return ++refs; }

    /** Hands out one more reference, as one of the object's interfaces. */
    template <typename Interface>
    tresult handOut (Interface* as, void** obj)
    {
        addRefImpl();
        *obj = as;
        return kResultOk;
    }

    /** A new reference, unless the last one has already gone. */
    bool tryAddRef()
    {
        auto r = refs.load();
        while (r > 0 && ! refs.compare_exchange_weak (r, r + 1))
        {
        }
        return r > 0;
    }

    uint32 releaseImpl()
    {
        const auto left = --refs;
        if (left == 0)
            delete static_cast<Self*> (this);
        return left;
    }
};

//==============================================================================
/** The handler the framework's controller talks to: everything goes to the
    host's handler, except that a restart requested while the host is inside
    a state restore is passed on later. */
class Handler final : public Vst::IComponentHandler, public RefCounted<Handler>
{
public:
    explicit Handler (Vst::IComponentHandler* h) : host (h) { host->addRef(); }

    /** The host has replaced or dropped its handler: nothing more goes to it. */
    void detach()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (host != nullptr)
            host->release();
        host = nullptr;
    }

    /** Brackets a host's state restore. */
    void beginRestore() { ++restoring; }

    void endRestore()
    {
        if (--restoring == 0 && pending.load() != 0)
        {
            // The message holds a reference until it has run or is dropped.
            addRef();
            const std::shared_ptr<Handler> self (this, [] (Handler* h) { h->release(); });
            juce::MessageManager::callAsync ([self] { self->deliverPending(); });
        }
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (sameId (wanted, FUnknown::iid) || sameId (wanted, Vst::IComponentHandler::iid))
            return handOut (static_cast<Vst::IComponentHandler*> (this), obj);
        const std::lock_guard<std::mutex> lock (mutex);
        *obj = nullptr;
        return host != nullptr ? host->queryInterface (wanted, obj) : kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return addRefImpl(); }
    uint32 PLUGIN_API release() override { return releaseImpl(); }

    tresult PLUGIN_API beginEdit (Vst::ParamID id) override
    {
        return forward ([&] (auto* h) { return h->beginEdit (id); });
    }

    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        return forward ([&] (auto* h) { return h->performEdit (id, value); });
    }

    tresult PLUGIN_API endEdit (Vst::ParamID id) override
    {
        return forward ([&] (auto* h) { return h->endEdit (id); });
    }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (restoring.load() > 0)
        {
            pending.fetch_or (flags);
            return kResultOk;
        }
        return forward ([&] (auto* h) { return h->restartComponent (flags); });
    }

private:
    virtual ~Handler() { detach(); }
    friend struct RefCounted<Handler>;

    template <typename Call>
    tresult forward (Call&& call)
    {
        Vst::IComponentHandler* h = nullptr;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            h = host;
            if (h != nullptr)
                h->addRef();
        }
        if (h == nullptr)
            return kResultFalse;
        const auto result = call (h);
        h->release();
        return result;
    }

    void deliverPending()
    {
        if (const auto flags = pending.exchange (0); flags != 0)
            forward ([&] (auto* h) { return h->restartComponent (flags); });
    }

    std::mutex mutex;
    Vst::IComponentHandler* host = nullptr;
    std::atomic<int> restoring { 0 };
    std::atomic<int32> pending { 0 };
};

//==============================================================================
/** The framework's edit controller, as the host sees it. Interfaces other
    than the controller's own are the framework's, handed out as they are. */
class Controller final : public Vst::IEditController, public RefCounted<Controller>
{
public:
    explicit Controller (Vst::IEditController* c) : real (c) {}

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (sameId (wanted, FUnknown::iid) || sameId (wanted, IPluginBase::iid) || sameId (wanted, Vst::IEditController::iid))
            return handOut (static_cast<Vst::IEditController*> (this), obj);
        return real->queryInterface (wanted, obj);
    }

    uint32 PLUGIN_API addRef() override { return addRefImpl(); }
    uint32 PLUGIN_API release() override { return releaseImpl(); }

    tresult PLUGIN_API initialize (FUnknown* context) override { return real->initialize (context); }

    tresult PLUGIN_API terminate() override
    {
        setComponentHandler (nullptr);
        return real->terminate();
    }

    tresult PLUGIN_API setComponentState (IBStream* state) override { return restore ([&] { return real->setComponentState (state); }); }
    tresult PLUGIN_API setState (IBStream* state) override { return restore ([&] { return real->setState (state); }); }
    tresult PLUGIN_API getState (IBStream* state) override { return real->getState (state); }
    int32 PLUGIN_API getParameterCount() override { return real->getParameterCount(); }

    tresult PLUGIN_API getParameterInfo (int32 index, Vst::ParameterInfo& info) override
    {
        return real->getParameterInfo (index, info);
    }

    tresult PLUGIN_API getParamStringByValue (Vst::ParamID id, Vst::ParamValue value, Vst::String128 text) override
    {
        return real->getParamStringByValue (id, value, text);
    }

    tresult PLUGIN_API getParamValueByString (Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value) override
    {
        return real->getParamValueByString (id, text, value);
    }

    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue value) override
    {
        return real->normalizedParamToPlain (id, value);
    }

    Vst::ParamValue PLUGIN_API plainParamToNormalized (Vst::ParamID id, Vst::ParamValue value) override
    {
        return real->plainParamToNormalized (id, value);
    }

    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID id) override { return real->getParamNormalized (id); }

    tresult PLUGIN_API setParamNormalized (Vst::ParamID id, Vst::ParamValue value) override
    {
        return real->setParamNormalized (id, value);
    }

    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* host) override
    {
        if (handler != nullptr)
        {
            handler->detach();
            handler->release();
            handler = nullptr;
        }
        if (host != nullptr)
            handler = new Handler (host);
        return real->setComponentHandler (handler);
    }

    IPlugView* PLUGIN_API createView (FIDString name) override { return real->createView (name); }

private:
    virtual ~Controller()
    {
        if (handler != nullptr)
        {
            handler->detach();
            handler->release();
        }
        real->release();
    }
    friend struct RefCounted<Controller>;

    template <typename Call>
    tresult restore (Call&& call)
    {
        auto* h = handler;
        if (h == nullptr)
            return call();
        h->addRef();
        h->beginRestore();
        const auto result = call();
        h->endRestore();
        h->release();
        return result;
    }

    Vst::IEditController* real;
    Handler* handler = nullptr;
};

//==============================================================================
/** The framework's component, as the host sees it: its own interfaces and the
    audio processor's are served here, anything else is the framework's. */
class Component final : public Vst::IComponent, public Vst::IAudioProcessor, public RefCounted<Component>
{
public:
    Component (Vst::IComponent* c, Vst::IAudioProcessor* p, BrindlecrestAudioProcessor* audio)
        : real (c), realProcessor (p), processor (audio)
    {
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (sameId (wanted, FUnknown::iid) || sameId (wanted, IPluginBase::iid) || sameId (wanted, Vst::IComponent::iid))
            return handOut (static_cast<Vst::IComponent*> (this), obj);
        if (sameId (wanted, Vst::IAudioProcessor::iid))
            return handOut (static_cast<Vst::IAudioProcessor*> (this), obj);
        return real->queryInterface (wanted, obj);
    }

    uint32 PLUGIN_API addRef() override { return addRefImpl(); }
    uint32 PLUGIN_API release() override { return releaseImpl(); }

    // IPluginBase and IComponent
    tresult PLUGIN_API initialize (FUnknown* context) override { return real->initialize (context); }
    tresult PLUGIN_API terminate() override { return real->terminate(); }
    tresult PLUGIN_API getControllerClassId (TUID id) override { return real->getControllerClassId (id); }
    tresult PLUGIN_API setIoMode (Vst::IoMode mode) override { return real->setIoMode (mode); }
    int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override { return real->getBusCount (type, dir); }

    tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override
    {
        return real->getBusInfo (type, dir, index, bus);
    }

    tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& in, Vst::RoutingInfo& out) override
    {
        return real->getRoutingInfo (in, out);
    }

    tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override
    {
        return whileInactive ([&] { return real->activateBus (type, dir, index, state); });
    }

    tresult PLUGIN_API setActive (TBool state) override
    {
        const juce::ScopedLock lock (processor->getCallbackLock());
        const auto result = real->setActive (state);
        active.store (state != 0);
        return result;
    }

    tresult PLUGIN_API setState (IBStream* state) override { return real->setState (state); }
    tresult PLUGIN_API getState (IBStream* state) override { return real->getState (state); }

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                           Vst::SpeakerArrangement* outputs, int32 numOuts) override
    {
        return whileInactive ([&] { return realProcessor->setBusArrangements (inputs, numIns, outputs, numOuts); });
    }

    tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr) override
    {
        return realProcessor->getBusArrangement (dir, index, arr);
    }

    tresult PLUGIN_API canProcessSampleSize (int32 size) override { return realProcessor->canProcessSampleSize (size); }
    uint32 PLUGIN_API getLatencySamples() override { return realProcessor->getLatencySamples(); }

    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override
    {
        return whileInactive ([&] {
            const auto result = realProcessor->setupProcessing (setup);
            if (result == kResultOk && setup.maxSamplesPerBlock > 0)
                longestBlock.store (setup.maxSamplesPerBlock);
            return result;
        });
    }

    tresult PLUGIN_API setProcessing (TBool state) override { return realProcessor->setProcessing (state); }

    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        if (! active.load() && data.numSamples > 0)
        {
            // The framework would run an unprepared processor: the host gets
            // silence, and is told once.
            if (! toldAboutInactiveAudio.exchange (true))
                std::fprintf (stderr, "Brindlecrest: the host sends audio before activating the plug-in; it plays silence\n");
            silence (data);
            return kResultOk;
        }
        const int32 longest = longestBlock.load();
        if (data.numSamples <= longest)
            return realProcessor->process (data);
        return processInPieces (data, longest);
    }

    uint32 PLUGIN_API getTailSamples() override { return realProcessor->getTailSamples(); }

private:
    virtual ~Component()
    {
        realProcessor->release();
        real->release();
    }
    friend struct RefCounted<Component>;

    /** A change the framework's component takes only while inactive: an
        active component is deactivated around it, with no block running. */
    template <typename Change>
    tresult whileInactive (Change&& change)
    {
        const juce::ScopedLock lock (processor->getCallbackLock());
        if (! active.load())
            return change();
        real->setActive (false);
        const auto result = change();
        real->setActive (true);
        return result;
    }

    /** A block longer than the set-up announced (the framework's scratch
        buffers are sized for the announced length) runs in pieces of that
        length; parameter changes and events go with the first piece. */
    tresult processInPieces (Vst::ProcessData& data, int32 longest)
    {
        constexpr int32 maxBuses = 4, maxChannels = 8;
        if (data.numInputs > maxBuses || data.numOutputs > maxBuses)
            return kResultFalse;
        Vst::AudioBusBuffers ins[maxBuses] {}, outs[maxBuses] {};
        void* inPointers[maxBuses][maxChannels] {};
        void* outPointers[maxBuses][maxChannels] {};
        const size_t sampleBytes = data.symbolicSampleSize == Vst::kSample64 ? sizeof (double) : sizeof (float);
        auto offsetBuses = [&] (const Vst::AudioBusBuffers* from, Vst::AudioBusBuffers* to, void* (*pointers)[maxChannels],
                                int32 count, int32 start) {
            for (int32 b = 0; b < count; ++b)
            {
                to[b] = from[b];
                if (from[b].numChannels > maxChannels)
                    return false;
                void** channels = from[b].channelBuffers32 != nullptr ? reinterpret_cast<void**> (from[b].channelBuffers32) : nullptr;
                for (int32 c = 0; c < from[b].numChannels; ++c)
                    pointers[b][c] = channels != nullptr && channels[c] != nullptr
                                         ? static_cast<char*> (channels[c]) + (size_t) start * sampleBytes
                                         : nullptr;
                to[b].channelBuffers32 = channels != nullptr ? reinterpret_cast<Vst::Sample32**> (pointers[b]) : nullptr;
            }
            return true;
        };

        Vst::ProcessData piece = data;
        tresult result = kResultOk;
        for (int32 start = 0; start < data.numSamples && result == kResultOk; start += longest)
        {
            if (! offsetBuses (data.inputs, ins, inPointers, data.numInputs, start)
                || ! offsetBuses (data.outputs, outs, outPointers, data.numOutputs, start))
                return kResultFalse;
            piece.inputs = data.numInputs > 0 ? ins : nullptr;
            piece.outputs = data.numOutputs > 0 ? outs : nullptr;
            piece.numSamples = std::min (longest, data.numSamples - start);
            if (start > 0)
            {
                piece.inputParameterChanges = nullptr;
                piece.inputEvents = nullptr;
            }
            result = realProcessor->process (piece);
        }
        for (int32 b = 0; b < data.numOutputs; ++b)
            data.outputs[b].silenceFlags = outs[b].silenceFlags;
        return result;
    }

    static void silence (Vst::ProcessData& data)
    {
        for (int32 b = 0; data.outputs != nullptr && b < data.numOutputs; ++b)
        {
            auto& bus = data.outputs[b];
            for (int32 c = 0; c < bus.numChannels; ++c)
            {
                if (data.symbolicSampleSize == Vst::kSample32 && bus.channelBuffers32 != nullptr && bus.channelBuffers32[c] != nullptr)
                    std::fill (bus.channelBuffers32[c], bus.channelBuffers32[c] + data.numSamples, 0.0f);
                else if (data.symbolicSampleSize == Vst::kSample64 && bus.channelBuffers64 != nullptr && bus.channelBuffers64[c] != nullptr)
                    std::fill (bus.channelBuffers64[c], bus.channelBuffers64[c] + data.numSamples, 0.0);
            }
            bus.silenceFlags = bus.numChannels >= 64 ? ~uint64 (0) : ((uint64 (1) << bus.numChannels) - 1);
        }
    }

    Vst::IComponent* real;
    Vst::IAudioProcessor* realProcessor;
    BrindlecrestAudioProcessor* processor;
    std::atomic<bool> active { false };
    std::atomic<bool> toldAboutInactiveAudio { false };
    /** The longest block the last processing set-up announced. */
    std::atomic<int32> longestBlock { 1024 };
};

//==============================================================================
class Factory;
std::mutex factoryMutex;
Factory* liveFactory = nullptr; ///< The factory handed out, while it lives.

/** The framework's factory, handing out its controller wrapped. */
class Factory final : public IPluginFactory3, public RefCounted<Factory>
{
public:
    explicit Factory (IPluginFactory* f) : real (f)
    {
        real->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&real2));
        real->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&real3));
        for (int32 i = 0; i < real->countClasses(); ++i)
        {
            PClassInfo info {};
            if (real->getClassInfo (i, &info) == kResultOk
                && std::strcmp (info.category, kVstComponentControllerClass) == 0)
                std::memcpy (controllerClass, info.cid, sizeof (TUID));
            else if (real->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                std::memcpy (componentClass, info.cid, sizeof (TUID));
        }
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (sameId (wanted, FUnknown::iid) || sameId (wanted, IPluginFactory::iid)
            || (real2 != nullptr && sameId (wanted, IPluginFactory2::iid))
            || (real3 != nullptr && sameId (wanted, IPluginFactory3::iid)))
            return handOut (static_cast<IPluginFactory3*> (this), obj);
        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return addRefImpl(); }
    uint32 PLUGIN_API release() override { return releaseImpl(); }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return real->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override { return real->countClasses(); }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override { return real->getClassInfo (index, info); }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return real2 != nullptr ? real2->getClassInfo2 (index, info) : kNotImplemented;
    }

    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return real3 != nullptr ? real3->getClassInfoUnicode (index, info) : kNotImplemented;
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        return real3 != nullptr ? real3->setHostContext (context) : kNotImplemented;
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString wanted, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        if (cid != nullptr && sameId (cid, componentClass))
            return createComponent (cid, wanted, obj);
        if (cid == nullptr || ! sameId (cid, controllerClass))
            return real->createInstance (cid, wanted, obj);

        void* created = nullptr;
        if (real->createInstance (cid, Vst::IEditController::iid, &created) != kResultOk || created == nullptr)
            return kNoInterface;
        auto* controller = new Controller (static_cast<Vst::IEditController*> (created));
        const auto result = controller->queryInterface (wanted, obj);
        controller->release();
        return result;
    }

private:
    tresult createComponent (FIDString cid, FIDString wanted, void** obj)
    {
        void* created = nullptr;
        if (real->createInstance (cid, Vst::IComponent::iid, &created) != kResultOk || created == nullptr)
            return kNoInterface;
        auto* component = static_cast<Vst::IComponent*> (created);
        auto* processor = BrindlecrestAudioProcessor::lastCreatedOnThisThread();
        void* audioProcessor = nullptr;
        if (processor == nullptr || component->queryInterface (Vst::IAudioProcessor::iid, &audioProcessor) != kResultOk
            || audioProcessor == nullptr)
        {
            component->release();
            return kNoInterface;
        }
        auto* wrapped = new Component (component, static_cast<Vst::IAudioProcessor*> (audioProcessor), processor);
        const auto result = wrapped->queryInterface (wanted, obj);
        wrapped->release();
        return result;
    }

    virtual ~Factory()
    {
        {
            const std::lock_guard<std::mutex> lock (factoryMutex);
            if (liveFactory == this)
                liveFactory = nullptr;
        }
        for (FUnknown* f : { static_cast<FUnknown*> (real3), static_cast<FUnknown*> (real2) })
            if (f != nullptr)
                f->release();
        real->release();
    }
    friend struct RefCounted<Factory>;

    IPluginFactory* real;
    IPluginFactory2* real2 = nullptr;
    IPluginFactory3* real3 = nullptr;
    TUID controllerClass {};
    TUID componentClass {};
};
} // namespace

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    // Every call hands out one more reference to the same factory, as the
    // framework's does.
    const std::lock_guard<std::mutex> lock (factoryMutex);
    if (liveFactory != nullptr && liveFactory->tryAddRef())
        return liveFactory;
    auto* real = bcFrameworkGetPluginFactory();
    if (real == nullptr)
        return nullptr;
    liveFactory = new Factory (real);
    return liveFactory;
}

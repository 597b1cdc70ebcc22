// The VST3 plug-in's entry point. The framework's VST3 client does all the
// work; this layer sits between it and the host at one place: the edit
// controller's component handler.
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

#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <atomic>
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
        {
            addRef();
            *obj = static_cast<Vst::IComponentHandler*> (this);
            return kResultOk;
        }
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
        {
            addRef();
            *obj = static_cast<Vst::IEditController*> (this);
            return kResultOk;
        }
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
        }
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (sameId (wanted, FUnknown::iid) || sameId (wanted, IPluginFactory::iid)
            || (real2 != nullptr && sameId (wanted, IPluginFactory2::iid))
            || (real3 != nullptr && sameId (wanted, IPluginFactory3::iid)))
        {
            addRef();
            *obj = static_cast<IPluginFactory3*> (this);
            return kResultOk;
        }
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

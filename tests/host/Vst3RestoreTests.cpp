// Loads the built VST3 module with dlopen and talks to it through the SDK's
// interfaces, as a host does when it loads a preset: the component and its
// edit controller each get the state. The controller must not call back
// into the host while the host is inside that call (a host that holds a
// lock of its own there waits for ever); what it has to tell comes after.

#include <gtest/gtest.h>

#include "HostFixture.h"
#include "Vst3StateStream.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;


/** The host's handler: records the restarts asked for, and whether any came
    while the host was inside a call to the controller. */
class RecordingHandler final : public Vst::IComponentHandler
{
public:
    std::atomic<bool> insideHostCall { false };
    std::atomic<int> callsInside { 0 };
    std::atomic<int> restartFlags { 0 };

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, Vst::IComponentHandler::iid))
        {
            *obj = static_cast<Vst::IComponentHandler*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return note(); }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return note(); }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return note(); }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        restartFlags.fetch_or (flags);
        return note();
    }

    virtual ~RecordingHandler() = default;

private:
    tresult note()
    {
        if (insideHostCall)
            ++callsInside;
        return kResultOk;
    }
};

template <typename Interface>
Interface* query (FUnknown* object)
{
    void* result = nullptr;
    object->queryInterface (Interface::iid, &result);
    return static_cast<Interface*> (result);
}
} // namespace

TEST (Vst3Module, StateRestoreNeverCallsBackIntoTheHost)
{
    const auto library = juce::File (BC_VST3_PATH).getChildFile ("Contents/x86_64-linux/Brindlecrest.so");
    void* module = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();
    auto moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (module, "ModuleEntry"));
    auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit"));
    auto getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*) ()> (dlsym (module, "GetPluginFactory"));
    ASSERT_TRUE (moduleEntry != nullptr && moduleExit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (moduleEntry (module));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    TUID componentClass {}, controllerClass {};
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info {};
        factory->getClassInfo (i, &info);
        if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
            std::memcpy (componentClass, info.cid, sizeof (TUID));
        if (std::strcmp (info.category, kVstComponentControllerClass) == 0)
            std::memcpy (controllerClass, info.cid, sizeof (TUID));
    }

    void* created = nullptr;
    ASSERT_EQ (factory->createInstance (componentClass, Vst::IComponent::iid, &created), kResultOk);
    auto* component = static_cast<Vst::IComponent*> (created);
    ASSERT_EQ (factory->createInstance (controllerClass, Vst::IEditController::iid, &created), kResultOk);
    auto* controller = static_cast<Vst::IEditController*> (created);
    component->initialize (nullptr);
    controller->initialize (nullptr);
    auto* componentPoint = query<Vst::IConnectionPoint> (component);
    auto* controllerPoint = query<Vst::IConnectionPoint> (controller);
    ASSERT_TRUE (componentPoint != nullptr && controllerPoint != nullptr);
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    RecordingHandler handler;
    controller->setComponentHandler (&handler);
    EXPECT_EQ (controller->getParameterCount(), 63); // ours and the framework's bypass

    // A preset, loaded as a host loads one: the component's state, then the
    // same bytes to the controller.
    bchost::StateStream state;
    ASSERT_EQ (component->getState (&state), kResultOk);
    state.seek (0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ (component->setState (&state), kResultOk);
    state.seek (0, IBStream::kIBSeekSet, nullptr);
    handler.insideHostCall = true;
    const auto restored = controller->setComponentState (&state);
    EXPECT_TRUE (restored == kResultOk || restored == kNotImplemented) << restored;
    handler.insideHostCall = false;
    EXPECT_EQ (handler.callsInside.load(), 0);

    // What the controller wanted to tell comes afterwards.
    for (int i = 0; i < 300 && (handler.restartFlags & Vst::kParamValuesChanged) == 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_NE (handler.restartFlags & Vst::kParamValuesChanged, 0);

    controller->setComponentHandler (nullptr);
    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    componentPoint->release();
    controllerPoint->release();
    controller->terminate();
    component->terminate();
    controller->release();
    component->release();
    factory->release();
    moduleExit();
    dlclose (module);
}

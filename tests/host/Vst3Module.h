/*
 * Loads the built bundle's Linux shared object with dlopen, calls its ModuleEntry with the handle,
 * takes the factory from GetPluginFactory and scans the factory's classes for the audio-effect and
 * controller categories, copying each one's class ID. Construction stops quietly at the first
 * failure, leaving `factory` null, so callers check it before creating anything. Destruction
 * releases the factory, calls ModuleExit when the library opened and exports it, then closes the
 * library. Copying is deleted so that this teardown runs once per load.
 */
#pragma once

// The built VST3 module loaded as a host loads it: the library opened, its
// entry called, its factory and the classes of its component and controller
// found. Include after the SDK's headers (juce_VST3Headers.h).

#include <juce_core/juce_core.h>

#include <cstring>
#include <dlfcn.h>

namespace bchost
{
struct Vst3Module
{
    Vst3Module()
    {
        using namespace Steinberg;
        const auto library = juce::File (BC_VST3_PATH).getChildFile ("Contents/x86_64-linux/Brindlecrest.so");
        handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*) ()> (dlsym (handle, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! entry (handle))
            return;
        factory = getFactory();
        // The null check in the condition also covers a GetPluginFactory that returns nothing.
        // When several classes share a category, the last one scanned wins.
        for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            PClassInfo info {};
            factory->getClassInfo (i, &info);
            if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
                std::memcpy (componentClass, info.cid, sizeof (TUID));
            if (std::strcmp (info.category, kVstComponentControllerClass) == 0)
                std::memcpy (controllerClass, info.cid, sizeof (TUID));
        }
    }

    ~Vst3Module()
    {
        if (factory != nullptr)
            factory->release();
        // The exit function is looked up only when the library opened, and is called before
        // dlclose unloads its code.
        if (auto exit = reinterpret_cast<bool (*)()> (handle != nullptr ? dlsym (handle, "ModuleExit") : nullptr))
            exit();
        if (handle != nullptr)
            dlclose (handle);
    }

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    void* handle = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::TUID componentClass {}, controllerClass {};
};
} // namespace bchost

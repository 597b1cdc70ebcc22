// The built VST3 module's window, as a host on a scaled display drives it
// through the SDK's interfaces: the content scale set, and set again while
// the view is open, gives the size the view reports, times the user's zoom
// from the settings file.

#include <gtest/gtest.h>

#include "ScopedFolderVariable.h"

#include "HostFixture.h"

// Set before the include, and that include placed before Vst3Module.h, which needs the SDK's
// declarations already seen.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include "Vst3Module.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <utility>

namespace
{
using namespace Steinberg;

// The pointer returned carries a reference of its own, so each caller releases it, as the
// destructor and the test below do. It is null when the object lacks the interface, since `result`
// starts null.
template <typename Interface>
Interface* query (FUnknown* object)
{
    void* result = nullptr;
    object->queryInterface (Interface::iid, &result);
    return static_cast<Interface*> (result);
}

/** The module with one component and its controller, connected as a host
    connects them. */
struct Plugin
{
    // Each step returns at the first failure, so `ready()` is true only when both instances were
    // created, initialised and connected to each other in both directions.
    Plugin()
    {
        if (module.factory == nullptr)
            return;
        void* created = nullptr;
        if (module.factory->createInstance (module.componentClass, Vst::IComponent::iid, &created) != kResultOk)
            return;
        component = static_cast<Vst::IComponent*> (created);
        if (module.factory->createInstance (module.controllerClass, Vst::IEditController::iid, &created) != kResultOk)
            return;
        controller = static_cast<Vst::IEditController*> (created);
        component->initialize (nullptr);
        controller->initialize (nullptr);
        componentPoint = query<Vst::IConnectionPoint> (component);
        controllerPoint = query<Vst::IConnectionPoint> (controller);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
    }

    // Undoes the constructor in reverse: disconnect, drop the queried connection references, then
    // terminate and release. This body runs before `module` is destroyed, so the library is still
    // loaded while its objects are released.
    ~Plugin()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    bool ready() const { return componentPoint != nullptr && controllerPoint != nullptr; }

    bchost::Vst3Module module;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};

/** What the view reports as its size. */
std::pair<int, int> sizeOf (IPlugView& view)
{
    // The rect starts zeroed, so a failed getSize yields 0 by 0 and fails the comparison as well
    // as the EXPECT.
    ViewRect r {};
    EXPECT_EQ (view.getSize (&r), kResultTrue);
    return { r.getWidth(), r.getHeight() };
}

} // namespace

TEST (Vst3Editor, ContentScaleTimesTheUserZoomIsTheSizeTheViewReports)
{
    bctest::ScopedFolderVariable config ("XDG_CONFIG_HOME");
    Plugin plugin;
    // dlerror gives the loader's message when the module failed to open.
    ASSERT_TRUE (plugin.ready()) << dlerror();

    struct Case
    {
        const char* settings; ///< the settings file's text; none when null
        std::pair<int, int> atOne, atTwo;
    };
    // Expected sizes follow base times zoom times scale: 1300 by 730 at zoom 150 is 1950 by 1095,
    // doubled to 3900 by 2190 at scale 2. The case without a file must come first, because the
    // file written by a later case stays in the folder.
    const Case cases[] = {
        { nullptr, { 1300, 730 }, { 2600, 1460 } },
        { "zoom=150\n", { 1950, 1095 }, { 3900, 2190 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.settings != nullptr ? c.settings : "no settings file");
        if (c.settings != nullptr)
        {
            const auto file = config.folder.getChildFile ("brindlecrest/editor.settings");
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithText (c.settings));
        }

        // A fresh view for each case, released with its scaling interface at the end of the case.
        auto* view = plugin.controller->createView (Vst::ViewType::kEditor);
        ASSERT_NE (view, nullptr);
        auto* scaling = query<IPlugViewContentScaleSupport> (view);
        ASSERT_NE (scaling, nullptr);

        EXPECT_EQ (sizeOf (*view), c.atOne);
        EXPECT_EQ (scaling->setContentScaleFactor (2.0f), kResultTrue);
        EXPECT_EQ (sizeOf (*view), c.atTwo);
        // Setting the scale back to 1 checks that the size shrinks again and not only grows.
        EXPECT_EQ (scaling->setContentScaleFactor (1.0f), kResultTrue);
        EXPECT_EQ (sizeOf (*view), c.atOne);

        scaling->release();
        view->release();
    }
}

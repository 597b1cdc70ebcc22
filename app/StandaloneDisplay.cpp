// Reads the X settings manager's window scaling factor. Kept apart from the
// rest of the app: Xlib's headers define names (None, Window, Display) that
// the framework's code uses for other things.

#include "StandaloneDisplay.h"

#include "DesktopScale.h"

#include <X11/Xlib.h>

#include <string>

namespace standalone
{
std::optional<int> xsettingsWindowScale()
{
    ::Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return std::nullopt;
    std::optional<int> scale;
    const std::string selectionName = "_XSETTINGS_S" + std::to_string (DefaultScreen (display));
    const Atom selection = XInternAtom (display, selectionName.c_str(), True);
    const Atom property = XInternAtom (display, "_XSETTINGS_SETTINGS", True);
    if (selection != None && property != None)
        if (const ::Window owner = XGetSelectionOwner (display, selection); owner != None)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, left = 0;
            unsigned char* data = nullptr;
            // At most a megabyte of settings (the length is in 32-bit units).
            if (XGetWindowProperty (display, owner, property, 0, 1 << 18, False, property, &type, &format, &count,
                                    &left, &data)
                    == Success
                && data != nullptr)
            {
                if (type == property && format == 8)
                    scale = app::xsettingsInteger (data, count, "Gdk/WindowScalingFactor");
                XFree (data);
            }
        }
    XCloseDisplay (display);
    return scale;
}
} // namespace standalone

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The scale the desktop asks applications to draw at, for the Standalone
// app's window: GDK_SCALE when the user sets it (as GTK applications take
// it), else the X settings' window scaling factor (what GNOME and other
// desktops set at 200 %), else the framework's own idea of the display.

namespace app
{
/** GDK_SCALE's value: a whole number from 1 to 4 (GTK takes only whole
    numbers); nothing for anything else. */
std::optional<double> scaleFromGdkVariable (const juce::String& value);

/** The integer setting NAME in the contents of an X settings property
    (the _XSETTINGS_SETTINGS property of the settings manager), in either
    byte order. Nothing when it is absent, not an integer, or the data is
    malformed: the data comes from another program and is read warily. */
std::optional<int> xsettingsInteger (const void* data, size_t size, const char* name);

/** The desktop's scale, from the sources above in that order; FRAMEWORK is
    the scale the framework found for the main display (1 when unsure).
    Kept between 1 and 4. */
double desktopScale (const std::optional<double>& gdk, const std::optional<int>& xsettings, double framework);
} // namespace app

#pragma once

#include <optional>

namespace standalone
{
/** The X settings manager's window scaling factor (Gdk/WindowScalingFactor),
    when a settings manager runs on the display and sets one. */
std::optional<int> xsettingsWindowScale();
} // namespace standalone

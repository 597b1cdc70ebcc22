#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The user's own zoom of the amplifier window, on top of the scale the host
// or the display asks for. It is one choice per user, shared by every
// instance in every host, kept in a small text file in the user's
// configuration folder:
//
//     zoom=150
//
// or "zoom=follow" for the host's scale alone. It is neither a parameter nor
// part of a saved state: a session opened on another computer shows the
// window at that user's zoom.

namespace editorzoom
{
/** The zooms offered, in percent, smallest first; Ctrl+plus and Ctrl+minus
    step through them. */
inline constexpr std::array<int, 6> steps { 75, 100, 125, 150, 175, 200 };

/** The choice that adds no zoom of its own: the window follows the host's or
    the display's scale alone (a zoom of 1). */
inline constexpr int followHost = 0;

/** Whether CHOICE is followHost or one of the steps. */
bool isChoice (int choice) noexcept;

/** The factor a choice multiplies the host's scale by: 1 for followHost,
    else its percentage / 100. */
float factorOf (int choice) noexcept;

/** The choice one step larger (DIRECTION > 0) or smaller than CHOICE, which
    stays at the ends; followHost counts as 100 %. */
int stepFrom (int choice, int direction) noexcept;

/** The menu's words for a choice: "150 %", "Follow the host/display". */
juce::String nameOf (int choice);

/** The choice in the contents of a settings file, or followHost when the
    text holds none that is valid. */
int parse (const juce::String& contents);

/** The settings file's contents for a choice. */
juce::String format (int choice);

/** $XDG_CONFIG_HOME/brindlecrest/editor.settings, or
    ~/.config/brindlecrest/editor.settings when that variable is unset or not
    an absolute path (as the XDG base directory rules say). */
juce::File userSettingsFile();

/** The choice kept in FILE; followHost when FILE is unset, missing,
    unreadable, larger than any settings file of ours, or holds no valid
    choice. */
int read (const juce::File& file);

/** Keeps CHOICE in FILE, creating its folder. The text goes to a temporary
    file beside it that is then renamed over it, so that a reader (another
    instance, another host) sees the old file or the new one, never a part.
    False when anything fails; FILE is then as it was. */
bool write (const juce::File& file, int choice);
} // namespace editorzoom

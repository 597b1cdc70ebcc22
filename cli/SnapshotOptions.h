#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** The snapshot command's options, read and checked. */
namespace cli::snapshot
{
struct SnapshotOptions
{
    juce::String control;             // the kind of control, empty for the whole window
    juce::String output;              // the PNG file to write
    std::optional<double> value;      // the control's value in its own range
    std::optional<juce::Point<int>> size;
    int zoom = 1;                     // drawn this many times larger, for a close look
    juce::String name, caption;       // component name and caption where the control has them
    bool hover = false;               // buttons drawn as under the mouse
    juce::String background;          // RRGGBB, AARRGGBB or "none"; empty for the kind's own
    juce::StringArray settings;       // --set ID=VALUE, for the whole window
};

/** Reads the arguments; returns an error message, or nothing when they are fine. */
juce::String parse (const juce::StringArray& args, SnapshotOptions& o);

/** The --background colour: RRGGBB, AARRGGBB or "none"; `fallback` when
    none was given; nothing when the text is not a colour. */
std::optional<juce::Colour> parseBackground (const juce::String& s, juce::Colour fallback);
} // namespace cli::snapshot

#pragma once

#include "SnapshotOptions.h"

/** The pictures the snapshot command draws offscreen: the whole editor window
    for a fresh processor, the amplifier panel with its controls in place, or
    one control with its look-and-feel. Each returns an empty image and sets
    `error` when it cannot draw (bad settings, a picture too large). */
namespace cli::snapshot
{
/** The editor window as it opens for a fresh processor with the given
    settings, once its timer has run. */
juce::Image drawWindow (const SnapshotOptions& o, juce::String& error);

/** One control (or the whole amplifier panel, for "amp-panel"). */
juce::Image drawControl (const SnapshotOptions& o, juce::String& error);
} // namespace cli::snapshot

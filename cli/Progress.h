#pragma once

#include <juce_core/juce_core.h>

/** A progress bar on standard error, drawn when the output goes to a
    terminal and the render is long enough to be worth watching (over two
    seconds of audio). Redrawn at most ten times a second. */
namespace cli
{
class Progress
{
public:
    Progress (juce::int64 total, int rate, bool enabled);

    /** Shows `done` samples of the total. */
    void update (juce::int64 done);

    /** Clears the bar's line. */
    void finish();

    /** Changes the total, as more of it becomes known. */
    void setTotal (juce::int64 total) { totalSamples = std::max<juce::int64> (1, total); }

private:
    juce::int64 totalSamples;
    int sampleRate;
    bool active;
    juce::uint32 lastDraw = 0;
};
} // namespace cli

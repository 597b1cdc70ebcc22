// The progress bar of long renders and batches.

#include "Progress.h"

#include <cmath>
#include <iostream>
#include <string>
#include <unistd.h>

namespace cli
{
// The total is kept at least 1 so the fraction never divides by zero; the bar is drawn only when
// enabled, for more than two seconds of audio, with standard error on a terminal.
Progress::Progress (juce::int64 total, int rate, bool enabled)
    : totalSamples (std::max<juce::int64> (1, total)), sampleRate (rate),
      active (enabled && total > 2 * rate && isatty (STDERR_FILENO))
{
}

void Progress::update (juce::int64 done)
{
    if (! active)
        return;
    const auto now = juce::Time::getMillisecondCounter();
    // Skips redraws within 100 ms, except once done reaches the total, so the final state is
    // always shown.
    if (now - lastDraw < 100 && done < totalSamples)
        return;
    lastDraw = now;
    const double fraction = juce::jlimit (0.0, 1.0, (double) done / (double) totalSamples);
    const int width = 30;
    // Example: a fraction of 0.5 fills 15 of the 30 cells.
    const int filled = (int) std::round (fraction * width);
    std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ') << "] "
              << juce::String (fraction * 100.0, 0) << "%  " << juce::String ((double) done / sampleRate, 1) << " s of "
              << juce::String ((double) totalSamples / sampleRate, 1) << " s" << std::flush;
}

void Progress::finish()
{
    // 72 spaces blank the bar's line, and the carriage return leaves the cursor at its start for
    // the next output.
    if (active)
        std::cerr << "\r" << std::string (72, ' ') << "\r" << std::flush;
}
} // namespace cli

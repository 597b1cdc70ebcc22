#pragma once

#include "RenderOptions.h"

#include <functional>

/** One render: one input (or the demo riff) through a fresh processor into
    one output file. The single render and every job of a batch run this same
    function, so a batch's outputs are byte for byte the single renders'. */
namespace cli::render
{
/** One file to render: where from (none for the demo riff), where to, and
    the settings it adds to the common ones (a point of a sweep). */
struct Job
{
    juce::String input;       ///< As given; empty for the demo riff.
    juce::String output;      ///< As given or as made up for a batch.
    juce::StringArray extra;  ///< --set settings of this job alone.
};

/** What came of one job. */
struct JobResult
{
    bool ok = false;
    juce::String message;     ///< The error, or a warning about the input.
    double seconds = 0.0;     ///< Audio written.
    int rate = 0;
    float peak = 0.0f;
    double lufs = 0.0;        ///< Integrated loudness of the output (EBU R 128).
    double truePeakDb = 0.0;  ///< True peak of the output in dBTP.
};

/** Renders one job with the common options, the same way whether alone or in
    a batch: a batch's outputs are byte for byte the single renders'. Tells
    `planned` how many samples it will process once it knows, and `advanced`
    each block's count, for a progress bar. Throws RenderError. */
JobResult renderJob (const RenderOptions& options, const Job& job, const std::function<void (juce::int64)>& planned,
                     const std::function<void (juce::int64)>& advanced);

/** A peak level as text in dBFS. */
juce::String peakText (float peak);

/** The output's level for a report: "peak -3.2 dBFS, -14.1 LUFS, true peak
    -2.9 dBTP", or "silent" when every sample is zero. */
juce::String levelText (const JobResult& result);
} // namespace cli::render

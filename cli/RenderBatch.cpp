// The batch: the grid of jobs, the worker threads, the progress and the
// summary.

#include "RenderBatch.h"

#include "Commands.h"
#include "Interrupt.h"
#include "Progress.h"
#include "RenderJob.h"
#include "RenderSettings.h"

#include "plugin/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

namespace cli::render
{
namespace
{
/** The audio files of a folder, in name order (not its subfolders). */
juce::StringArray audioFilesIn (const juce::File& folder, const juce::String& shownAs)
{
    juce::StringArray files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto ext = entry.getFile().getFileExtension().toLowerCase();
        if (juce::StringArray { ".wav", ".wave", ".aif", ".aiff", ".aifc", ".flac", ".ogg", ".rf64", ".w64", ".caf" }.contains (ext))
            files.add (shownAs.trimCharactersAtEnd ("/") + "/" + entry.getFile().getFileName());
    }
    files.sort (true);
    return files;
}

/** The jobs of a batch: every input file (folders expanded) times every
    point of the sweep grid, each output named after its input and its point. */
std::vector<Job> batchJobs (const RenderOptions& options)
{
    juce::StringArray inputs;
    for (const auto& in : options.inputs)
    {
        const auto file = fileFromArgument (in);
        if (file.isDirectory())
        {
            const auto found = audioFilesIn (file, in);
            if (found.isEmpty())
                throw RenderError { "folder '" + in + "' holds no WAV or AIFF file" };
            inputs.addArray (found);
        }
        else
            inputs.add (in); // a missing or bad file fails as its own job
    }
    if (inputs.isEmpty())
        inputs.add ({}); // the demo riff

    // The sweep grid: every combination, the first ID varying slowest.
    std::vector<juce::StringArray> points { {} };
    for (const auto& sweep : options.sweeps)
    {
        std::vector<juce::StringArray> next;
        for (const auto& point : points)
            for (const auto& value : sweep.values)
            {
                auto p = point;
                p.add (sweep.id + "=" + value);
                next.push_back (p);
            }
        points = next;
    }

    // Settings that cannot work fail here, once, not in every job.
    {
        auto probe = std::make_unique<BrindlecrestAudioProcessor>();
        if (options.preset.isNotEmpty())
            applyPreset (*probe, options.preset);
        for (const auto& s : options.settings)
            applySetting (*probe, s);
        for (const auto& sweep : options.sweeps)
            for (const auto& value : sweep.values)
                applySetting (*probe, sweep.id + "=" + value);
    }

    std::vector<Job> jobs;
    std::set<juce::String> names;
    const auto folder = options.output.trimCharactersAtEnd ("/");
    for (const auto& in : inputs)
        for (const auto& point : points)
        {
            auto name = in.isEmpty() ? juce::String ("demo") : juce::File::createFileWithoutCheckingPath (
                                                                   fileFromArgument (in).getFullPathName())
                                                                   .getFileNameWithoutExtension();
            for (const auto& setting : point)
                name << "_" << setting.replaceCharacter ('=', '-');
            name = juce::File::createLegalFileName (name) + ".wav";
            if (! names.insert (name).second)
                throw RenderError { "two inputs would both be written to '" + folder + "/" + name
                                    + "'; give them different names or render them apart" };
            jobs.push_back ({ in, folder + "/" + name, point });
        }
    // --shard I/N: every N-th job from the I-th, in the grid's fixed order,
    // so that N machines given 1/N to N/N render disjoint shares that
    // together are the whole batch, with no coordination.
    if (options.shards > 1)
    {
        std::vector<Job> share;
        for (size_t j = (size_t) options.shard; j < jobs.size(); j += (size_t) options.shards)
            share.push_back (jobs[j]);
        jobs = share;
    }
    return jobs;
}
} // namespace

/** A batch: several inputs and/or a sweep, into a folder, on worker threads. */
int renderBatch (const RenderOptions& options)
{
    const auto folder = fileFromArgument (options.output);
    if (folder.existsAsFile())
        throw RenderError { "'" + options.output + "' is a file; a batch writes into a folder" };
    // Every check that can refuse the batch comes before the folder is made,
    // so a refused batch leaves nothing behind.
    const auto jobs = batchJobs (options);
    if (! folder.isDirectory() && ! folder.createDirectory())
        throw RenderError { "cannot create the folder '" + options.output + "'" };

    // Everything a worker thread might reach for the first time is set up
    // here, on one thread: the message queue the processor's meters post to.
    juce::MessageManager::getInstance();

    const int workers = std::max (1, std::min (options.jobs, (int) jobs.size()));
    std::atomic<size_t> next { 0 };
    std::atomic<juce::int64> done { 0 }, total { 0 };
    std::mutex lock;
    std::vector<std::pair<size_t, JobResult>> finished; // guarded by lock
    const auto started = juce::Time::getMillisecondCounterHiRes();

    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back ([&] {
            for (size_t j; (j = next.fetch_add (1)) < jobs.size() && ! cli::interrupted();)
            {
                JobResult r;
                try
                {
                    r = renderJob (
                        options, jobs[j], [&] (juce::int64 n) { total.fetch_add (n); },
                        [&] (juce::int64 n) { done.fetch_add (n); });
                }
                catch (const RenderError& e)
                {
                    r.ok = false;
                    r.message = e.message;
                }
                const std::lock_guard<std::mutex> guard (lock);
                finished.emplace_back (j, r);
            }
        });

    // One progress bar over every job; a line per file as it is done. The
    // total grows as the jobs learn their lengths; it starts at a guess of
    // ten seconds a file, which also decides whether the bar is worth drawing.
    const auto expectedRate = options.rate.value_or (48000);
    Progress progress ((juce::int64) jobs.size() * 10 * expectedRate, expectedRate, ! options.quiet);
    size_t reported = 0, failures = 0;
    auto report = [&] {
        std::vector<std::pair<size_t, JobResult>> batch;
        {
            const std::lock_guard<std::mutex> guard (lock);
            batch.assign (finished.begin() + (long) reported, finished.end());
            reported = finished.size();
        }
        if (! batch.empty())
            progress.finish();
        for (const auto& [j, r] : batch)
        {
            const auto& job = jobs[j];
            const auto from = job.input.isEmpty() ? juce::String ("demo riff") : job.input;
            if (r.ok)
            {
                if (! options.quiet)
                    std::cout << "ok      " << from << " -> " << job.output << "  (" << juce::String (r.seconds, 2)
                              << " s, " << levelText (r) << ")"
                              << (r.message.isNotEmpty() ? "  warning: " + r.message : juce::String()) << std::endl;
            }
            else
            {
                ++failures;
                std::cerr << "FAILED  " << from << ": " << r.message << std::endl;
            }
        }
    };
    for (report(); reported < jobs.size() && ! cli::interrupted(); report())
    {
        progress.setTotal (std::max (total.load(), done.load() + 1));
        progress.update (done.load());
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    // All done, or interrupted: the workers stop at their next block.
    for (auto& t : threads)
        t.join();
    report();
    progress.finish();

    if (cli::interrupted())
        return cli::fail ("interrupted; the files not finished were not written");

    const double elapsed = std::max (1.0e-6, (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
    if (! options.quiet)
        std::cout << (jobs.size() - failures) << " of " << jobs.size() << " files rendered in "
                  << juce::String (elapsed, 2) << " s on " << workers << (workers == 1 ? " thread" : " threads")
                  << (failures > 0 ? ", " + juce::String ((int) failures) + " failed" : juce::String()) << std::endl;
    return failures > 0 ? 1 : 0;
}
} // namespace cli::render

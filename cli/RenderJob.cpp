// One render, from the input through the processor into a safely written
// WAV file.

#include "RenderJob.h"

#include "AudioInput.h"
#include "AudioOutput.h"
#include "InputFile.h"
#include "Loudness.h"
#include "Interrupt.h"
#include "ParameterSettings.h"
#include "RenderSettings.h"
#include "RenderSources.h"
#include "SafeOutput.h"

#include "plugin/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace cli::render
{
namespace
{
/** True when both paths lead to the same file (the same device and inode),
    whatever links or spellings lead there. */
bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat sa {}, sb {};
    return ::stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

/** Where the output really goes (see resolveOutputTarget). Throws when it
    is not a place a file may be written. */
juce::File resolveOutput (const juce::String& argument)
{
    juce::File target;
    if (const auto problem = cli::resolveOutputTarget (fileFromArgument (argument), argument, target); problem.isNotEmpty())
        throw RenderError { problem };
    return target;
}
} // namespace

JobResult renderJob (const RenderOptions& options, const Job& job, const std::function<void (juce::int64)>& planned,
                     const std::function<void (juce::int64)>& advanced)
{
    JobResult result;
    const auto outFile = resolveOutput (job.output);
    if (options.stateFile.isNotEmpty() && isSameFile (fileFromArgument (options.stateFile), outFile))
        throw RenderError { "the output would overwrite the state file" };

    // The input, and the rate the amplifier runs at.
    std::unique_ptr<Source> source;
    int rate = options.rate.value_or (48000);
    if (job.input.isNotEmpty())
    {
        const auto inFile = fileFromArgument (job.input);
        auto opened = cli::openRegularFile (inFile, job.input);
        if (opened.stream == nullptr)
            throw RenderError { "input " + opened.error };
        if (isSameFile (inFile, outFile))
            throw RenderError { "the output would overwrite the input" };

        auto input = cli::openAudioInput (std::move (opened.stream), job.input);
        if (input.error.isNotEmpty())
            throw RenderError { input.error };
        result.message = input.warning;

        const int inputRate = (int) input.reader->sampleRate;
        const bool native = input.reader->sampleRate == inputRate
                            && std::find (std::begin (supportedRates), std::end (supportedRates), inputRate) != std::end (supportedRates);
        if (! options.rate.has_value() && native)
            rate = inputRate;
        source = makeFileSource (std::move (input), job.input, options.mix, rate);
    }
    else
    {
        source = makeDemoSource (rate);
    }

    // The amplifier, set up as a host would: mono in, mono out, offline.
    auto processor = presets::makeOfflineProcessor (1);
    if (options.preset.isNotEmpty())
        applyPreset (*processor, options.preset);
    if (options.stateFile.isNotEmpty())
        applyStateFile (*processor, options.stateFile);
    for (const auto& s : options.settings)
        applySetting (*processor, s);
    for (const auto& s : job.extra)
        applySetting (*processor, s);
    // The factor a state carries stands unless --oversample gives one.
    if (options.oversample.has_value())
        processor->setValveOversampling (*options.oversample);
    processor->setRateAndBufferSizeDetails (rate, options.block);
    processor->prepareToPlay (rate, options.block);
    // Oversampled valve stages delay the output: that many more samples are
    // played and the first ones dropped, so the render lines up with the
    // input sample for sample.
    juce::int64 toSkip = processor->getLatencySamples();

    // The output, written aside and renamed into place when complete.
    cli::SafeOutput output (outFile, job.output);
    if (output.error().isNotEmpty())
        throw RenderError { output.error() };
    juce::String formatError;
    auto writer = cli::makeAudioFileWriter (output, job.output, rate, options.asFloat, formatError);
    if (writer == nullptr)
        throw RenderError { formatError };

    // The tail: a fixed length, or until the output has rung out.
    const bool ringOut = ! options.tail.has_value();
    const auto tailSamples = (juce::int64) std::llround (options.tail.value_or (ringOutLimitSeconds) * rate) + toSkip;
    RingOut ringing (rate);
    planned (source->expectedLength() + (ringOut ? 2 * rate : tailSamples));

    juce::AudioBuffer<float> buffer (1, options.block);
    juce::MidiBuffer midi;
    juce::int64 written = 0, tailDone = 0;
    float peak = 0.0f;
    bool inputOver = false;
    LoudnessMeter loudness (rate);

    while (! cli::interrupted())
    {
        if (ringOut && inputOver && ringing.rungOut())
            break;
        float* x = buffer.getWritePointer (0);
        int n = 0;
        if (! inputOver)
        {
            n = source->read (x, options.block);
            inputOver = n < options.block;
        }
        // The tail: silence after the input, to the end of the block.
        const int room = options.block - n;
        const int silence = (int) std::min<juce::int64> (room, tailSamples - tailDone);
        if (inputOver && silence > 0)
        {
            std::fill (x + n, x + n + silence, 0.0f);
            n += silence;
            tailDone += silence;
        }
        if (n == 0)
            break;

        buffer.setSize (1, n, true, false, true);
        processor->processBlock (buffer, midi);
        const float* y = buffer.getReadPointer (0);
        const int skipped = (int) std::min<juce::int64> (toSkip, n);
        toSkip -= skipped;
        y += skipped;
        n -= skipped;
        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (y[i]));
        ringing.add (y, n);
        loudness.add (y, n);
        if (! writer->write (y, n) || output.error().isNotEmpty())
            throw RenderError { output.error().isNotEmpty() ? output.error() : "writing '" + job.output + "' failed" };
        buffer.setSize (1, options.block, false, false, true);
        written += n;
        advanced (n);
    }

    if (ringOut && tailDone >= tailSamples && ! ringing.rungOut())
    {
        const auto note = "the output was still ringing when the tail reached its " + juce::String ((int) ringOutLimitSeconds)
                          + " s limit; give --tail SECONDS for a longer one";
        result.message = result.message.isEmpty() ? note : result.message + "; " + note;
    }

    if (cli::interrupted())
        throw RenderError { "interrupted; no output written" };

    const bool finished = writer->finish();
    writer.reset();
    if (! finished && output.error().isEmpty())
        throw RenderError { "finishing '" + job.output + "' failed" };
    if (! output.commit())
        throw RenderError { output.error() };

    result.ok = true;
    result.seconds = (double) written / rate;
    result.rate = rate;
    result.peak = peak;
    result.lufs = loudness.integratedLufs();
    result.truePeakDb = loudness.truePeakDb();
    return result;
}

juce::String levelText (const JobResult& r)
{
    if (r.peak == 0.0f)
        return "silent";
    auto text = "peak " + peakText (r.peak);
    if (std::isfinite (r.lufs))
        text << ", " << juce::String (r.lufs, 1) << " LUFS";
    if (std::isfinite (r.truePeakDb))
        text << ", true peak " << juce::String (r.truePeakDb, 1) << " dBTP";
    return text;
}

juce::String peakText (float peak)
{
    return juce::String (peak > 0.0f ? 20.0 * std::log10 ((double) peak) : -200.0, 1) + " dBFS";
}
} // namespace cli::render

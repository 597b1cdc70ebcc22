// brindlecrest render: plays an audio file (or the built-in demo riff) through
// the amplifier offline, driving the processor exactly as a host does.

#include "AudioInput.h"
#include "Commands.h"
#include "DemoRiff.h"
#include "FactoryPresets.h"
#include "InputFile.h"
#include "Interrupt.h"
#include "ParameterSettings.h"
#include "SafeOutput.h"

#include "plugin/PluginProcessor.h"
#include "plugin/SavedState.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <samplerate.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
const char* const usage =
    "Usage: brindlecrest render [INPUT] -o OUTPUT.wav [options]\n"
    "       brindlecrest render INPUT... -o FOLDER [--sweep ID=V1,V2,...]... [-j N] [options]\n"
    "\n"
    "Plays INPUT (WAV or AIFF, any bit depth, mono or stereo) through the amplifier\n"
    "and writes a mono WAV file. Without INPUT it plays the built-in demo riff.\n"
    "\n"
    "Several inputs, a folder of them (its WAV and AIFF files), a --sweep or an\n"
    "output folder make a batch: every input is rendered at every point of the\n"
    "sweep grid into FOLDER, each output named after its input and its settings\n"
    "(guitar.wav with --sweep cab=3,5 gives guitar_cab-3.wav and guitar_cab-5.wav),\n"
    "on N threads at once, with one progress bar and a line per file. A file that\n"
    "fails is reported and skipped; the exit status is 1 when any failed. Each\n"
    "output is byte for byte what a single render of it gives.\n"
    "\n"
    "Options:\n"
    "  -o, --output PATH   the WAV file to write, or the folder of a batch (required)\n"
    "  --set ID=VALUE      set a parameter in its own units, e.g. --set cab=3,\n"
    "                      --set reverb=0.4, --set chanelDrive=on (repeatable;\n"
    "                      'brindlecrest params' lists IDs and ranges)\n"
    "  --preset NAME       start from a factory preset ('brindlecrest presets' lists\n"
    "                      them); --state and --set apply on top of it\n"
    "  --state FILE        start from a saved state: a host's state block or its XML\n"
    "  --sweep ID=V1,V2,.. render at each of these values of a parameter\n"
    "                      (repeatable: every combination is rendered)\n"
    "  -j, --jobs N        files rendered at once in a batch (default: the number\n"
    "                      of processor cores)\n"
    "  --rate HZ           the rate to run at: 44100, 48000, 88200, 96000, 176400\n"
    "                      or 192000 (default: the input's rate when it is one of\n"
    "                      these, else 48000; other input rates are converted)\n"
    "  --block N           samples per block handed to the amplifier (default 512)\n"
    "  --tail SECONDS      silence added after the input, to let the reverb and\n"
    "                      the delay ring out (default 2)\n"
    "  --mix               mix all input channels down (default: the first channel)\n"
    "  --float             write 32-bit float samples (default: 24-bit integer)\n"
    "  -q, --quiet         no progress bar and no summary\n";

const int supportedRates[] = { 44100, 48000, 88200, 96000, 176400, 192000 };

/** One --sweep: a parameter and the values to render it at. */
struct Sweep
{
    juce::String id;
    juce::StringArray values;
};

struct RenderOptions
{
    juce::StringArray inputs; ///< Files or folders; none for the demo riff.
    juce::String output, stateFile, preset;
    juce::StringArray settings;
    std::vector<Sweep> sweeps;
    std::optional<int> rate;
    int block = 512;
    double tail = 2.0;
    int jobs = std::max (1, (int) std::thread::hardware_concurrency());
    bool mix = false, asFloat = false, quiet = false;
};

/** Thrown for any error the user can act on; the message is one line. */
struct RenderError
{
    juce::String message;
};

using presets::parseNumber;

RenderOptions parseOptions (const juce::StringArray& args)
{
    RenderOptions o;
    auto needValue = [&] (int& i) -> juce::String {
        if (i + 1 >= args.size())
            throw RenderError { "option " + args[i] + " needs a value" };
        return args[++i];
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        double number = 0.0;
        if (a == "-o" || a == "--output")
            o.output = needValue (i);
        else if (a == "--set")
            o.settings.add (needValue (i));
        else if (a == "--state")
        {
            o.stateFile = needValue (i);
            if (o.stateFile.isEmpty())
                throw RenderError { "--state needs a file" };
        }
        else if (a == "--preset")
        {
            o.preset = needValue (i);
            if (o.preset.trim().isEmpty())
                throw RenderError { "--preset needs a preset's name (see 'brindlecrest presets')" };
        }
        else if (a == "--rate")
        {
            const auto v = needValue (i);
            // Compared as a double: a huge value must never reach an int conversion.
            if (! parseNumber (v, number)
                || std::none_of (std::begin (supportedRates), std::end (supportedRates), [number] (int r) { return (double) r == number; }))
                throw RenderError { "--rate " + v + " is not a rate the amplifier runs at (44100, 48000, 88200, 96000, 176400, 192000)" };
            o.rate = (int) number;
        }
        else if (a == "--block")
        {
            const auto v = needValue (i);
            if (! parseNumber (v, number) || number != std::floor (number) || number < 1 || number > 65536)
                throw RenderError { "--block " + v + " must be a whole number from 1 to 65536" };
            o.block = (int) number;
        }
        else if (a == "--tail")
        {
            const auto v = needValue (i);
            if (! parseNumber (v, number) || number < 0 || number > 600)
                throw RenderError { "--tail " + v + " must be a number of seconds from 0 to 600" };
            o.tail = number;
        }
        else if (a == "--sweep")
        {
            const auto v = needValue (i);
            Sweep sweep { v.upToFirstOccurrenceOf ("=", false, false).trim(),
                          juce::StringArray::fromTokens (v.fromFirstOccurrenceOf ("=", false, false), ",", "") };
            sweep.values.trim();
            sweep.values.removeEmptyStrings();
            if (! v.containsChar ('=') || sweep.id.isEmpty() || sweep.values.isEmpty())
                throw RenderError { "--sweep " + v + " is not of the form ID=V1,V2,..." };
            o.sweeps.push_back (sweep);
        }
        else if (a == "-j" || a == "--jobs")
        {
            const auto v = needValue (i);
            if (! parseNumber (v, number) || number != std::floor (number) || number < 1 || number > 256)
                throw RenderError { "-j " + v + " must be a whole number of threads from 1 to 256" };
            o.jobs = (int) number;
        }
        else if (a == "--mix")
            o.mix = true;
        else if (a == "--float")
            o.asFloat = true;
        else if (a == "-q" || a == "--quiet")
            o.quiet = true;
        else if (a.startsWith ("-") && a != "-")
            throw RenderError { "unknown option " + a + " (try 'brindlecrest render --help')" };
        else
            o.inputs.add (a);
    }

    if (o.output.isEmpty())
        throw RenderError { "no output file given (use -o FILE.wav, or -o FOLDER for several inputs)" };
    return o;
}

juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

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

//==============================================================================
void applySetting (BrindlecrestAudioProcessor& processor, const juce::String& setting)
{
    if (const auto error = presets::applyParameterSetting (processor, setting); error.isNotEmpty())
        throw RenderError { error };
}

/** Starts from a factory preset. */
void applyPreset (BrindlecrestAudioProcessor& processor, const juce::String& name)
{
    if (const auto error = presets::presetSourceError(); error.isNotEmpty())
        throw RenderError { error };
    const auto* preset = presets::findFactoryPreset (name);
    if (preset == nullptr)
        throw RenderError { "no factory preset named '" + name + "' (see 'brindlecrest presets')" };
    if (const auto error = presets::applyFactoryPreset (processor, *preset); error.isNotEmpty())
        throw RenderError { error };
}

/** Loads a saved state: the binary block a host stores, or its XML text.
    The file is read once and parsed once. */
void applyStateFile (BrindlecrestAudioProcessor& processor, const juce::String& argument)
{
    // A saved state is a few kilobytes; anything far larger is not one, and
    // is never read into memory.
    constexpr juce::int64 maxStateBytes = 16 << 20;
    const auto name = fileFromArgument (argument).getFileName();
    auto opened = cli::openRegularFile (fileFromArgument (argument), argument);
    if (opened.stream == nullptr)
        throw RenderError { "cannot read the state file: " + opened.error };
    const auto size = opened.stream->getTotalLength();
    if (size > maxStateBytes)
        throw RenderError { "state file '" + name + "' is far too large for a saved state" };
    juce::MemoryBlock data;
    if (size < 0 || opened.stream->readIntoMemoryBlock (data, size) != (size_t) size)
        throw RenderError { "cannot read state file '" + argument + "'" };

    std::unique_ptr<juce::XmlElement> xml;
    juce::String why;
    if (data.getSize() < 4 || std::memcmp (data.getData(), "VC2!", 4) != 0)
    {
        // Bare XML, read by the same reader the processor uses.
        xml = SavedState::parseElement (static_cast<const char*> (data.getData()), data.getSize(), &why);
        if (xml == nullptr)
            throw RenderError { "state file '" + name + "' is neither a state block nor a state's XML (" + why + ")" };
    }
    else
    {
        xml = BrindlecrestAudioProcessor::parseStateBlock (data.getData(), (int) data.getSize(), &why);
        if (xml == nullptr)
            throw RenderError { "state file '" + name + "' is a damaged state block (" + why + ")" };
    }
    if (! processor.restoreState (*xml))
        throw RenderError { "state file '" + name + "' holds no Brindlecrest settings" };
}

//==============================================================================
/** Where the samples come from: an audio file, converted to the processing
    rate when needed, or the demo riff. Delivers mono blocks on request. */
class Source
{
public:
    virtual ~Source() = default;
    /** Fills up to n samples; returns how many, 0 at the end. */
    virtual int read (float* dest, int n) = 0;
    /** Expected number of samples at the processing rate. */
    virtual juce::int64 expectedLength() const = 0;
};

class DemoSource : public Source
{
public:
    explicit DemoSource (int rate) : samples (cli::synthesiseDemoRiff (rate)) {}
    int read (float* dest, int n) override
    {
        const int count = (int) std::min<size_t> ((size_t) n, samples.size() - position);
        std::copy_n (samples.data() + position, count, dest);
        position += (size_t) count;
        return count;
    }
    juce::int64 expectedLength() const override { return (juce::int64) samples.size(); }

private:
    std::vector<float> samples;
    size_t position = 0;
};

class FileSource : public Source
{
public:
    FileSource (cli::AudioInput input, const juce::String& shownAs, bool mixChannels, int outputRate)
        : reader (std::move (input.reader)), frames (input.frames), cutShort (std::move (input.cutShort)), name (shownAs),
          mix (mixChannels), ratio (outputRate / reader->sampleRate)
    {
        if (ratio != 1.0)
        {
            int error = 0;
            converter = src_new (SRC_SINC_BEST_QUALITY, 1, &error);
            if (converter == nullptr)
                throw RenderError { juce::String ("cannot start the sample-rate converter: ") + src_strerror (error) };
        }
    }
    ~FileSource() override
    {
        if (converter != nullptr)
            src_delete (converter);
    }

    int read (float* dest, int n) override
    {
        if (converter == nullptr)
            return readMono (dest, n);

        // Convert: feed the converter from the file until it has given n
        // samples or the input is over.
        int produced = 0;
        while (produced < n && ! finished)
        {
            if (pendingCount == 0 && ! inputEnded)
            {
                pendingCount = readMono (pending.data(), (int) pending.size());
                pendingStart = 0;
                inputEnded = pendingCount == 0;
            }
            SRC_DATA d {};
            d.data_in = pending.data() + pendingStart;
            d.input_frames = pendingCount;
            d.data_out = dest + produced;
            d.output_frames = n - produced;
            d.src_ratio = ratio;
            d.end_of_input = inputEnded ? 1 : 0;
            if (const int error = src_process (converter, &d))
                throw RenderError { juce::String ("sample-rate conversion failed: ") + src_strerror (error) };
            pendingStart += (int) d.input_frames_used;
            pendingCount -= (int) d.input_frames_used;
            produced += (int) d.output_frames_gen;
            if (inputEnded && d.output_frames_gen == 0)
                finished = true;
        }
        return produced;
    }

    juce::int64 expectedLength() const override
    {
        return (juce::int64) std::ceil ((double) frames * ratio);
    }

private:
    int readMono (float* dest, int n)
    {
        const auto left = frames - position;
        const int count = (int) std::min<juce::int64> (n, left);
        if (count <= 0)
            return 0;
        const int channels = (int) reader->numChannels;
        scratch.setSize (channels, count, false, false, true);
        if (! reader->read (&scratch, 0, count, position, true, channels > 1))
            throw RenderError { "reading the input file failed" };
        if (cutShort->load())
            throw RenderError { "'" + name + "' was cut short while it was read: it held " + juce::String ((double) position / reader->sampleRate, 2)
                                + " s of the " + juce::String ((double) frames / reader->sampleRate, 2) + " s it had when opened" };
        position += count;

        const float* first = scratch.getReadPointer (0);
        if (! mix || channels == 1)
        {
            std::copy_n (first, count, dest);
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                float sum = 0.0f;
                for (int ch = 0; ch < channels; ++ch)
                    sum += scratch.getSample (ch, i);
                dest[i] = sum / (float) channels;
            }
        }
        return count;
    }

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 frames; ///< What the file holds, whatever its header claims.
    std::shared_ptr<std::atomic<bool>> cutShort;
    juce::String name;
    bool mix;
    double ratio;
    SRC_STATE* converter = nullptr;
    juce::AudioBuffer<float> scratch;
    juce::int64 position = 0;
    std::vector<float> pending = std::vector<float> (8192);
    int pendingStart = 0, pendingCount = 0;
    bool inputEnded = false, finished = false;
};

//==============================================================================
/** A progress bar on standard error, drawn when the output goes to a
    terminal and the render is long enough to be worth watching. */
class Progress
{
public:
    Progress (juce::int64 total, int rate, bool enabled)
        : totalSamples (std::max<juce::int64> (1, total)), sampleRate (rate),
          active (enabled && total > 2 * rate && isatty (STDERR_FILENO))
    {
    }

    void update (juce::int64 done)
    {
        if (! active)
            return;
        const auto now = juce::Time::getMillisecondCounter();
        if (now - lastDraw < 100 && done < totalSamples)
            return;
        lastDraw = now;
        const double fraction = juce::jlimit (0.0, 1.0, (double) done / (double) totalSamples);
        const int width = 30;
        const int filled = (int) std::round (fraction * width);
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ') << "] "
                  << juce::String (fraction * 100.0, 0) << "%  " << juce::String ((double) done / sampleRate, 1) << " s of "
                  << juce::String ((double) totalSamples / sampleRate, 1) << " s" << std::flush;
    }

    void finish()
    {
        if (active)
            std::cerr << "\r" << std::string (72, ' ') << "\r" << std::flush;
    }

    /** Changes the total, as more of it becomes known. */
    void setTotal (juce::int64 total) { totalSamples = std::max<juce::int64> (1, total); }

private:
    juce::int64 totalSamples;
    int sampleRate;
    bool active;
    juce::uint32 lastDraw = 0;
};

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
};

/** Renders one job with the common options, the same way whether alone or in
    a batch: a batch's outputs are byte for byte the single renders'. Tells
    `planned` how many samples it will process once it knows, and `advanced`
    each block's count, for a progress bar. Throws RenderError. */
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
        source = std::make_unique<FileSource> (std::move (input), job.input, options.mix, rate);
    }
    else
    {
        source = std::make_unique<DemoSource> (rate);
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
    processor->setRateAndBufferSizeDetails (rate, options.block);
    processor->prepareToPlay (rate, options.block);

    // The output, written aside and renamed into place when complete.
    cli::SafeOutput output (outFile, job.output);
    if (output.error().isNotEmpty())
        throw RenderError { output.error() };
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = output.createStream();
        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), rate, 1, options.asFloat ? 32 : 24, {}, 0));
        if (writer == nullptr)
            throw RenderError { "cannot create a WAV file at " + juce::String (rate) + " Hz" };
        stream.release(); // the writer owns it now
    }

    const auto tailSamples = (juce::int64) std::llround (options.tail * rate);
    planned (source->expectedLength() + tailSamples);

    juce::AudioBuffer<float> buffer (1, options.block);
    juce::MidiBuffer midi;
    juce::int64 written = 0, tailDone = 0;
    float peak = 0.0f;
    bool inputOver = false;

    while (! cli::interrupted())
    {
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
        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (y[i]));
        if (! writer->writeFromFloatArrays (&y, 1, n) || output.error().isNotEmpty())
            throw RenderError { output.error().isNotEmpty() ? output.error() : "writing '" + job.output + "' failed" };
        buffer.setSize (1, options.block, false, false, true);
        written += n;
        advanced (n);
    }

    if (cli::interrupted())
        throw RenderError { "interrupted; no output written" };

    writer.reset(); // writes the header's sizes, then lets go of the stream
    if (! output.commit())
        throw RenderError { output.error() };

    result.ok = true;
    result.seconds = (double) written / rate;
    result.rate = rate;
    result.peak = peak;
    return result;
}

juce::String peakText (float peak)
{
    return juce::String (peak > 0.0f ? 20.0 * std::log10 ((double) peak) : -200.0, 1) + " dBFS";
}

/** The single render: one input (or the demo riff) to one file. */
int renderSingle (const RenderOptions& options)
{
    std::unique_ptr<Progress> progress;
    juce::int64 done = 0;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto result = renderJob (
        options, { options.inputs.isEmpty() ? juce::String() : options.inputs[0], options.output, {} },
        [&] (juce::int64 total) { progress = std::make_unique<Progress> (total, options.rate.value_or (48000), ! options.quiet); },
        [&] (juce::int64 n) {
            done += n;
            progress->update (done);
        });
    if (progress != nullptr)
        progress->finish();

    if (result.message.isNotEmpty())
        std::cerr << "brindlecrest: warning: " << result.message << std::endl;
    const double elapsed = std::max (1.0e-6, (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
    if (! options.quiet)
    {
        std::cout << "rendered " << juce::String (result.seconds, 2) << " s at " << result.rate << " Hz in "
                  << juce::String (elapsed, 2) << " s (" << juce::String (result.seconds / elapsed, 1)
                  << "x realtime), output peak " << peakText (result.peak)
                  << (result.peak > 1.0f && ! options.asFloat ? " (clipped; try --float or a lower volume)" : "")
                  << " -> " << options.output << std::endl;
    }
    return 0;
}

/** True when the command line asks for a batch: several inputs, a folder of
    them, a sweep, or an output that is a folder. */
bool isBatch (const RenderOptions& o)
{
    if (o.inputs.size() > 1 || ! o.sweeps.empty() || o.output.endsWithChar ('/') || fileFromArgument (o.output).isDirectory())
        return true;
    return o.inputs.size() == 1 && fileFromArgument (o.inputs[0]).isDirectory();
}

/** The audio files of a folder, in name order (not its subfolders). */
juce::StringArray audioFilesIn (const juce::File& folder, const juce::String& shownAs)
{
    juce::StringArray files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto ext = entry.getFile().getFileExtension().toLowerCase();
        if (ext == ".wav" || ext == ".wave" || ext == ".aif" || ext == ".aiff" || ext == ".aifc")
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
    return jobs;
}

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
                              << " s, peak " << peakText (r.peak) << ")"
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

int runRender (const juce::StringArray& args)
{
    if (cli::wantsHelp (args))
    {
        std::cout << usage;
        return 0;
    }

    try
    {
        const auto options = parseOptions (args);
        if (! isBatch (options))
            return renderSingle (options);

        // A batch writes into a folder; an output named like a WAV file is
        // most likely a slip.
        const auto ext = fileFromArgument (options.output).getFileExtension().toLowerCase();
        if ((ext == ".wav" || ext == ".wave") && ! fileFromArgument (options.output).isDirectory())
        {
            for (const auto& in : options.inputs)
                if (fileFromArgument (in).isDirectory())
                    throw RenderError { "input '" + in + "' is a folder; to render each of its files, give -o a folder" };
            throw RenderError { "-o " + options.output
                                + " names a file, but several inputs or a sweep are written into a folder" };
        }
        return renderBatch (options);
    }
    catch (const RenderError& e)
    {
        return cli::fail (e.message);
    }
}

const cli::CommandRegistration registration ({ "render", "play an audio file, or the built-in demo riff, through the amplifier", runRender });
} // namespace

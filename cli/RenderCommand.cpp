// brindlecrest render: plays an audio file (or the built-in demo riff) through
// the amplifier offline, driving the processor exactly as a host does. This
// file holds the command itself: its help, the choice between a single render
// and a batch, and the single render's report.

#include "Commands.h"
#include "Progress.h"
#include "RenderBatch.h"
#include "RenderJob.h"
#include "RenderOptions.h"

#include <iostream>
#include <memory>

namespace
{
using namespace cli::render;
using cli::Progress;

const char* const usage =
    "Usage: brindlecrest render [INPUT] -o OUTPUT.wav [options]\n"
    "       brindlecrest render INPUT... -o FOLDER [--sweep ID=V1,V2,...]... [-j N] [options]\n"
    "\n"
    "Plays INPUT through the amplifier and writes a mono audio file. INPUT is a\n"
    "WAV or AIFF file (8, 16, 24 or 32-bit; 64-bit float WAV), FLAC, Ogg Vorbis,\n"
    "RF64, Wave64 or CAF, mono or stereo. The output's format follows its name:\n"
    ".wav (24-bit, or 32-bit float with --float), .flac (24-bit), .aiff (24-bit\n"
    "or float) or .ogg (Vorbis). Without INPUT it plays the built-in demo riff.\n"
    "\n"
    "Several inputs, a folder of them (its audio files), a --sweep or an\n"
    "output folder make a batch: every input is rendered at every point of the\n"
    "sweep grid into FOLDER, each output named after its input and its settings\n"
    "(guitar.wav with --sweep cab=3,5 gives guitar_cab-3.wav and guitar_cab-5.wav),\n"
    "on N threads at once, with one progress bar and a line per file. A file that\n"
    "fails is reported and skipped; the exit status is 1 when any failed. Each\n"
    "output is byte for byte what a single render of it gives.\n"
    "\n"
    "Options (each also as --option=VALUE):\n"
    "  -o, --output PATH   the audio file to write, or the folder of a batch (required)\n"
    "  --set ID=VALUE      set a parameter, as 'brindlecrest params' shows it: a\n"
    "                      number in its range, a value's name or a number with\n"
    "                      its unit, e.g. --set cab=\"UK 25W 4x12\", --set reverb=0.4,\n"
    "                      --set chanelDrive=clean, --set PEDAL_Delay402=900ms,\n"
    "                      --set boost1=yes (repeatable)\n"
    "  --preset NAME       start from a factory preset, by name or title ('brindlecrest\n"
    "                      presets' lists them), or a sound saved in the Standalone\n"
    "                      app (~/.local/share/brindlecrest/sounds); --state and\n"
    "                      --set apply on top of it\n"
    "  --state FILE        start from a saved state: a host's state block or its XML\n"
    "  --sweep ID=V1,V2,.. render at each of these values of a parameter\n"
    "                      (repeatable: every combination is rendered)\n"
    "  -j, --jobs N        files rendered at once in a batch (default: the number\n"
    "                      of processor cores)\n"
    "  --shard I/N         render only the I-th of N disjoint shares of the batch\n"
    "                      (every N-th file of its grid from the I-th), so that N\n"
    "                      machines or array jobs given 1/N to N/N render it all\n"
    "  --rate HZ           the rate to run at: 44100, 48000, 88200, 96000, 176400\n"
    "                      or 192000 (default: the input's rate when it is one of\n"
    "                      these, else 48000; other input rates are converted)\n"
    "  --block N           samples per block handed to the amplifier (default 512)\n"
    "  --tail SECONDS      silence played after the input, exactly this long\n"
    "                      (default: until the output has stayed below -90 dBFS\n"
    "                      for half a second, so reverb and delay ring out, at\n"
    "                      most 60 s; a tail cut at 60 s is reported)\n"
    "  --mix               mix all input channels down (default: the first channel)\n"
    "  --float             write 32-bit float samples (default: 24-bit integer)\n"
    "  --oversample N      run the valve stages at N times the rate (1, 2, 4, 8\n"
    "                      or 16; default: the factor a --state carries, else 1,\n"
    "                      the plug-in's own sound), so that\n"
    "                      their distortion does not fold back into the audible\n"
    "                      band; the output still lines up with the input\n"
    "                      (to within 1/N of a sample)\n"
    "                      ('brindlecrest measure aliasing' shows what it buys)\n"
    "  -q, --quiet         no progress bar and no summary\n";

/** The single render: one input (or the demo riff) to one file. */
int renderSingle (const RenderOptions& options)
{
    // Stays null until renderJob calls the planned callback, which it does once after opening the
    // input and output and before its first block. If renderJob throws before that, the pointer is
    // still null when the exception leaves for runRender.
    std::unique_ptr<Progress> progress;
    // A running total is needed because renderJob's advanced callback passes each block's own
    // sample count, not a cumulative one.
    juce::int64 done = 0;
    // Taken before renderJob starts, so the elapsed time and the realtime factor include opening
    // the files and preparing the processor, not just processing.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // The Job takes the first input, or an empty string that selects the demo riff. Its extra
    // settings are empty because only a batch's sweep points add settings of their own.
    const auto result = renderJob (
        options, { options.inputs.isEmpty() ? juce::String() : options.inputs[0], options.output, {} },
        [&] (juce::int64 total) { progress = std::make_unique<Progress> (total, options.rate.value_or (48000), ! options.quiet); },
        [&] (juce::int64 n) {
            done += n;
            progress->update (done);
        });
    // This line runs only when renderJob returned normally.
    if (progress != nullptr)
        progress->finish();

    // The message can hold the input's warning, the ring-out note, or both joined by "; ". It goes
    // to stderr even with --quiet.
    if (result.message.isNotEmpty())
        std::cerr << "brindlecrest: warning: " << result.message << std::endl;
    // Clamped to one microsecond so the realtime factor never divides by zero. For example, 10 s
    // of audio rendered in 2.5 s prints "4.0x realtime".
    const double elapsed = std::max (1.0e-6, (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
    if (! options.quiet)
    {
        // The clipping hint appears only for integer output. A peak of 1.2 (about +1.6 dBFS) clips
        // in a 24-bit file, but --float writes it as it is.
        std::cout << "rendered " << juce::String (result.seconds, 2) << " s at " << result.rate << " Hz in "
                  << juce::String (elapsed, 2) << " s (" << juce::String (result.seconds / elapsed, 1)
                  << "x realtime), output " << levelText (result)
                  << (result.peak > 1.0f && ! options.asFloat ? " (clipped; try --float or a lower volume)" : "")
                  << " -> " << options.output << std::endl;
    }
    // A single render returns 0 whenever it gets here. Every failure arrives at runRender as a
    // thrown RenderError instead.
    return 0;
}

int runRender (const juce::StringArray& args)
{
    // Help is checked before parseOptions, so a help request is answered even when the other
    // arguments would be refused.
    if (cli::wantsHelp (args))
    {
        std::cout << usage;
        return 0;
    }

    try
    {
        // Throws RenderError for any malformed option, an unknown option or a missing -o. The
        // catch below turns it into the exit status.
        const auto options = parseOptions (args);
        if (! isBatch (options))
        {
            return renderSingle (options);
        }

        // A batch writes into a folder; an output named like a WAV file is
        // most likely a slip.
        const auto ext = fileFromArgument (options.output).getFileExtension().toLowerCase();
        // Refused only when the path is not an existing folder, so a folder that happens to be
        // named like x.wav is still accepted as a batch's output. Before the general error, the
        // inputs are scanned for a folder so that case gets a more specific message.
        if ((ext == ".wav" || ext == ".wave") && ! fileFromArgument (options.output).isDirectory())
        {
            for (const auto& in : options.inputs)
                if (fileFromArgument (in).isDirectory())
                    throw RenderError { "input '" + in + "' is a folder; to render each of its files, give -o a folder" };
            throw RenderError { "-o " + options.output
                                + " names a file, but several inputs or a sweep are written into a folder" };
        }
        // The single-file check above is done here and not in renderBatch, so the path named like
        // a WAV file is refused before any batch work begins.
        return renderBatch (options);
    }
    catch (const RenderError& e)
    {
        // Every RenderError from parsing, the single render or the batch ends here as one line.
        // The value cli::fail returns becomes the command's exit status.
        return cli::fail (e.message);
    }
}

// A namespace-scope object, so its constructor runs during static initialisation and hands the
// command's name, its one-line description and runRender to cli::CommandRegistration.
const cli::CommandRegistration registration ({ "render", "play an audio file, or the built-in demo riff, through the amplifier", runRender });
} // namespace

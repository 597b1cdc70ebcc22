// The render command's options, read and checked.

#include "RenderOptions.h"

#include "ParameterSettings.h"

#include <algorithm>
#include <cmath>

namespace cli::render
{
using presets::parseNumber;

// Reads the arguments once, left to right. A repeated single-valued option keeps its last value,
// while --set and --sweep accumulate in the order given. Any argument that is not an option
// becomes an input.
RenderOptions parseOptions (const juce::StringArray& args)
{
    RenderOptions o;
    // Advances i onto the value, so the loop's own ++i moves past it. The next word is taken as
    // the value whatever it looks like: "-o --set" makes the output "--set".
    auto needValue = [&] (int& i) -> juce::String {
        if (i + 1 >= args.size())
            throw RenderError { "option " + args[i] + " needs a value" };
        return args[++i];
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Reused as the parse target of whichever numeric option this argument is.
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
            // Trimmed first, so a name made only of spaces is refused as well as an empty one.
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
            // Reached only when the number equals one of supportedRates exactly, so this cast
            // loses nothing.
            o.rate = (int) number;
        }
        else if (a == "--block")
        {
            const auto v = needValue (i);
            // The floor test refuses fractions such as 256.5. The limits keep the block size from
            // 1 to 65536 samples.
            if (! parseNumber (v, number) || number != std::floor (number) || number < 1 || number > 65536)
                throw RenderError { "--block " + v + " must be a whole number from 1 to 65536" };
            o.block = (int) number;
        }
        else if (a == "--tail")
        {
            const auto v = needValue (i);
            // 0 is accepted. In renderJob it means no silence beyond the processor's latency is
            // played after the input.
            if (! parseNumber (v, number) || number < 0 || number > 600)
                throw RenderError { "--tail " + v + " must be a number of seconds from 0 to 600" };
            o.tail = number;
        }
        else if (a == "--sweep")
        {
            const auto v = needValue (i);
            // "cab=3,5" gives the id "cab" and the values "3" and "5". For "cab= 3,,5", the trim
            // and removeEmptyStrings below leave the same two values. The values are not checked
            // against the parameter here.
            Sweep sweep { v.upToFirstOccurrenceOf ("=", false, false).trim(),
                          juce::StringArray::fromTokens (v.fromFirstOccurrenceOf ("=", false, false), ",", "") };
            sweep.values.trim();
            sweep.values.removeEmptyStrings();
            // The '=' test catches "cab" on its own, whose whole text would otherwise pass as the
            // id.
            if (! v.containsChar ('=') || sweep.id.isEmpty() || sweep.values.isEmpty())
                throw RenderError { "--sweep " + v + " is not of the form ID=V1,V2,..." };
            o.sweeps.push_back (sweep);
        }
        else if (a == "--shard")
        {
            const auto v = needValue (i);
            long long index = 0, count = 0;
            // The count is parsed first so it can bound the index. "2/8" gives count 8 and index
            // 2, while "9/8" and "0/8" are refused.
            if (! v.containsChar ('/') || ! presets::parseWholeNumber (v.fromFirstOccurrenceOf ("/", false, false), 1, 100000, count)
                || ! presets::parseWholeNumber (v.upToFirstOccurrenceOf ("/", false, false), 1, count, index))
                throw RenderError { "--shard " + v + " must be I/N, I from 1 to N (e.g. --shard 2/8)" };
            // Stored 0-based, so --shard 2/8 becomes shard 1 of 8.
            o.shard = (int) index - 1;
            o.shards = (int) count;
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
        else if (a == "--oversample")
        {
            const auto v = needValue (i);
            int factor = 1;
            if (! presets::parseOversamplingFactor (v, factor))
                throw RenderError { "--oversample " + v + " must be 1, 2, 4, 8 or 16" };
            o.oversample = factor;
        }
        else if (a == "-q" || a == "--quiet")
            o.quiet = true;
        else if (a.startsWith ("-") && a != "-")
            throw RenderError { "unknown option " + a + " (try 'brindlecrest render --help')" };
        else
            o.inputs.add (a);
    }

    // With exactly two inputs and a second one that does not exist, the second is most likely an
    // output written without -o, so the message suggests the corrected command line.
    if (o.output.isEmpty())
    {
        // "render di.wav out.wav": the second path is most likely meant as the output.
        const auto last = o.inputs.isEmpty() ? juce::String() : o.inputs[o.inputs.size() - 1];
        if (o.inputs.size() == 2 && ! fileFromArgument (last).exists())
            throw RenderError { "no output file given: to write '" + last + "', put -o before it (render " + o.inputs[0] + " -o " + last + ")" };
        throw RenderError { "no output file given (use -o FILE.wav, or -o FOLDER for several inputs)" };
    }
    return o;
}

juce::File fileFromArgument (const juce::String& path)
{
    // A relative argument is resolved against the working folder, while an absolute one is kept as
    // it is.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

bool isBatch (const RenderOptions& o)
{
    // A trailing '/' makes a batch even when that folder does not exist yet. So does a --shard
    // with N above 1, even for a single input.
    if (o.inputs.size() > 1 || ! o.sweeps.empty() || o.shards > 1 || o.output.endsWithChar ('/') || fileFromArgument (o.output).isDirectory())
        return true;
    // Reached only with no sweep and at most one input, so the batch depends on whether that input
    // is a folder.
    return o.inputs.size() == 1 && fileFromArgument (o.inputs[0]).isDirectory();
}
} // namespace cli::render

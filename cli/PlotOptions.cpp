// The plot command's options and the curves they ask for.

#include "PlotOptions.h"

#include "ParameterMeanings.h"
#include "ParameterSettings.h"

namespace cli::plot
{
PlotOptions parseOptions (const juce::StringArray& args)
{
    PlotOptions o;
    // Returns the argument after the option and moves i onto it, so the loop's ++i then skips the
    // value; an option given last, as in { "-o" }, throws because i + 1 reaches args.size().
    auto needValue = [&] (int& i) -> juce::String {
        if (i + 1 >= args.size())
            throw PlotError { "option " + args[i] + " needs a value" };
        return args[++i];
    };
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        if (a == "-o" || a == "--output")
            o.output = needValue (i);
        else if (a == "--set")
            o.settings.add (needValue (i));
        else if (a == "--preset")
        {
            o.preset = needValue (i);
            // A name of only spaces is refused here as well as an empty one.
            if (o.preset.trim().isEmpty())
                throw PlotError { "--preset needs a preset's name (see 'brindlecrest presets')" };
        }
        else if (a == "--compare")
            o.compare = needValue (i);
        else if (a == "--csv")
            o.csv = needValue (i);
        else if (a == "--db-range")
        {
            const auto v = needValue (i);
            double low = 0.0, high = 0.0;
            // Both halves must parse, with HIGH at least 6 dB above LOW and the range inside
            // -200..100 dB: "-60:6" gives low -60 and high 6 (66 dB tall), while "-3:0" (3 dB) and
            // "6:-60" (negative span) are refused.
            if (! v.containsChar (':') || ! presets::parseNumber (v.upToFirstOccurrenceOf (":", false, false), low)
                || ! presets::parseNumber (v.fromFirstOccurrenceOf (":", false, false), high) || high - low < 6.0
                || low < -200.0 || high > 100.0)
                throw PlotError { "--db-range " + v + " must be LOW:HIGH in dB, at least 6 dB apart, e.g. -60:6" };
            o.dbRange = std::make_pair (low, high);
        }
        else if (a == "--oversample")
        {
            const auto v = needValue (i);
            if (! presets::parseOversamplingFactor (v, o.oversample))
                throw PlotError { "--oversample " + v + " must be 1, 2, 4, 8 or 16" };
        }
        else if (a == "--size")
        {
            const auto v = needValue (i);
            long long w = 0, h = 0;
            // parseWholeNumber is given the allowed range for each side: width 400..8000 and
            // height 300..8000, so "1200x700" passes and "300x300" fails on its width.
            if (! v.containsChar ('x') || ! presets::parseWholeNumber (v.upToFirstOccurrenceOf ("x", false, false), 400, 8000, w)
                || ! presets::parseWholeNumber (v.fromFirstOccurrenceOf ("x", false, false), 300, 8000, h))
                throw PlotError { "--size " + v + " must be WxH in whole pixels, from 400x300 to 8000x8000" };
            // The bounds above keep both values within 8000, so narrowing to int loses nothing.
            o.width = (int) w;
            o.height = (int) h;
        }
        else
            throw PlotError { "unknown option " + a + " (try 'brindlecrest plot --help')" };
    }
    // Checked after the loop, so -o may come anywhere among the options; the extension test
    // ignores case, so ".PNG" passes too.
    if (o.output.isEmpty())
        throw PlotError { "no output file given (use -o FILE.png)" };
    if (! o.output.endsWithIgnoreCase (".png"))
        throw PlotError { "the output file must be a .png file" };
    return o;
}

std::vector<Curve> curvesFor (const PlotOptions& o)
{
    std::vector<Curve> curves;
    // Without --compare there is one curve adding no settings, labelled with the preset's name or,
    // without one, "settings".
    if (o.compare.isEmpty())
        curves.push_back ({ o.preset.isNotEmpty() ? o.preset : juce::String ("settings"), {}, {} });
    else if (o.compare == "cab")
        for (int cab = 2; cab <= 13; ++cab)
            curves.push_back ({ presets::loudspeakerName (cab), { "cab=" + juce::String (cab) }, {} });
    else
    {
        // For "gain=1, 2" the ID is "gain" and the values are "1" and " 2"; each value is trimmed,
        // giving curves labelled "gain = 1" and "gain = 2" with the settings "gain=1" and
        // "gain=2".
        const auto id = o.compare.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto values = juce::StringArray::fromTokens (o.compare.fromFirstOccurrenceOf ("=", false, false), ",", "");
        // At most twelve values, the same count the cab comparison draws.
        if (id.isEmpty() || ! o.compare.containsChar ('=') || values.isEmpty() || values.size() > 12)
            throw PlotError { "--compare takes 'cab' or ID=V1,V2,... with 1 to 12 values" };
        for (const auto& v : values)
            curves.push_back ({ id + " = " + v.trim(), { id + "=" + v.trim() }, {} });
    }
    return curves;
}
} // namespace cli::plot
